// A long random session with the real window: presses, moves, presets, scroll bars, slider,
// frame counts, playbacks stopped anywhere and saves that succeed, are cancelled or fail, with
// the live controls worked in between the frames. After every action the window must still
// hold together, and every saved file must hold exactly the frames the preview showed.
//
// The run is reproducible: ORVANTA_SOAK_SEED picks the seed and ORVANTA_SOAK_ACTIONS the
// number of actions (defaults below); a failure names the seed and the action.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/colors.h"
#include "envelope/envelope_panels.h"
#include "export/ilda_writer.h"
#include "tests/support/ilda_reader.h"
#include "tests/window/fake_platform.h"
#include "window/design_actions.h"
#include "window/parameters.h"
#include "window/vortel_form.h"

using orvanta::engine::PatternState;
using orvanta::testing::FakePlatform;
using orvanta::testing::readIlda;
using orvanta::window::VortelForm;

namespace {

constexpr unsigned kDefaultSeed = 20240611u;
constexpr int kDefaultActions = 3000;
// Playbacks and saves run only on sequences up to this long; longer ones are first stepped down.
constexpr float kLongestSequence = 200.0f;
// Chance that one pump of a playback or save also works a live control.
constexpr double kLiveChance = 0.12;

long envNumber(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (end && *end == '\0') ? value : fallback;
}

std::vector<std::uint8_t> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Every entry of a folder with its contents (folders with none), to see that nothing changed.
std::map<QString, std::vector<std::uint8_t>> snapshot(const QString& dir)
{
    std::map<QString, std::vector<std::uint8_t>> entries;
    const QDir d(dir);
    for (const QString& name : d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        entries[name] = QFileInfo(d.filePath(name)).isDir() ? std::vector<std::uint8_t>{} : readFile(d.filePath(name));
    return entries;
}

// One frame as the preview showed it, with the colour choice it was written under.
struct ShownFrame {
    std::vector<float> x;
    std::vector<float> y;
    std::vector<std::uint8_t> status;
    std::uint8_t colorSel = 0;
};

ShownFrame shownFrame(const PatternState& s)
{
    const auto n = std::size_t(std::max<int>(s.PointCount, 0));
    return {{s.PointX.begin() + 1, s.PointX.begin() + 1 + n},
            {s.PointY.begin() + 1, s.PointY.begin() + 1 + n},
            {s.PointStatus.begin() + 1, s.PointStatus.begin() + 1 + n},
            s.ColorSel};
}

// The frame counts the two buttons can reach from 100.
bool reachableFrameCount(float f)
{
    const int n = int(f);
    if (float(n) != f)
        return false;
    return (n >= 10 && n <= 90 && n % 10 == 0) || (n >= 100 && n <= 32000 && n % 100 == 0);
}

// What the "+" and "--" buttons do to a frame count.
float frameCountUp(float f)
{
    if (f + 100.0f > 32000.0f)
        return f;
    return f < 100.0f ? f + 10.0f : f + 100.0f;
}

float frameCountDown(float f)
{
    const float step = f > 100.0f ? 100.0f : 10.0f;
    return f - step < 2.0f ? f : f - step;
}

struct Figures {
    int actions = 0;
    int presses = 0;
    int liveActions = 0;
    int playbacks = 0;
    int stopped = 0;
    int saves = 0;
    int cancelled = 0;
    int failed = 0;
    long long bytesWritten = 0;
    long long bytesChecked = 0;
    long long framesChecked = 0;
    int designs = 0;
};

class SoakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_seed = unsigned(envNumber("ORVANTA_SOAK_SEED", kDefaultSeed));
        m_actions = int(envNumber("ORVANTA_SOAK_ACTIONS", kDefaultActions));
        m_rng.seed(m_seed);
        ASSERT_TRUE(m_settings.isValid() && m_out.isValid());
        // An older file that no failed save may touch, and a folder where a file is asked for.
        {
            std::ofstream keeper(outPath("keeper.ild").toStdString(), std::ios::binary);
            keeper << "an older show that stays as it is";
        }
        ASSERT_TRUE(QDir(m_out.path()).mkdir(QStringLiteral("folder.ild")));
        m_form = std::make_unique<VortelForm>(m_platform, m_settings.filePath(QStringLiteral("vortel.dat")));
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        m_frameCount = m_form->state().FrameCount;
    }

