// A long random session with the real window: presses, moves, presets, scroll bars, slider,
// frame counts, undo, playbacks stopped anywhere and saves that succeed, are cancelled or fail,
// with the live controls worked while a playback or a save runs. After every action the window
// must still hold together, and every saved file must hold, frame by frame, frame i of one of the
// designs the window had while the file was written, each taking over from the one before.
//
// The run is reproducible in what the test does: ORVANTA_SOAK_SEED picks the seed and
// ORVANTA_SOAK_ACTIONS the number of actions (defaults below); a failure names the seed and the
// action. Where a live control falls between the frames of a save depends on the threads.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/design.h"
#include "engine/limits.h"
#include "envelope/envelope_model.h"
#include "envelope/envelope_panels.h"
#include "envelope/presets.h"
#include "export/frame_rule.h"
#include "export/ilda_writer.h"
#include "tests/soak/window_session.h"
#include "tests/support/files.h"
#include "tests/support/ilda_reader.h"
#include "tests/window/fake_platform.h"
#include "document/document.h"
#include "document/playback.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

namespace limits = orvanta::engine::limits;
using orvanta::engine::Design;
using orvanta::engine::Frame;
using orvanta::envelope::Envelope;
using orvanta::sequence::IldaFormat;
using orvanta::testing::Bytes;
using orvanta::testing::FakeDesktop;
using orvanta::testing::HookedOutputs;
using orvanta::testing::part;
using orvanta::testing::readFile;
using orvanta::testing::readIlda;
using orvanta::testing::samePoints;
using orvanta::testing::snapshot;
using orvanta::window::MainWindow;
using orvanta::window::ReadoutLabel;
using orvanta::window::SurfaceWidget;

namespace {

constexpr unsigned kDefaultSeed = 20240611u;
constexpr int kDefaultActions = 3000;
// Playbacks and saves run only on sequences up to this long; longer ones are first stepped down.
constexpr float kLongestSequence = 200.0f;
// In a lively playback or save, the chance that a turn of the event loop also works a live control.
constexpr double kLiveChance = 0.12;
// The longest a playback or a save of a short sequence may take.
constexpr auto kPatience = std::chrono::seconds(60);

long envNumber(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (end && *end == '\0') ? value : fallback;
}

// The frame counts the two buttons can reach from 100.
bool reachableFrameCount(int n)
{
    return (n >= 10 && n <= 90 && n % 10 == 0) || (n >= 100 && n <= 32000 && n % 100 == 0);
}

// What the "+" and "--" buttons do to a frame count.
int frameCountUp(int f)
{
    if (f + 100 > 32000)
        return f;
    return f < 100 ? f + 10 : f + 100;
}

int frameCountDown(int f)
{
    const int step = f > 100 ? 100 : 10;
    return f - step < 2 ? f : f - step;
}

// Frame i of the design's sequence as a save writes it: its header and records.
Bytes frameBytes(const orvanta::envelope::SampledDesign& design, int i, int n, IldaFormat format)
{
    Bytes out;
    orvanta::sequence::appendFrame(out, *orvanta::sequence::frameAt(design, i), std::uint16_t(i - 1),
                                   std::uint16_t(n), format);
    return out;
}

struct Figures {
    int actions = 0;
    int presses = 0;
    int liveActions = 0;
    int playbacks = 0;
    int stopped = 0;
    int saves = 0;
    int savesWithChanges = 0; // saves whose file took a design changed while it was written
    int cancelled = 0;
    int failed = 0;
    int undos = 0;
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
        m_window = std::make_unique<MainWindow>(m_desktop, m_files, m_settings.filePath(orvanta::testing::settingsFileName()));
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        const MainWindow& w = *m_window;
        amplitudePanel = &part<SurfaceWidget>(w, "amplitudePanel");
        complexityPanel = &part<SurfaceWidget>(w, "complexityPanel");
        amplitudeCount = &part<QLabel>(w, "amplitudeCount");
        complexityCount = &part<QLabel>(w, "complexityCount");
        amplitudeReadout = &part<ReadoutLabel>(w, "amplitudeReadout");
        complexityReadout = &part<ReadoutLabel>(w, "complexityReadout");
        frameNumber = &part<ReadoutLabel>(w, "frameNumber");
        pointCount = &part<ReadoutLabel>(w, "pointCount");
        pointStepSlider = &part<QSlider>(w, "pointStepSlider");
        aboutLabel = &part<QLabel>(w, "aboutLabel");
        previewButton = &part<QPushButton>(w, "previewButton");
        saveButton = &part<QPushButton>(w, "saveButton");
        moreFramesButton = &part<QAbstractButton>(w, "moreFramesButton");
        fewerFramesButton = &part<QAbstractButton>(w, "fewerFramesButton");
        showPointsBox = &part<QCheckBox>(w, "showPointsBox");
        factor1ScrollBar = &part<QScrollBar>(w, "factor1ScrollBar");
        factor2ScrollBar = &part<QScrollBar>(w, "factor2ScrollBar");
        factor1Value = &part<QLabel>(w, "factor1Value");
        factor2Value = &part<QLabel>(w, "factor2Value");
        algorithmList = &part<QComboBox>(w, "algorithmList");
        colorList = &part<QComboBox>(w, "colorList");
        presetList = &part<QComboBox>(w, "presetList");
        frameCountField = &part<QLineEdit>(w, "frameCountField");
        m_frameCount = design().frameCount;
    }

