// Keeping a figure through the window: the preview's context menu, the shortcuts, dropped files,
// what is refused, the PNG of the preview, and designs that reopen exactly.

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <gtest/gtest.h>

#include "tests/window/fake_platform.h"
#include "window/design_actions.h"
#include "window/design_file.h"
#include "window/vortel_form.h"

using orvanta::engine::Design;
using orvanta::testing::FakePlatform;
using orvanta::window::DesignActions;
using orvanta::window::VortelForm;

namespace {

using FileDialog = orvanta::sequence::Host::FileDialog;

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Everything the window shows that belongs to the design or follows from it: the design, the
// values the next redraw starts from, every control, both panels and the preview.
struct Shown {
    Design design;
    int lastAmp, lastCmp;
    std::vector<float> ampSamples, cmpSamples;
    QImage preview, amplitude, complexity;
    QString amplitudeCount, complexityCount, points, frames, factor1, factor2;
    int scroll1, scroll2, slider;
    QString algorithm, color;
    bool showPoints;
    std::vector<bool> enabled;

    bool operator==(const Shown&) const = default;
};

Shown shown(VortelForm& f)
{
    const auto& s = f.state();
    std::vector<bool> enabled;
    for (QWidget* w : f.findChildren<QWidget*>())
        if (!w->isHidden())
            enabled.push_back(w->isEnabled());
    return {f.design(),
            s.LastAmp,
            s.LastCmp,
            {s.AmpSamples.begin(), s.AmpSamples.end()},
            {s.CmpSamples.begin(), s.CmpSamples.end()},
            f.picPreview->image().copy(),
            f.picAmplitude->image().copy(),
            f.picComplex->image().copy(),
            f.Label3->text(),
            f.Label4->text(),
            f.Label9->text(),
            f.Text1->text(),
            f.Label17->text(),
            f.Label18->text(),
            f.HScroll1->value(),
            f.HScroll2->value(),
            f.Slider1->value(),
            f.Combo1->currentText(),
            f.Combo2->currentText(),
            f.Check1->isChecked(),
            enabled};
}

// Names the first part of two windows that differs, for a failure message.
std::string firstDifference(const Shown& a, const Shown& b)
{
    const std::pair<const char*, bool> parts[] = {
        {"design", a.design == b.design},
        {"last press values", a.lastAmp == b.lastAmp && a.lastCmp == b.lastCmp},
        {"samples", a.ampSamples == b.ampSamples && a.cmpSamples == b.cmpSamples},
        {"preview", a.preview == b.preview},
        {"panels", a.amplitude == b.amplitude && a.complexity == b.complexity},
        {"labels", a.amplitudeCount == b.amplitudeCount && a.complexityCount == b.complexityCount
                       && a.points == b.points && a.frames == b.frames && a.factor1 == b.factor1
                       && a.factor2 == b.factor2},
        {"controls", a.scroll1 == b.scroll1 && a.scroll2 == b.scroll2 && a.slider == b.slider
                         && a.algorithm == b.algorithm && a.color == b.color && a.showPoints == b.showPoints
                         && a.enabled == b.enabled},
    };
    for (auto [name, same] : parts)
        if (!same)
            return name;
    return "nothing";
}

// A drop of the given files, as a file manager sends it.
bool drop(QWidget* target, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    QCoreApplication::processEvents(); // the file opens once the drop is over
    return dropped.isAccepted();
}

class DesignActionsTest : public ::testing::Test {
protected:
    std::unique_ptr<VortelForm> makeForm(FakePlatform& platform)
    {
        return std::make_unique<VortelForm>(platform, m_dir.filePath(QStringLiteral("vortel.dat")));
    }
    VortelForm& form()
    {
        if (!m_form) {
            m_form = makeForm(m_platform);
            m_form->show();
            m_form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        }
        return *m_form;
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // A click of the left button on a panel's client pixel.
    static void press(orvanta::window::SurfaceWidget* panel, int x, int y)
    {
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->contentsRect().topLeft() + QPoint(x, y));
    }
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // A design that differs from the start-up design in every field.
    static Design star()
    {
        Design d;
        d.amplitude = {{2, 30}, {200, 90}, {492, 52}};
        d.complexity = {{2, 101}, {120, 0}, {492, 52}};
        d.scroll1 = -75;
        d.scroll2 = 76;
        d.pointStep = 2;
        d.algorithm = 1;
        d.color = 6;
        d.showPoints = true;
        d.frameCount = 300;
        return d;
    }