    void TearDown() override
    {
        m_platform.onPump = nullptr;
        m_form.reset();
    }

    VortelForm& form() { return *m_form; }
    PatternState& state() { return m_form->state(); }
    QString outPath(const QString& name) const { return m_out.filePath(name); }
    QString outPath(const char* name) const { return outPath(QString::fromLatin1(name)); }

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    // ---- the controls, as a user works them

    // A client pixel of a panel: mostly inside, now and then on its border or past it.
    QPoint panelPoint()
    {
        const int x = chance(0.06) ? (chance(0.5) ? uniform(-4, -1) : uniform(495, 499)) : uniform(0, 494);
        const int y = chance(0.06) ? (chance(0.5) ? uniform(-4, -1) : uniform(103, 107)) : uniform(0, 102);
        return {x, y};
    }

    static QPoint onPanel(orvanta::window::SurfaceWidget* panel, QPoint client)
    {
        const QPoint at = panel->contentsRect().topLeft() + client;
        // QTest takes the point (0, 0) for "the widget's centre"; its neighbour is as far out.
        return at.isNull() ? QPoint(0, 1) : at;
    }

    void pressPanel()
    {
        const bool amplitude = chance(0.5);
        auto* panel = amplitude ? form().picAmplitude : form().picComplex;
        QPoint p = panelPoint();
        p = onPanel(panel, p) - panel->contentsRect().topLeft();
        auto& s = state();
        const auto& xs = amplitude ? s.AmpX : s.CmpX;
        const auto& ys = amplitude ? s.AmpY : s.CmpY;
        const std::int16_t& count = amplitude ? s.AmpCount : s.CmpCount;
        const int countBefore = count;
        bool existed = false;
        for (int i = 1; i <= count; ++i)
            existed = existed || xs[std::size_t(i)] == p.x();
        const int shownBefore = form().framesShown();

        QTest::mouseClick(panel, Qt::LeftButton, {}, onPanel(panel, p));
        ++m_figures.presses;

        SCOPED_TRACE(QStringLiteral("press on %1 at %2,%3")
                         .arg(amplitude ? "amplitude" : "complexity").arg(p.x()).arg(p.y()).toStdString());
        if (p.x() < 2 || p.x() > 492 || p.y() < 0 || p.y() > 102) {
            EXPECT_EQ(count, countBefore);
            EXPECT_EQ(form().framesShown(), shownBefore) << "a press outside the envelope drew a frame";
            return;
        }
        const int row = p.y();
        EXPECT_EQ(count, countBefore + (existed ? 0 : 1));
        EXPECT_EQ(form().framesShown(), shownBefore + 1);
        EXPECT_EQ(amplitude ? s.LastAmp : s.LastCmp, 104 - row);
        bool found = false;
        for (int i = 1; i <= count; ++i)
            if (xs[std::size_t(i)] == p.x()) {
                found = true;
                EXPECT_EQ(ys[std::size_t(i)], row);
            }
        EXPECT_TRUE(found) << "no breakpoint at the pressed column";
        EXPECT_EQ((amplitude ? form().Label3 : form().Label4)->text(), QString::number(count));
    }