    void TearDown() override { m_window.reset(); }

    MainWindow& window() { return *m_window; }
    const Design& design() const { return m_window->document().design(); }
    QString outPath(const QString& name) const { return m_out.filePath(name); }
    QString outPath(const char* name) const { return outPath(QString::fromLatin1(name)); }

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    // The preview shows this frame.
    void expectShown(const std::shared_ptr<const Frame>& expected, const char* what)
    {
        const auto shown = window().document().frameOnShow();
        ASSERT_TRUE(shown && expected) << what;
        EXPECT_TRUE(samePoints(*shown, *expected)) << what << ": the preview shows another frame";
    }

    // The Points read-out names the point count of the frame on the preview.
    void expectPointCountShown()
    {
        const auto shown = window().document().frameOnShow();
        ASSERT_TRUE(shown) << "nothing on the preview";
        EXPECT_EQ(pointCount->text(), QString::number(shown->pointCount()));
    }

    // ---- the controls, as a user works them

    // A client pixel of a panel: mostly inside, now and then on its border or past it.
    QPoint panelPoint()
    {
        const int x = chance(0.06) ? (chance(0.5) ? uniform(-4, -1) : uniform(495, 499)) : uniform(0, 494);
        const int y = chance(0.06) ? (chance(0.5) ? uniform(-4, -1) : uniform(103, 107)) : uniform(0, 102);
        return {x, y};
    }

    static QPoint onPanel(const SurfaceWidget* panel, QPoint client)
    {
        const QPoint at = panel->contentsRect().topLeft() + client;
        // QTest takes the point (0, 0) for "the widget's centre"; its neighbour is as far out.
        return at.isNull() ? QPoint(0, 1) : at;
    }

    void pressPanel()
    {
        const bool amplitude = chance(0.5);
        SurfaceWidget* panel = amplitude ? amplitudePanel : complexityPanel;
        const QPoint p = onPanel(panel, panelPoint()) - panel->contentsRect().topLeft();
        const Design before = design();
        const int shownBefore = window().document().framesShown();

        QTest::mouseClick(panel, Qt::LeftButton, {}, onPanel(panel, p));
        ++m_figures.presses;

        SCOPED_TRACE(QStringLiteral("press on %1 at %2,%3")
                         .arg(amplitude ? "amplitude" : "complexity").arg(p.x()).arg(p.y()).toStdString());
        const auto& breakpoints = amplitude ? design().amplitude : design().complexity;
        const auto& breakpointsBefore = amplitude ? before.amplitude : before.complexity;
        if (p.x() < limits::kFirstColumn || p.x() > limits::kLastColumn || p.y() < limits::kTopRow
            || p.y() > limits::kBottomRow) {
            EXPECT_EQ(design(), before) << "a press outside the envelope changed the design";
            EXPECT_EQ(window().document().framesShown(), shownBefore) << "a press outside the envelope drew a frame";
            return;
        }
        bool existed = false;
        for (const auto& b : breakpointsBefore)
            existed = existed || b.column == p.x();
        EXPECT_EQ(breakpoints.size(), breakpointsBefore.size() + (existed ? 0 : 1));
        bool found = false;
        for (const auto& b : breakpoints)
            if (b.column == p.x()) {
                found = true;
                EXPECT_EQ(b.row, p.y());
            }
        EXPECT_TRUE(found) << "no breakpoint at the pressed column";
        EXPECT_EQ((amplitude ? amplitudeCount : complexityCount)->text(), QString::number(breakpoints.size()));
        EXPECT_EQ(window().document().framesShown(), shownBefore + 1);

        // The rest of the design as the edit gives it, and the frame the press shows.
        const auto pressed = orvanta::envelope::press(orvanta::envelope::sampled(before), {},
                                                      amplitude ? Envelope::Amplitude : Envelope::Complexity,
                                                      float(p.x()), float(p.y()));
        ASSERT_TRUE(pressed.has_value());
        EXPECT_EQ(design(), pressed->design.design);
        expectShown(orvanta::engine::frameOf(design(), pressed->frame.amplitude, pressed->frame.complexity),
                    "after a press");
    }