    QTemporaryDir m_dir;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
};

TEST_F(DesignActionsTest, PreviewMenuAndShortcutsReachTheFiles)
{
    auto& f = form();
    auto* menu = f.findChild<QMenu*>(QStringLiteral("previewMenu"));
    ASSERT_TRUE(menu);
    QStringList texts;
    for (auto* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, QStringList({"Open design...", "Save design as...", "-", "Save preview as PNG..."}));
    EXPECT_EQ(menu->actions().at(0)->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(menu->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    // Ctrl+O and Ctrl+Shift+S ask for their files; cancelling changes nothing.
    const Design before = f.design();
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    menu->actions().at(3)->trigger();
    EXPECT_EQ(m_platform.fileDialogs,
              (std::vector{FileDialog::OpenDesign, FileDialog::SaveDesign, FileDialog::SavePreview}));
    EXPECT_EQ(f.design(), before);
    EXPECT_TRUE(m_platform.fileFailures.isEmpty());

    // Saved and opened through the dialogs.
    f.applyDesign(star());
    m_platform.filePath = path("star.orvanta");
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(readFile(path("star.orvanta")), orvanta::window::designToJson(star()));
    f.applyDesign(before);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(f.design(), star());
    EXPECT_TRUE(m_platform.fileFailures.isEmpty());

    // The right button on the preview opens the menu there; the panels keep their presses.
    bool shownAtPreview = false;
    QTimer::singleShot(0, menu, [&] {
        shownAtPreview = menu->isVisible() && f.picPreview->rect().contains(f.picPreview->mapFromGlobal(menu->pos()));
        menu->close();
    });
    // Through the window system, which turns the right button into a context menu request.
    QTest::mouseClick(f.windowHandle(), Qt::RightButton, {}, f.picPreview->mapTo(&f, QPoint(100, 100)));
    QTest::qWait(50);
    EXPECT_TRUE(shownAtPreview);
    EXPECT_EQ(f.picAmplitude->contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(DesignActionsTest, RefusedFileLeavesTheWindowAsItWas)
{
    auto& f = form();
    f.applyDesign(star());
    emit f.picAmplitude->mouseDown(1, 0, 300, 20); // the preview shows a frame of its own
    const Shown before = shown(f);
    writeFile(path("bad.orvanta"), orvanta::window::designToJson(Design{}));
    writeFile(path("cut.orvanta"), orvanta::window::designToJson(Design{}).left(40));
    for (const char* name : {"bad.orvanta", "cut.orvanta", "gone.orvanta"}) {
        SCOPED_TRACE(name);
        m_platform.fileFailures.clear();
        EXPECT_FALSE(f.designActions().openDesign(path(name)));
        ASSERT_EQ(m_platform.fileFailures.size(), 1);
        EXPECT_TRUE(m_platform.fileFailures[0].startsWith(QStringLiteral("Cannot open the design \"%1\": ").arg(path(name))))
            << m_platform.fileFailures[0].toStdString();
        EXPECT_TRUE(shown(f) == before) << firstDifference(shown(f), before);
    }
}

TEST_F(DesignActionsTest, OpeningIsOneUndoStep)
{
    auto& f = form();
    emit f.picAmplitude->mouseDown(1, 0, 300, 20);
    choose(f.Combo3, 1);
    const Shown before = shown(f);
    const int steps = f.undoStack().count();
    ASSERT_EQ(orvanta::window::writeDesignFile(path("star.orvanta"), star()), QString());
    writeFile(path("bad.orvanta"), "{}");
    EXPECT_FALSE(f.designActions().openDesign(path("bad.orvanta")));
    EXPECT_EQ(f.undoStack().count(), steps);

    ASSERT_TRUE(f.designActions().openDesign(path("star.orvanta")));
    const Shown opened = shown(f);
    EXPECT_EQ(opened.design, star());
    EXPECT_EQ(f.Combo3->currentText(), "Select preset"); // an opened design is no preset
    EXPECT_EQ(f.undoStack().count(), steps + 1);
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(shown(f) == before) << firstDifference(shown(f), before);
    EXPECT_EQ(f.Combo3->currentText(), "Star");
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(shown(f) == opened) << firstDifference(shown(f), opened);
    EXPECT_EQ(f.Combo3->currentText(), "Select preset");
}

TEST_F(DesignActionsTest, DroppedDesignOpensAnywhereOnTheWindow)
{
    auto& f = form();
    ASSERT_EQ(orvanta::window::writeDesignFile(path("star.orvanta"), star()), QString());
    writeFile(path("notes.txt"), "not a design");
    EXPECT_FALSE(drop(&f, {path("notes.txt")}));
    EXPECT_FALSE(drop(&f, {path("star.orvanta"), path("star.orvanta")}));
    EXPECT_EQ(f.design().frameCount, 100.0f);

    // On the frame-count field the drop opens the design instead of typing its name.
    EXPECT_TRUE(drop(f.Text1, {path("star.orvanta")}));
    EXPECT_EQ(f.design(), star());
    EXPECT_EQ(f.Text1->text(), "300");
    f.applyDesign(Design{{{2, 52}, {492, 52}}, {{2, 52}, {492, 52}}});
    EXPECT_TRUE(drop(&f, {path("star.orvanta")}));
    EXPECT_EQ(f.design(), star());
}

TEST_F(DesignActionsTest, EverythingIsRefusedWhileAPreviewPlaysOrAFileIsSaved)
{
    auto& f = form();
    ASSERT_EQ(orvanta::window::writeDesignFile(path("star.orvanta"), star()), QString());
    auto* menu = f.findChild<QMenu*>(QStringLiteral("previewMenu"));
    f.state().FrameCount = 20.0f;
    struct Seen {
        bool dropAccepted = true;
        bool opened = true;
        bool menuEnabled = true;
        int dialogs = -1;
    };
    for (auto* button : {f.cmdPreview, f.cmdSave}) {
        SCOPED_TRACE(button->text().toStdString());
        m_platform.savePath = path("busy.ild");
        m_platform.filePath = path("star.orvanta");
        m_platform.fileDialogs.clear();
        const Design before = f.design();
        Seen seen;
        const int first = m_platform.pumps;
        m_platform.onPump = [&](int pump) {
            if (pump != first + 5)
                return;
            QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
            QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            for (auto* a : menu->actions())
                a->trigger();
            seen.dialogs = int(m_platform.fileDialogs.size());
            seen.dropAccepted = drop(&f, {path("star.orvanta")});
            seen.opened = f.designActions().openDesign(path("star.orvanta"))
                          || f.designActions().saveDesign(path("during.orvanta"))
                          || f.designActions().savePreview(path("during.png"));
            emit menu->aboutToShow();
            seen.menuEnabled = menu->actions().at(0)->isEnabled() || menu->actions().at(1)->isEnabled()
                               || menu->actions().at(3)->isEnabled();
        };
        QTest::mouseClick(button, Qt::LeftButton);
        m_platform.onPump = nullptr;
        EXPECT_EQ(seen.dialogs, 0);
        EXPECT_FALSE(seen.dropAccepted);
        EXPECT_FALSE(seen.opened);
        EXPECT_FALSE(seen.menuEnabled);
        EXPECT_EQ(f.design(), before);
        EXPECT_FALSE(QFile::exists(path("during.orvanta")));
        EXPECT_FALSE(QFile::exists(path("during.png")));
        // Once it is over, all of it works again.
        emit menu->aboutToShow();
        EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    }
    EXPECT_TRUE(f.designActions().openDesign(path("star.orvanta")));
    EXPECT_EQ(f.design(), star());
}

// A close while a file dialog is open (a termination request) cancels the dialog: the window
// closes with its settings kept, and nothing is opened or saved.
TEST_F(DesignActionsTest, CloseDuringAFileDialogCancelsIt)
{
    ASSERT_EQ(orvanta::window::writeDesignFile(path("star.orvanta"), star()), QString());
    const std::pair<FileDialog, QString> dialogs[] = {{FileDialog::OpenDesign, path("star.orvanta")},
                                                      {FileDialog::SaveDesign, path("new.orvanta")},
                                                      {FileDialog::SavePreview, path("new.png")}};
    for (const auto& [dialog, answer] : dialogs) {
        SCOPED_TRACE(int(dialog));
        QFile::remove(path("vortel.dat"));
        FakePlatform platform;
        auto f = makeForm(platform);
        f->show();
        f->Slider1->setValue(9);
        const Design before = f->design();
        platform.filePath = answer;
        bool closedDuringDialog = true;
        platform.onFileDialog = [&] { closedDuringDialog = f->close(); };
        auto& actions = f->designActions();
        dialog == FileDialog::OpenDesign   ? actions.openDesignDialog()
        : dialog == FileDialog::SaveDesign ? actions.saveDesignDialog()
                                           : actions.savePreviewDialog();
        EXPECT_FALSE(closedDuringDialog);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->design(), before);
        EXPECT_FALSE(QFile::exists(path("new.orvanta")));
        EXPECT_FALSE(QFile::exists(path("new.png")));
        EXPECT_EQ(readFile(path("vortel.dat")), QByteArray("\x09\x00\x00\x00", 4));
        EXPECT_TRUE(platform.fileFailures.isEmpty());
    }
}

TEST_F(DesignActionsTest, PreviewSavesAsTheImageShown)
{
    auto& f = form();
    f.applyDesign(star());
    EXPECT_TRUE(f.designActions().savePreview(path("star.png")));
    QImage png(path("star.png"), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(261, 261));
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), f.picPreview->image().convertToFormat(QImage::Format_RGB32));

    // A failed save tells why and leaves the older file as it was.
    writeFile(path("older.png"), "older");
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool unwritable = !QFile(path("probe")).open(QIODevice::WriteOnly); // false as root
    for (const QString& target : {path("older.png"), path("no/such/folder.png")}) {
        if (!unwritable && target == path("older.png"))
            continue;
        m_platform.fileFailures.clear();
        EXPECT_FALSE(f.designActions().savePreview(target));
        ASSERT_EQ(m_platform.fileFailures.size(), 1);
        EXPECT_TRUE(m_platform.fileFailures[0].startsWith(QStringLiteral("Could not save the picture \"%1\": ").arg(target)))
            << m_platform.fileFailures[0].toStdString();
    }
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(path("older.png")), "older");
}

// A seeded random walk of design changes through the real controls; after each, the design is
// saved, opened in a fresh window, and the two windows must show the same and save the same
// 10-frame ILDA file.
TEST_F(DesignActionsTest, SavedDesignReopensExactly)
{
    auto& a = form();
    std::mt19937 random(20261222);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Both windows bring their preview to the frame of the envelopes' left end, as an opened
    // design shows it, and their frame count to 10 and back.
    auto frames = [](VortelForm& f, const QString& target) {
        while (f.Text1->text() != QStringLiteral("10"))
            f.Command1[1]->click();
        while (f.Text1->text() != target)
            f.Command1[0]->click();
    };
    std::size_t mostBreakpoints = 0;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        switch (pick(0, 9)) {
        case 0:
        case 1: press(a.picAmplitude, pick(2, 492), pick(0, 102)); break;
        case 2:
        case 3: press(a.picComplex, pick(2, 492), pick(0, 102)); break;
        case 4: (pick(0, 1) ? a.HScroll1 : a.HScroll2)->setValue(pick(-200, 500)); break;
        case 5: a.Slider1->setValue(pick(1, 30)); break;
        case 6: choose(pick(0, 1) ? a.Combo1 : a.Combo2, pick(0, 1) ? pick(0, 1) : pick(0, 6)); break;
        case 7: a.Check1->click(); break;
        case 8:
            for (int n = pick(1, 40), button = pick(0, 1); n > 0; --n)
                a.Command1[button]->click();
            break;
        case 9: choose(a.Combo3, pick(0, 5)); break;
        }
        const QString file = path("walk.orvanta");
        ASSERT_TRUE(a.designActions().saveDesign(file));
        FakePlatform platformB;
        auto b = makeForm(platformB);
        ASSERT_TRUE(b->designActions().openDesign(file));
        ASSERT_EQ(b->design(), a.design());
        mostBreakpoints = std::max({mostBreakpoints, a.design().amplitude.size(), a.design().complexity.size()});

        // The walked window shows the left end's frame as the opened one does: a press at
        // column 2 on each panel, on the breakpoint's own row, changes nothing else.
        emit a.picAmplitude->mouseDown(1, 0, 2.0f, float(a.state().AmpY[1]));
        emit a.picComplex->mouseDown(1, 0, 2.0f, float(a.state().CmpY[1]));
        const Shown shownA = shown(a);
        const Shown shownB = shown(*b);
        ASSERT_TRUE(shownA == shownB) << firstDifference(shownA, shownB);

        const QString count = a.Text1->text();
        frames(a, QStringLiteral("10"));
        frames(*b, QStringLiteral("10"));
        m_platform.savePath = path("a.ild");
        platformB.savePath = path("b.ild");
        a.cmdSave->click();
        b->cmdSave->click();
        const QByteArray ildaA = readFile(path("a.ild"));
        ASSERT_GT(ildaA.size(), 32 * 11);
        ASSERT_EQ(ildaA, readFile(path("b.ild")));
        frames(a, count);
    }
    EXPECT_TRUE(m_platform.failures.isEmpty());
    EXPECT_GE(mostBreakpoints, 6u); // the presses reached the panels
}

} // namespace