    void movePanel()
    {
        const bool amplitude = chance(0.5);
        auto* panel = amplitude ? form().picAmplitude : form().picComplex;
        const QPoint p = panelPoint();
        // The move as the window hands it to the panel under the pointer (QTest::mouseMove would
        // go through the platform's cursor, which the offscreen platform does not always follow).
        const QPoint at = onPanel(panel, p);
        if (!panel->rect().contains(at))
            return; // a move past the panel goes to whatever lies under the pointer there
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(panel->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QLabel* readout = amplitude ? form().Label13 : form().Label14;
        const QString before = readout->text();
        QApplication::sendEvent(panel, &move);
        if (!QRect(0, 0, 495, 103).contains(p)) {
            EXPECT_EQ(readout->text(), before) << "a move on the border changed the read-out";
            return;
        }
        const auto expected = orvanta::envelope::readoutText(float(p.x()), float(p.y()));
        EXPECT_EQ(readout->text().toStdString(), expected);
    }

    // Chooses a list item: with the mouse in the popup, or with the arrow keys on the closed box.
    // Gives the index that was chosen, or -1 when the keys found no item to move to.
    int chooseItem(QComboBox* box)
    {
        const int count = box->count();
        if (chance(0.6)) {
            const int index = uniform(0, count - 1);
            box->showPopup();
            auto* view = box->view();
            const QRect rect = view->visualRect(view->model()->index(index, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
            if (box->view()->isVisible())
                box->hidePopup();
            return index;
        }
        const int before = box->currentIndex();
        const bool down = chance(0.6);
        QTest::keyClick(box, down ? Qt::Key_Down : Qt::Key_Up);
        const int expected = down ? (before + 1 < count ? before + 1 : -1) : (before - 1 >= 0 ? before - 1 : -1);
        EXPECT_EQ(box->currentIndex(), expected >= 0 ? expected : before) << "arrow key on a list";
        return expected;
    }

    void choosePreset()
    {
        const int index = chooseItem(form().Combo3);
        if (index < 0)
            return;
        const auto& preset = orvanta::window::presets()[std::size_t(index)];
        SCOPED_TRACE(std::string("preset ") + preset.name);
        auto& s = state();
        EXPECT_EQ(form().Combo3->currentIndex(), index);
        EXPECT_EQ(form().HScroll1->value(), preset.hscroll1);
        EXPECT_EQ(form().HScroll2->value(), preset.hscroll2);
        EXPECT_EQ(form().Slider1->value(), preset.slider);
        EXPECT_EQ(s.PointStep, preset.slider);
        EXPECT_EQ(s.AmpCount, 2);
        EXPECT_EQ(s.CmpCount, 2);
        for (const auto& press : preset.presses) {
            const bool amp = press.panel == orvanta::window::Preset::Panel::Amplitude;
            EXPECT_EQ(amp ? s.AmpY[1] : s.CmpY[1], press.y);
            EXPECT_EQ(amp ? s.LastAmp : s.LastCmp, 104 - press.y);
        }
    }

    void chooseAlgorithm()
    {
        const int index = chooseItem(form().Combo1);
        if (index >= 0) {
            EXPECT_EQ(state().AlgMode, index);
        }
    }

    void chooseColour()
    {
        const int index = chooseItem(form().Combo2);
        if (index >= 0) {
            EXPECT_EQ(state().ColorSel, index);
        }
    }

    void toggleShowPoints()
    {
        const bool before = form().Check1->isChecked();
        QTest::mouseClick(form().Check1, Qt::LeftButton, {}, QPoint(6, form().Check1->height() / 2));
        EXPECT_NE(form().Check1->isChecked(), before);
        EXPECT_EQ(state().ShowPoints, form().Check1->isChecked() ? -1 : 0);
    }

    QScrollBar* anyScrollBar() { return chance(0.5) ? form().HScroll1 : form().HScroll2; }

    void scrollArrow()
    {
        auto* bar = anyScrollBar();
        const int before = bar->value();
        const bool left = chance(0.5);
        const int clicks = uniform(1, 4);
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(left ? 3 : bar->width() - 4, bar->height() / 2));
        EXPECT_EQ(bar->value(), std::clamp(before + (left ? -clicks : clicks), -200, 500)) << "scroll arrows";
    }

    void scrollKeys()
    {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                       Qt::Key_Home, Qt::Key_End};
        auto* bar = anyScrollBar();
        const Qt::Key key = keys[uniform(0, 5)];
        QTest::keyClick(bar, key);
        if (key == Qt::Key_Home) {
            EXPECT_EQ(bar->value(), -200);
        } else if (key == Qt::Key_End) {
            EXPECT_EQ(bar->value(), 500);
        }
    }

    void scrollSet()
    {
        auto* bar = anyScrollBar();
        const int value = chance(0.2) ? (chance(0.5) ? -200 : 500) : uniform(-200, 500);
        bar->setValue(value);
        EXPECT_EQ(bar->value(), value);
    }

    void scroll()
    {
        switch (uniform(0, 2)) {
        case 0: scrollArrow(); break;
        case 1: scrollKeys(); break;
        default: scrollSet(); break;
        }
    }

    void sliderKeys()
    {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                       Qt::Key_Home, Qt::Key_End};
        const int shownBefore = form().framesShown();
        const int before = form().Slider1->value();
        QTest::keyClick(form().Slider1, keys[uniform(0, 5)]);
        EXPECT_EQ(state().PointStep, form().Slider1->value());
        if (form().Slider1->value() != before) {
            EXPECT_EQ(form().framesShown(), shownBefore + 1) << "a new point step redraws";
        }
    }