    void movePanel()
    {
        const bool amplitude = chance(0.5);
        SurfaceWidget* panel = amplitude ? amplitudePanel : complexityPanel;
        const QPoint p = panelPoint();
        // The move as the window hands it to the panel under the pointer (QTest::mouseMove would
        // go through the platform's cursor, which the offscreen platform does not always follow).
        const QPoint at = onPanel(panel, p);
        if (!panel->rect().contains(at))
            return; // a move past the panel goes to whatever lies under the pointer there
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(panel->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        ReadoutLabel* readout = amplitude ? amplitudeReadout : complexityReadout;
        const QString before = readout->text();
        QApplication::sendEvent(panel, &move);
        if (!QRect(0, 0, limits::kPanelWidth, limits::kPanelHeight).contains(p)) {
            EXPECT_EQ(readout->text(), before) << "a move on the border changed the read-out";
            return;
        }
        EXPECT_EQ(readout->text().toStdString(), orvanta::envelope::readoutText(float(p.x()), float(p.y())));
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
        const Design before = design();
        const int index = chooseItem(presetList);
        if (index < 0) {
            EXPECT_EQ(design(), before);
            return;
        }
        const auto& preset = orvanta::envelope::presets()[std::size_t(index)];
        SCOPED_TRACE("preset " + std::string(preset.name));
        EXPECT_EQ(presetList->currentIndex(), index);
        EXPECT_EQ(factor1ScrollBar->value(), preset.factor1Scroll);
        EXPECT_EQ(factor2ScrollBar->value(), preset.factor2Scroll);
        EXPECT_EQ(pointStepSlider->value(), preset.pointStep);
        EXPECT_EQ(design().amplitude.size(), 2u);
        EXPECT_EQ(design().complexity.size(), 2u);
        for (const auto& press : preset.presses) {
            const auto& first = press.envelope == Envelope::Amplitude ? design().amplitude[0] : design().complexity[0];
            EXPECT_EQ(first.row, press.row);
        }
        const auto made = orvanta::envelope::applyPreset(before, preset);
        EXPECT_EQ(design(), made.design.design);
        if (!window().isBusy()) {
            const auto args = orvanta::envelope::redrawArguments(made.lastPress);
            expectShown(orvanta::engine::frameOf(design(), args.amplitude, args.complexity), "after a preset");
        }
    }

    void chooseAlgorithm()
    {
        const Design before = design();
        const int index = chooseItem(algorithmList);
        if (index >= 0) {
            EXPECT_EQ(design().algorithm, orvanta::engine::Algorithm(index));
        } else {
            EXPECT_EQ(design(), before);
        }
    }

    void chooseColour()
    {
        const Design before = design();
        const int index = chooseItem(colorList);
        if (index >= 0) {
            EXPECT_EQ(design().color, orvanta::engine::ColorChoice(index));
        } else {
            EXPECT_EQ(design(), before);
        }
    }

    void toggleShowPoints()
    {
        const bool before = showPointsBox->isChecked();
        QTest::mouseClick(showPointsBox, Qt::LeftButton, {}, QPoint(6, showPointsBox->height() / 2));
        EXPECT_NE(showPointsBox->isChecked(), before);
        EXPECT_EQ(design().showPoints, showPointsBox->isChecked());
    }

    QScrollBar* anyScrollBar() { return chance(0.5) ? factor1ScrollBar : factor2ScrollBar; }

    void scrollArrow()
    {
        auto* bar = anyScrollBar();
        const int before = bar->value();
        const bool left = chance(0.5);
        const int clicks = uniform(1, 4);
        for (int i = 0; i < clicks; ++i) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(left ? 3 : bar->width() - 4, bar->height() / 2));
            noteDesign(); // each click is a design of its own, which a save may write
        }
        EXPECT_EQ(bar->value(), std::clamp(before + (left ? -clicks : clicks), limits::kFactorScrollMin,
                                           limits::kFactorScrollMax))
            << "scroll arrows";
    }

    void scrollKeys()
    {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                       Qt::Key_Home, Qt::Key_End};
        auto* bar = anyScrollBar();
        const Qt::Key key = keys[uniform(0, 5)];
        QTest::keyClick(bar, key);
        if (key == Qt::Key_Home) {
            EXPECT_EQ(bar->value(), limits::kFactorScrollMin);
        } else if (key == Qt::Key_End) {
            EXPECT_EQ(bar->value(), limits::kFactorScrollMax);
        }
    }

    void scrollSet()
    {
        auto* bar = anyScrollBar();
        const int value = chance(0.2) ? (chance(0.5) ? limits::kFactorScrollMin : limits::kFactorScrollMax)
                                      : uniform(limits::kFactorScrollMin, limits::kFactorScrollMax);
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
        const int shownBefore = window().document().framesShown();
        const int before = pointStepSlider->value();
        QTest::keyClick(pointStepSlider, keys[uniform(0, 5)]);
        EXPECT_EQ(design().pointStep, pointStepSlider->value());
        if (pointStepSlider->value() != before) {
            EXPECT_EQ(window().document().framesShown(), shownBefore + 1) << "a new point step redraws";
        }
    }

    void stepFrameCount(bool more, int clicks)
    {
        for (int i = 0; i < clicks; ++i) {
            QTest::mouseClick(more ? moreFramesButton : fewerFramesButton, Qt::LeftButton);
            m_frameCount = more ? frameCountUp(m_frameCount) : frameCountDown(m_frameCount);
        }
        EXPECT_EQ(design().frameCount, m_frameCount);
    }

    void frameCountButtons()
    {
        // Mostly a few steps, now and then a run to either end and past it.
        const int clicks = chance(0.1) ? uniform(300, 340) : uniform(1, 12);
        stepFrameCount(chance(0.55), clicks);
    }

    // Steps the frame count down until a playback or save of it stays short.
    void keepSequenceShort()
    {
        while (design().frameCount > kLongestSequence)
            stepFrameCount(false, 1);
    }

    void clickAbout()
    {
        const auto before = m_desktop.abouts.size();
        QTest::mouseClick(aboutLabel, Qt::LeftButton);
        EXPECT_EQ(m_desktop.abouts.size(), before + 1);
    }

    // One step back and forth, twice: the design comes back as it was, and each step shows the
    // same frame each time. (A step keeps the frame of its edit, not one a playback or a save
    // left on the preview since.)
    void undoAndRedo()
    {
        if (!window().document().undoStack().canUndo())
            return;
        ++m_figures.undos;
        const Design before = design();
        const int index = window().document().undoStack().index();
        window().undo();
        EXPECT_EQ(window().document().undoStack().index(), index - 1);
        const Design undone = design();
        const auto undoneFrame = window().document().frameOnShow();
        window().redo();
        EXPECT_EQ(window().document().undoStack().index(), index);
        EXPECT_EQ(design(), before) << "undo and redo changed the design";
        const auto redoneFrame = window().document().frameOnShow();
        window().undo();
        EXPECT_EQ(design(), undone);
        expectShown(undoneFrame, "after a second undo");
        window().redo();
        EXPECT_EQ(design(), before);
        expectShown(redoneFrame, "after a second redo");
        EXPECT_EQ(pointCount->text(), QString::number(redoneFrame->pointCount()));
    }

    // A locked control pressed during a playback or save does nothing.
    void pokeLockedControl()
    {
        const Design before = design();
        const auto dialogs = m_desktop.dialogs;
        const int undoIndex = window().document().undoStack().index();
        switch (uniform(0, 5)) {
        case 0: QTest::mouseClick(amplitudePanel, Qt::LeftButton, {}, onPanel(amplitudePanel, {200, 10})); break;
        case 1: QTest::mouseClick(complexityPanel, Qt::LeftButton, {}, onPanel(complexityPanel, {300, 90})); break;
        case 2: QTest::mouseClick(chance(0.5) ? moreFramesButton : fewerFramesButton, Qt::LeftButton); break;
        case 3: QTest::keyClick(pointStepSlider, chance(0.5) ? Qt::Key_Home : Qt::Key_End); break;
        case 4: window().undo(); break;
        default: QTest::mouseClick(saveButton, Qt::LeftButton); break;
        }
        EXPECT_EQ(design(), before) << "a locked control changed the design";
        EXPECT_EQ(window().document().undoStack().index(), undoIndex);
        EXPECT_EQ(m_desktop.dialogs, dialogs) << "Save answered while locked";
    }

    // One of the controls that stay live while a playback or save runs.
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

    // Saves the design, changes it, and opens the saved one again: the design is back, as one
    // step of the history.
    void keepDesign()
    {
        ++m_figures.designs;
        const QString path = outPath("figure.orvanta");
        const Design kept = design();
        ASSERT_TRUE(window().saveDesignFile(path)) << m_desktop.fileFailures.value(0).toStdString();
        if (chance(0.5))
            choosePreset();
        else
            pressPanel();
        const Design changed = design();
        ASSERT_TRUE(window().openDesignFile(path)) << m_desktop.fileFailures.value(0).toStdString();
        EXPECT_EQ(design(), kept);
        if (changed == kept)
            return; // the change changed nothing, so the opening shows what was on show
        window().undo();
        EXPECT_EQ(design(), changed) << "opening a design is not one step of the history";
        window().redo();
        EXPECT_EQ(design(), kept);
    }

    // ---- playback and saving

    void expectLocked(bool saving)
    {
        EXPECT_EQ(previewButton->isEnabled(), !saving);
        for (QWidget* w : lockedControls())
            EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
        EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, saving);
        for (QWidget* w : liveControls())
            EXPECT_TRUE(w->isEnabled()) << qPrintable(w->objectName());
    }

    std::vector<QWidget*> lockedControls()
    {
        return {saveButton, moreFramesButton, fewerFramesButton, algorithmList, pointStepSlider,
                amplitudePanel, complexityPanel};
    }

    std::vector<QWidget*> liveControls()
    {
        return {showPointsBox, colorList, presetList, factor1ScrollBar, factor2ScrollBar, aboutLabel};
    }

    bool pastPatience(std::chrono::steady_clock::time_point started)
    {
        if (std::chrono::steady_clock::now() - started < kPatience)
            return false;
        ADD_FAILURE() << "still running after " << kPatience.count() << " s";
        return true;
    }

    // A playback, stopped at some frame or run to its end. A quiet one works no live control, so
    // that every frame it shows can be checked; a lively one works them between the frames.
    void play()
    {
        keepSequenceShort();
        const int n = design().frameCount;
        // A Stop at some frame, or none when the number lies past the end.
        const int stopAt = uniform(1, n + n / 3);
        const bool lively = chance(0.5);
        SCOPED_TRACE("playback of " + std::to_string(n) + " frames, stop at " + std::to_string(stopAt)
                     + (lively ? ", lively" : ", quiet"));
        QSignalSpy finished(&window(), &MainWindow::playbackFinished);
        const int base = window().document().framesShown();
        int liveShown = 0;        // frames the live controls put on the preview
        int shownAfterLive = base; // frames shown when the last live control was worked
        bool stopClicked = false;

        QTest::mouseClick(previewButton, Qt::LeftButton);
        ++m_figures.playbacks;
        EXPECT_TRUE(window().isPlaying());
        const auto started = std::chrono::steady_clock::now();
        while (window().isPlaying() && !pastPatience(started) && !HasFatalFailure()) {
            expectLocked(false);
            expectPointCountShown();
            EXPECT_EQ(previewButton->text(), "Stop");
            const int played = window().document().framesShown() - base - liveShown;
            if (played == 0) {
                QTest::qWait(0);
                continue;
            }
            const int k = frameNumber->text().toInt();
            if (!lively) {
                // Every frame of a quiet playback is frame k of the design, and the k-th it shows.
                EXPECT_EQ(k, played);
                expectShown(orvanta::sequence::frameAt(orvanta::envelope::sampled(design()), k), "during a playback");
            }
            if (k >= stopAt) {
                stopClicked = true;
                QTest::mouseClick(previewButton, Qt::LeftButton);
                break;
            }
            if (lively && chance(kLiveChance)) {
                const int shown = window().document().framesShown();
                liveAction();
                liveShown += window().document().framesShown() - shown;
                shownAfterLive = window().document().framesShown();
            }
            QTest::qWait(0);
        }
        EXPECT_FALSE(window().isPlaying());
        EXPECT_EQ(previewButton->text(), "Preview");
        (void)QTest::qWaitFor([&] { return finished.count() > 0; }, 5000);
        EXPECT_EQ(finished.count(), 1) << "playbackFinished";

        const int last = frameNumber->text().toInt();
        if (stopClicked) {
            ++m_figures.stopped;
            EXPECT_GE(last, stopAt);
            EXPECT_LE(last, n);
        } else {
            EXPECT_EQ(last, n) << "a playback that ran to its end names another frame";
        }
        // Frames 1..last were shown once each, besides what the live controls redrew.
        EXPECT_EQ(window().document().framesShown() - base - liveShown, last);
        if (window().document().framesShown() > shownAfterLive) {
            expectShown(orvanta::sequence::frameAt(orvanta::envelope::sampled(design()), last),
                        "after the playback");
        }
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
        const auto dialogs = m_desktop.dialogs;
        const int shown = window().document().framesShown();
        m_desktop.savePath.reset();
        QTest::mouseClick(saveButton, Qt::LeftButton);
        ++m_figures.cancelled;
        EXPECT_EQ(m_desktop.dialogs, dialogs + 1);
        EXPECT_FALSE(window().isSaving());
        EXPECT_EQ(window().document().framesShown(), shown) << "a cancelled save showed frames";
        EXPECT_TRUE(m_desktop.failures.isEmpty());
        EXPECT_EQ(snapshot(m_out.path()), before);
    }

    // Keeps the design on show when a save runs and it is a new one.
    void noteDesign()
    {
        if (m_inForce && !(design() == m_inForce->back()))
            m_inForce->push_back(design());
    }

    // Waits for the save to end, working the live controls meanwhile in a lively save. Gives the
    // designs the window had while the save ran, in order, the first one that of the click.
    std::vector<Design> waitForSave(const QSignalSpy& finished, bool lively, const Design& atClick)
    {
        std::vector<Design> designs{atClick};
        m_inForce = &designs;
        // The first frames are written at once: a lively save changes the design before them too.
        if (lively) {
            for (int i = uniform(0, 2); i > 0 && window().isSaving(); --i) {
                liveAction();
                noteDesign();
            }
        }
        const auto started = std::chrono::steady_clock::now();
        while (window().isSaving() && !pastPatience(started) && !HasFatalFailure()) {
            expectLocked(true);
            expectPointCountShown();
            if (lively && chance(kLiveChance)) {
                liveAction();
                noteDesign();
            }
            QTest::qWait(chance(0.5) ? 0 : 1);
        }
        // The end of a save that failed at once may still be on its way.
        (void)QTest::qWaitFor([&] { return finished.count() > 0; }, 5000);
        m_inForce = nullptr;
        return designs;
    }

    void failedSave(const QString& path)
    {
        keepSequenceShort();
        SCOPED_TRACE("failed save to " + path.toStdString());
        const auto before = snapshot(m_out.path());
        QSignalSpy finished(&window(), &MainWindow::saveFinished);
        m_desktop.failures.clear();
        m_desktop.savePath = path;
        m_desktop.saveFormat.reset();
        QTest::mouseClick(saveButton, Qt::LeftButton);
        waitForSave(finished, chance(0.5), design());
        ++m_figures.failed;
        ASSERT_EQ(finished.count(), 1) << "saveFinished";
        EXPECT_FALSE(finished.at(0).at(0).toString().isEmpty()) << "a failed save ended as written";
        ASSERT_EQ(m_desktop.failures.size(), 1);
        EXPECT_TRUE(m_desktop.failures[0].contains(path)) << m_desktop.failures[0].toStdString();
        m_desktop.failures.clear();
        EXPECT_EQ(snapshot(m_out.path()), before) << "a failed save changed the folder";
    }

    // A save that succeeds. A quiet one works no live control; a lively one works them while the
    // save runs, wherever its frames then are; a held one holds the writing thread at its first
    // block of bytes, works the live controls, then lets it go: every frame after that block is
    // then the frame of the last design.
    void goodSave()
    {
        keepSequenceShort();
        static const char* const names[] = {"a.ild", "b.ild", "c.ild", "show.ild", "long name with spaces.ild"};
        const QString path = outPath(names[uniform(0, 4)]);
        const IldaFormat format = chance(0.7) ? IldaFormat::Indexed : IldaFormat::TrueColor;
        enum class Kind { Quiet, Lively, Held };
        const Kind kind = Kind(uniform(0, 2));
        SCOPED_TRACE("save to " + path.toStdString() + (format == IldaFormat::Indexed ? ", format 0" : ", format 5")
                     + (kind == Kind::Quiet ? ", quiet" : kind == Kind::Lively ? ", lively" : ", held"));
        auto expectedEntries = snapshot(m_out.path());
        const int n = design().frameCount;
        QSignalSpy finished(&window(), &MainWindow::saveFinished);
        m_desktop.failures.clear();
        m_desktop.savePath = path;
        m_desktop.saveFormat = format;
        std::atomic<bool> held = false;
        std::atomic<bool> letGo = false;
        std::size_t firstBlock = 0;
        if (kind == Kind::Held) {
            m_files.beforeFirstWrite = [&](std::size_t bytes) {
                firstBlock = bytes;
                held = true;
                while (!letGo)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
        }
        const Design atClick = design();
        QTest::mouseClick(saveButton, Qt::LeftButton);
        std::vector<Design> designs;
        if (kind == Kind::Held) {
            designs.push_back(atClick);
            m_inForce = &designs;
            EXPECT_TRUE(QTest::qWaitFor([&] { return held.load(); }, 30000)) << "the save never wrote";
            for (int i = uniform(1, 4); i > 0; --i) {
                liveAction();
                noteDesign();
            }
            m_inForce = nullptr;
            letGo = true;
            waitForSave(finished, false, design());
            m_files.beforeFirstWrite = nullptr;
        } else {
            designs = waitForSave(finished, kind == Kind::Lively, atClick);
        }
        ++m_figures.saves;

        ASSERT_EQ(finished.count(), 1) << "saveFinished";
        EXPECT_EQ(finished.at(0).at(0).toString(), QString()) << "saveFinished";
        EXPECT_TRUE(m_desktop.failures.isEmpty()) << m_desktop.failures.value(0).toStdString();
        m_desktop.failures.clear();
        EXPECT_EQ(frameNumber->text(), QString::number(n));
        const Bytes bytes = readFile(path);
        m_figures.bytesWritten += (long long)bytes.size();
        checkSavedFile(bytes, designs, n, format, kind == Kind::Held ? firstBlock : bytes.size());
        // Only the saved file is new or changed; nothing else lies about.
        expectedEntries[QFileInfo(path).fileName()] = bytes;
        EXPECT_EQ(snapshot(m_out.path()), expectedEntries);
    }

    // Frame i of the file is frame i of one of the designs, taken in order: once a later design
    // has been written, no earlier one comes back. From the byte `settled` on, every frame is the
    // last design's.
    void checkSavedFile(const Bytes& bytes, const std::vector<Design>& designs, int n, IldaFormat format,
                        std::size_t settled)
    {
        const auto file = readIlda(bytes, int(format));
        ASSERT_TRUE(file.errors.empty()) << file.errors.front();
        ASSERT_EQ(int(file.frames.size()), n);
        std::vector<orvanta::envelope::SampledDesign> sampled;
        for (const Design& d : designs)
            sampled.push_back(orvanta::envelope::sampled(d));
        std::size_t at = 0;
        std::size_t inForce = 0;
        for (int i = 1; i <= n; ++i) {
            if (at >= settled)
                inForce = sampled.size() - 1;
            bool found = false;
            for (std::size_t k = inForce; k < sampled.size() && !found; ++k) {
                const Bytes expected = frameBytes(sampled[k], i, n, format);
                if (at + expected.size() <= bytes.size()
                    && std::equal(expected.begin(), expected.end(), bytes.begin() + std::ptrdiff_t(at))) {
                    inForce = k;
                    at += expected.size();
                    found = true;
                }
            }
            ASSERT_TRUE(found) << "frame " << i << " of the file is frame " << i << " of none of the "
                               << designs.size() - inForce << " designs in force from design " << inForce
                               << (at >= settled ? ", the last design, which it was handed before" : "");
        }
        Bytes end;
        orvanta::sequence::appendEndHeader(end, format);
        ASSERT_EQ(bytes.size(), at + end.size());
        EXPECT_TRUE(std::equal(end.begin(), end.end(), bytes.begin() + std::ptrdiff_t(at))) << "end header";
        if (inForce > 0)
            ++m_figures.savesWithChanges;
        m_figures.bytesChecked += (long long)bytes.size();
        m_figures.framesChecked += n;
    }

    // ---- what must hold between any two actions

    void checkInvariants()
    {
        EXPECT_FALSE(window().isBusy());
        EXPECT_EQ(previewButton->text(), "Preview");
        EXPECT_TRUE(previewButton->isEnabled());
        for (QWidget* w : lockedControls())
            EXPECT_TRUE(w->isEnabled()) << qPrintable(w->objectName()) << " left locked";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "wait pointer left on";

        expectPointCountShown();
        const auto shown = window().document().frameOnShow();
        ASSERT_TRUE(shown);
        ASSERT_GE(shown->pointCount(), 1);
        ASSERT_LE(shown->pointCount(), limits::kMaxPoint);
        EXPECT_EQ(shown->status.back(), orvanta::engine::kStatusLast);

        const Design& d = design();
        checkEnvelope("amplitude", d.amplitude);
        checkEnvelope("complexity", d.complexity);
        EXPECT_EQ(amplitudeCount->text(), QString::number(d.amplitude.size()));
        EXPECT_EQ(complexityCount->text(), QString::number(d.complexity.size()));
        const auto samples = orvanta::envelope::sampled(d);
        for (int c = limits::kFirstColumn; c <= limits::kLastColumn; ++c) {
            const float a = samples.amplitude[std::size_t(c)], b = samples.complexity[std::size_t(c)];
            if (!(a >= 0.0f && a <= float(limits::kBottomRow) && b >= 0.0f && b <= float(limits::kBottomRow))) {
                ADD_FAILURE() << "samples at column " << c << ": " << a << ", " << b;
                break;
            }
        }

        EXPECT_TRUE(reachableFrameCount(d.frameCount)) << d.frameCount;
        EXPECT_EQ(d.frameCount, m_frameCount);
        EXPECT_EQ(frameCountField->text(), QString::number(d.frameCount));
        EXPECT_EQ(d.pointStep, pointStepSlider->value());
        EXPECT_EQ(d.factor1Scroll, factor1ScrollBar->value());
        EXPECT_EQ(d.factor2Scroll, factor2ScrollBar->value());
        EXPECT_EQ(QLocale().toDouble(factor1Value->text()), d.factor1()) << factor1Value->text().toStdString();
        EXPECT_EQ(QLocale().toDouble(factor2Value->text()), d.factor2()) << factor2Value->text().toStdString();
        EXPECT_EQ(d.showPoints, showPointsBox->isChecked());
    }

    static void checkEnvelope(const char* name, const orvanta::engine::Breakpoints& breakpoints)
    {
        SCOPED_TRACE(name);
        ASSERT_GE(breakpoints.size(), 2u);
        EXPECT_EQ(breakpoints.front().column, limits::kFirstColumn);
        EXPECT_EQ(breakpoints.back().column, limits::kLastColumn);
        for (std::size_t i = 0; i < breakpoints.size(); ++i) {
            ASSERT_TRUE(breakpoints[i].row >= limits::kTopRow && breakpoints[i].row <= limits::kBottomRow)
                << "row of breakpoint " << i;
            if (i > 0) {
                ASSERT_LT(breakpoints[i - 1].column, breakpoints[i].column) << "columns at breakpoint " << i;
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
        else if (pick < 700) scroll();
        else if (pick < 770) sliderKeys();
        else if (pick < 900) frameCountButtons();
        else if (pick < 920) undoAndRedo();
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
    FakeDesktop m_desktop;
    HookedOutputs m_files;
    std::unique_ptr<MainWindow> m_window;
    int m_frameCount = 100;
    Figures m_figures;
    std::vector<Design>* m_inForce = nullptr; // the designs of the save running, while one runs

    SurfaceWidget* amplitudePanel = nullptr;
    SurfaceWidget* complexityPanel = nullptr;
    QLabel* amplitudeCount = nullptr;
    QLabel* complexityCount = nullptr;
    ReadoutLabel* amplitudeReadout = nullptr;
    ReadoutLabel* complexityReadout = nullptr;
    ReadoutLabel* frameNumber = nullptr;
    ReadoutLabel* pointCount = nullptr;
    QSlider* pointStepSlider = nullptr;
    QLabel* aboutLabel = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* saveButton = nullptr;
    QAbstractButton* moreFramesButton = nullptr;
    QAbstractButton* fewerFramesButton = nullptr;
    QCheckBox* showPointsBox = nullptr;
    QScrollBar* factor1ScrollBar = nullptr;
    QScrollBar* factor2ScrollBar = nullptr;
    QLabel* factor1Value = nullptr;
    QLabel* factor2Value = nullptr;
    QComboBox* algorithmList = nullptr;
    QComboBox* colorList = nullptr;
    QComboBox* presetList = nullptr;
    QLineEdit* frameCountField = nullptr;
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
    std::printf("soak: seed %u, %d actions (%d presses, %d live actions during playbacks and saves, %d undos), "
                "%d playbacks (%d stopped), %d saves written (%d with a design changed while written), "
                "%d cancelled, %d failed as they should; %lld bytes written, %lld bytes and %lld frames checked; "
                "%d designs kept and reopened; %.1f s\n",
                m_seed, fig.actions, fig.presses, fig.liveActions, fig.undos, fig.playbacks, fig.stopped, fig.saves,
                fig.savesWithChanges, fig.cancelled, fig.failed, fig.bytesWritten, fig.bytesChecked,
                fig.framesChecked, fig.designs, seconds);
    RecordProperty("seed", std::to_string(m_seed));
    RecordProperty("actions", fig.actions);
    RecordProperty("saves", fig.saves);
    RecordProperty("bytes_checked", std::to_string(fig.bytesChecked));
    EXPECT_EQ(fig.bytesChecked, fig.bytesWritten);

    // Closing still writes the settings the session left.
    const int step = pointStepSlider->value();
    const bool dots = showPointsBox->isChecked();
    window().close();
    const Bytes settings = readFile(m_settings.filePath(orvanta::testing::settingsFileName()));
    EXPECT_EQ(settings, (Bytes{std::uint8_t(step), 0, std::uint8_t(dots ? 1 : 0), 0}));
}

} // namespace