    void stepFrameCount(int index, int clicks)
    {
        for (int i = 0; i < clicks; ++i) {
            QTest::mouseClick(form().Command1[std::size_t(index)], Qt::LeftButton);
            m_frameCount = index == 0 ? frameCountUp(m_frameCount) : frameCountDown(m_frameCount);
        }
        EXPECT_EQ(state().FrameCount, m_frameCount);
    }

    void frameCountButtons()
    {
        // Mostly a few steps, now and then a run to either end and past it.
        const int clicks = chance(0.1) ? uniform(300, 340) : uniform(1, 12);
        stepFrameCount(chance(0.55) ? 0 : 1, clicks);
    }

    // Steps the frame count down until a playback or save of it stays short.
    void keepSequenceShort()
    {
        while (state().FrameCount > kLongestSequence)
            stepFrameCount(1, 1);
    }

    void clickAbout()
    {
        const auto before = m_platform.abouts.size();
        QTest::mouseClick(form().Label19, Qt::LeftButton);
        EXPECT_EQ(m_platform.abouts.size(), before + 1);
    }

    // A locked control pressed during a playback or save does nothing.
    void pokeLockedControl()
    {
        auto& s = state();
        const float frames = s.FrameCount;
        const int amp = s.AmpCount, cmp = s.CmpCount, step = s.PointStep, alg = s.AlgMode;
        const auto saves = m_platform.dialogs;
        switch (uniform(0, 5)) {
        case 0: QTest::mouseClick(form().picAmplitude, Qt::LeftButton, {}, onPanel(form().picAmplitude, {200, 10})); break;
        case 1: QTest::mouseClick(form().picComplex, Qt::LeftButton, {}, onPanel(form().picComplex, {300, 90})); break;
        case 2: QTest::mouseClick(form().Command1[std::size_t(uniform(0, 1))], Qt::LeftButton); break;
        case 3: QTest::keyClick(form().Slider1, chance(0.5) ? Qt::Key_Home : Qt::Key_End); break;
        case 4:
            // Opening a design is refused as well.
            m_platform.filePath = outPath("figure.orvanta");
            QTest::keyClick(&form(), Qt::Key_O, Qt::ControlModifier);
            EXPECT_FALSE(form().designActions().openDesign(outPath("figure.orvanta")));
            break;
        default: QTest::mouseClick(form().cmdSave, Qt::LeftButton); break;
        }
        EXPECT_EQ(s.FrameCount, frames);
        EXPECT_EQ(s.AmpCount, amp);
        EXPECT_EQ(s.CmpCount, cmp);
        EXPECT_EQ(s.PointStep, step);
        EXPECT_EQ(s.AlgMode, alg);
        EXPECT_EQ(m_platform.dialogs, saves) << "Save answered while locked";
    }

    // One of the controls that stay live between the frames of a playback or save.
    void liveAction()
    {
        ++m_figures.liveActions;
        switch (uniform(0, 9)) {
        case 0: case 1: choosePreset(); break;
        case 2: case 3: case 4: scroll(); break;
        case 5: case 6: chooseColour(); break;
        case 7: toggleShowPoints(); break;
        case 8: pokeLockedControl(); break;
        default:
            if (chance(0.2))
                clickAbout();
            break;
        }
    }

    // ---- design files

    // Saves the design, changes it, and opens the saved one again: the design is back.
    void keepDesign()
    {
        ++m_figures.designs;
        const QString path = outPath("figure.orvanta");
        const auto kept = form().design();
        ASSERT_TRUE(form().designActions().saveDesign(path)) << m_platform.fileFailures.value(0).toStdString();
        if (chance(0.5))
            choosePreset();
        else
            pressPanel();
        ASSERT_TRUE(form().designActions().openDesign(path)) << m_platform.fileFailures.value(0).toStdString();
        EXPECT_EQ(form().design(), kept);
    }

    // ---- playback and saving

    void expectLocked(bool saving)
    {
        auto& f = form();
        EXPECT_EQ(f.cmdPreview->isEnabled(), !saving);
        for (QWidget* w : lockedControls())
            EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, saving);
        for (QWidget* w : liveControls())
            EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    }

    std::vector<QWidget*> lockedControls()
    {
        auto& f = form();
        return {f.cmdSave, f.Command1[0], f.Command1[1], f.Combo1, f.Slider1, f.picAmplitude, f.picComplex};
    }

    std::vector<QWidget*> liveControls()
    {
        auto& f = form();
        return {f.Check1, f.Combo2, f.Combo3, f.HScroll1, f.HScroll2, f.Label19};
    }

    void play()
    {
        keepSequenceShort();
        const int n = int(state().FrameCount);
        const int base = m_platform.pumps;
        // A Stop at some pump, or none when the number lies past the end.
        const int stopAt = uniform(1, n + n / 3);
        bool stopClicked = false;
        m_platform.onPump = [&](int pump) {
            const int k = pump - base;
            expectLocked(false);
            EXPECT_EQ(form().Label10->text(), QString::number(stopClicked ? 1 : k));
            EXPECT_EQ(form().cmdPreview->text(), stopClicked ? "Preview" : "Stop");
            if (!stopClicked && k == stopAt) {
                stopClicked = true;
                QTest::mouseClick(form().cmdPreview, Qt::LeftButton);
                return;
            }
            if (chance(kLiveChance))
                liveAction();
        };
        QTest::mouseClick(form().cmdPreview, Qt::LeftButton);
        m_platform.onPump = nullptr;
        ++m_figures.playbacks;

        SCOPED_TRACE("playback of " + std::to_string(n) + " frames, stop at " + std::to_string(stopAt));
        if (stopAt <= n) {
            ++m_figures.stopped;
            EXPECT_EQ(m_platform.pumps - base, stopAt + 1);
            EXPECT_EQ(form().Label10->text(), "1");
        } else {
            EXPECT_EQ(m_platform.pumps - base, n);
            EXPECT_EQ(form().Label10->text(), QString::number(n));
        }
        EXPECT_EQ(state().Playing, 0);
    }

    void save()
    {
        const int kind = uniform(0, 99);
        if (kind < 12)
            return cancelledSave();
        if (kind < 32)
            return failedSave(chance(0.5) ? outPath("folder.ild")
                                          : outPath(QStringLiteral("gone/show%1.ild").arg(uniform(0, 9))));
        goodSave();
    }

    void cancelledSave()
    {
        const auto before = snapshot(m_out.path());
        const int pumps = m_platform.pumps;
        const auto dialogs = m_platform.dialogs;
        m_platform.savePath.reset();
        QTest::mouseClick(form().cmdSave, Qt::LeftButton);
        ++m_figures.cancelled;
        EXPECT_EQ(m_platform.dialogs, dialogs + 1);
        EXPECT_EQ(m_platform.pumps, pumps) << "a cancelled save ran frames";
        EXPECT_TRUE(m_platform.failures.isEmpty());
        EXPECT_EQ(snapshot(m_out.path()), before);
    }

    void failedSave(const QString& path)
    {
        keepSequenceShort();
        SCOPED_TRACE("failed save to " + path.toStdString());
        const auto before = snapshot(m_out.path());
        m_platform.savePath = path;
        m_platform.onPump = [&](int) {
            expectLocked(true);
            if (chance(kLiveChance))
                liveAction();
        };
        QTest::mouseClick(form().cmdSave, Qt::LeftButton);
        m_platform.onPump = nullptr;
        ++m_figures.failed;
        ASSERT_EQ(m_platform.failures.size(), 1);
        EXPECT_TRUE(m_platform.failures[0].contains(path)) << m_platform.failures[0].toStdString();
        m_platform.failures.clear();
        EXPECT_EQ(snapshot(m_out.path()), before) << "a failed save changed the folder";
    }

    void goodSave()
    {
        keepSequenceShort();
        static const char* const names[] = {"a.ild", "b.ild", "c.ild", "show.ild", "long name with spaces.ild"};
        const QString path = outPath(names[uniform(0, 4)]);
        SCOPED_TRACE("save to " + path.toStdString());
        auto expectedEntries = snapshot(m_out.path());
        const int n = int(state().FrameCount);
        const int base = m_platform.pumps;
        std::vector<ShownFrame> shown;
        m_platform.savePath = path;
        m_platform.onPump = [&](int pump) {
            const int k = pump - base;
            // Frame k-1 was computed, shown and written before this pump.
            if (k > 1)
                shown.push_back(shownFrame(state()));
            expectLocked(true);
            EXPECT_EQ(form().Label9->text(), QString::number(state().PointCount));
            if (chance(kLiveChance))
                liveAction();
        };
        QTest::mouseClick(form().cmdSave, Qt::LeftButton);
        m_platform.onPump = nullptr;
        shown.push_back(shownFrame(state()));
        ++m_figures.saves;

        EXPECT_TRUE(m_platform.failures.isEmpty()) << m_platform.failures.value(0).toStdString();
        m_platform.failures.clear();
        EXPECT_EQ(m_platform.pumps - base, n);
        EXPECT_EQ(form().Label10->text(), QString::number(n));
        const auto bytes = readFile(path);
        m_figures.bytesWritten += (long long)bytes.size();
        checkSavedFile(bytes, shown, n);
        // Only the saved file is new or changed; nothing else lies about.
        expectedEntries[QFileInfo(path).fileName()] = bytes;
        EXPECT_EQ(snapshot(m_out.path()), expectedEntries);
    }

    void checkSavedFile(const std::vector<std::uint8_t>& bytes, const std::vector<ShownFrame>& shown, int n)
    {
        const auto file = readIlda(bytes);
        ASSERT_TRUE(file.errors.empty()) << file.errors.front();
        ASSERT_EQ(int(file.frames.size()), n);
        ASSERT_EQ(shown.size(), file.frames.size());
        std::size_t records = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto& frame = file.frames[i];
            const auto& seen = shown[i];
            ASSERT_EQ(frame.records.size(), seen.x.size()) << "frame " << i;
            m_colors->CurColor = 0;
            for (std::size_t j = 0; j < seen.x.size(); ++j) {
                const auto& r = frame.records[j];
                const auto x = orvanta::sequence::ConvertValue(std::uint8_t(std::nearbyint(seen.x[j])));
                const auto y = orvanta::sequence::ConvertValueY(std::uint8_t(std::nearbyint(seen.y[j])));
                const auto colour = orvanta::engine::ILDACOLOR(*m_colors, seen.colorSel);
                if (r.x != std::int16_t(std::int8_t(x) * 256) || r.y != std::int16_t(std::int8_t(y) * 256)
                    || r.status != seen.status[j] || r.color != colour) {
                    ADD_FAILURE() << "frame " << i << " record " << j << ": file (" << r.x << ", " << r.y
                                  << ", " << int(r.status) << ", " << int(r.color) << "), shown ("
                                  << seen.x[j] << ", " << seen.y[j] << ", " << int(seen.status[j])
                                  << ", colour " << int(colour) << ")";
                    return;
                }
            }
            records += seen.x.size();
        }
        ASSERT_EQ(bytes.size(), 32 * (std::size_t(n) + 1) + 8 * records);
        m_figures.bytesChecked += (long long)bytes.size();
        m_figures.framesChecked += n;
    }

    // ---- what must hold between any two actions

    void checkInvariants()
    {
        auto& f = form();
        auto& s = state();
        EXPECT_FALSE(f.isBusy());
        EXPECT_EQ(s.Playing, 0);
        EXPECT_EQ(f.cmdPreview->text(), "Preview");
        EXPECT_TRUE(f.cmdPreview->isEnabled());
        for (QWidget* w : lockedControls())
            EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className() << " left locked";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "wait pointer left on";

        EXPECT_GE(s.PointCount, 1);
        EXPECT_LE(s.PointCount, 10000);
        EXPECT_EQ(f.Label9->text(), QString::number(s.PointCount));
        EXPECT_EQ(s.PointStatus[std::size_t(std::clamp<int>(s.PointCount, 0, 10000))], 192);

        checkEnvelope("amplitude", s.AmpX, s.AmpY, s.AmpCount);
        checkEnvelope("complexity", s.CmpX, s.CmpY, s.CmpCount);
        for (int c = 2; c <= 492; ++c) {
            const float a = s.AmpSamples[std::size_t(c)], b = s.CmpSamples[std::size_t(c)];
            if (!(a >= 0.0f && a <= 102.0f && b >= 0.0f && b <= 102.0f)) {
                ADD_FAILURE() << "samples at column " << c << ": " << a << ", " << b;
                break;
            }
        }

        EXPECT_TRUE(reachableFrameCount(s.FrameCount)) << s.FrameCount;
        EXPECT_EQ(s.FrameCount, m_frameCount);
        EXPECT_EQ(f.Text1->text(), QString::number(int(s.FrameCount)));
        EXPECT_EQ(s.PointStep, f.Slider1->value());
        EXPECT_EQ(s.Factor1, f.HScroll1->value() / 50.0);
        EXPECT_EQ(s.Factor2, f.HScroll2->value() / 50.0);
        EXPECT_EQ(f.Label17->text(), orvanta::window::factorText(s.Factor1));
        EXPECT_EQ(f.Label18->text(), orvanta::window::factorText(s.Factor2));
        EXPECT_EQ(s.ShowPoints, f.Check1->isChecked() ? -1 : 0);
    }

    static void checkEnvelope(const char* name, const std::array<std::int16_t, 1001>& xs,
                              const std::array<std::int16_t, 1001>& ys, std::int16_t count)
    {
        SCOPED_TRACE(name);
        ASSERT_GE(count, 2);
        ASSERT_LE(count, 491);
        EXPECT_EQ(xs[1], 2);
        EXPECT_EQ(xs[std::size_t(count)], 492);
        for (int i = 1; i <= count; ++i) {
            ASSERT_TRUE(ys[std::size_t(i)] >= 0 && ys[std::size_t(i)] <= 102) << "row of breakpoint " << i;
            if (i > 1) {
                ASSERT_LT(xs[std::size_t(i - 1)], xs[std::size_t(i)]) << "columns at breakpoint " << i;
            }
        }
    }

    void act()
    {
        const int pick = uniform(0, 999);
        if (pick < 300) pressPanel();
        else if (pick < 400) movePanel();
        else if (pick < 460) choosePreset();
        else if (pick < 500) chooseAlgorithm();
        else if (pick < 550) chooseColour();
        else if (pick < 590) toggleShowPoints();
        else if (pick < 720) scroll();
        else if (pick < 790) sliderKeys();
        else if (pick < 920) frameCountButtons();
        else if (pick < 955) play();
        else if (pick < 975) save();
        else if (pick < 987) keepDesign();
        else clickAbout();
    }

    unsigned m_seed = kDefaultSeed;
    int m_actions = kDefaultActions;
    std::mt19937 m_rng;
    QTemporaryDir m_settings;
    QTemporaryDir m_out;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
    std::unique_ptr<PatternState> m_colors = std::make_unique<PatternState>(); // for ILDACOLOR's cycle
    float m_frameCount = 100.0f;
    Figures m_figures;
};

TEST_F(SoakTest, RandomSessionKeepsTheWindowAndItsFilesSound)
{
    const auto started = std::chrono::steady_clock::now();
    checkInvariants();
    for (int a = 0; a < m_actions && !HasFailure(); ++a) {
        SCOPED_TRACE("seed " + std::to_string(m_seed) + ", action " + std::to_string(a));
        act();
        ++m_figures.actions;
        checkInvariants();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const auto& fig = m_figures;
    std::printf("soak: seed %u, %d actions (%d presses, %d live actions between frames), %d playbacks "
                "(%d stopped), %d saves written, %d cancelled, %d failed as they should; %lld bytes written, "
                "%lld bytes and %lld frames checked; %d designs kept and reopened; %.1f s\n",
                m_seed, fig.actions, fig.presses, fig.liveActions, fig.playbacks, fig.stopped, fig.saves,
                fig.cancelled, fig.failed, fig.bytesWritten, fig.bytesChecked, fig.framesChecked, fig.designs, seconds);
    RecordProperty("seed", std::to_string(m_seed));
    RecordProperty("actions", fig.actions);
    RecordProperty("saves", fig.saves);
    RecordProperty("bytes_checked", std::to_string(fig.bytesChecked));
    EXPECT_EQ(fig.bytesChecked, fig.bytesWritten);

    // Closing still writes the settings the session left.
    const int step = form().Slider1->value();
    const bool dots = form().Check1->isChecked();
    form().close();
    const auto settings = readFile(m_settings.filePath(QStringLiteral("vortel.dat")));
    EXPECT_EQ(settings, (std::vector<std::uint8_t>{std::uint8_t(step), 0, std::uint8_t(dots ? 1 : 0), 0}));
}

} // namespace
