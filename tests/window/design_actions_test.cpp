// Keeping a figure through the window: the preview's context menu, the shortcuts, dropped files,
// what is refused, the PNG of the preview, and designs that reopen exactly.

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include "tests/support/files.h"
#include "tests/window/fake_platform.h"
#include "document/design_file.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

using orvanta::engine::Design;
using orvanta::testing::Bytes;
using orvanta::testing::bytesOf;
using orvanta::testing::readFile;
using orvanta::testing::writeFile;
using orvanta::testing::FakeDesktop;
using orvanta::testing::part;
using orvanta::window::MainWindow;
using orvanta::window::SurfaceWidget;

namespace {

using FileDialog = orvanta::document::Desktop::FileDialog;

// Everything the window shows that belongs to the design or follows from it: the design, every
// control, both panels and the preview.
struct Shown {
    Design design;
    QImage preview, amplitude, complexity;
    QString amplitudeCount, complexityCount, points, frames, factor1, factor2;
    int scroll1, scroll2, slider;
    QString algorithm, color;
    bool showPoints;
    // One entry for each widget that is not hidden, in the order findChildren() meets them. Two
    // windows compare equal only if they hold the same widgets in the same order, so a widget
    // hidden in just one of them changes the length.
    std::vector<bool> enabled;

    // The defaulted comparison takes in a newly added field by itself, but shown() and
    // firstDifference() have to be extended by hand.
    bool operator==(const Shown&) const = default;
};

Shown shown(MainWindow& f)
{
    std::vector<bool> enabled;
    // The controls of the window's area; the menu bar lays itself out only once shown.
    for (QWidget* w : f.centralWidget()->findChildren<QWidget*>())
        if (!w->isHidden())
            enabled.push_back(w->isEnabled());
    auto image = [&](const char* name) { return part<SurfaceWidget>(f, name).image().copy(); };
    auto text = [&](const char* name) { return part<QLabel>(f, name).text(); };
    return {f.document().design(),
            image("preview"),
            image("amplitudePanel"),
            image("complexityPanel"),
            text("amplitudeCount"),
            text("complexityCount"),
            part<orvanta::window::ReadoutLabel>(f, "pointCount").text(),
            part<QLineEdit>(f, "frameCountField").text(),
            text("factor1Value"),
            text("factor2Value"),
            part<QScrollBar>(f, "factor1ScrollBar").value(),
            part<QScrollBar>(f, "factor2ScrollBar").value(),
            part<QSlider>(f, "pointStepSlider").value(),
            part<QComboBox>(f, "algorithmList").currentText(),
            part<QComboBox>(f, "colorList").currentText(),
            part<QCheckBox>(f, "showPointsBox").isChecked(),
            enabled};
}

// Names the first part of two windows that differs, for a failure message.
std::string firstDifference(const Shown& a, const Shown& b)
{
    // All groups are compared first, then the first unequal one in this order is named: if both
    // the preview and a label differ, the answer is "preview". A field of Shown that no group
    // covers would make a failure report "nothing".
    const std::pair<const char*, bool> parts[] = {
        {"design", a.design == b.design},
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
    // The events hold only a pointer to the data, so it has to live until the event loop below has
    // run.
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // A drop is preceded by a drag that enters the widget. When the enter event is not accepted,
    // no drop is sent and the helper reports a refusal, as a real drag would end there.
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
    std::unique_ptr<MainWindow> makeWindow(FakeDesktop& desktop)
    {
        return std::make_unique<MainWindow>(desktop, m_files, m_dir.filePath(orvanta::testing::settingsFileName()));
    }
    MainWindow& window()
    {
        if (!m_window) {
            m_window = makeWindow(m_desktop);
            m_window->show();
            m_window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        }
        return *m_window;
    }
    template <typename T>
    T& control(const char* name)
    {
        return part<T>(window(), name);
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QMenu& previewMenu() { return *window().findChild<QMenu*>(QStringLiteral("previewMenu")); }
    // A click of the left button on a panel's client pixel.
    static void press(MainWindow& f, const char* panel, int x, int y)
    {
        auto& p = part<SurfaceWidget>(f, panel);
        QTest::mouseClick(&p, Qt::LeftButton, {}, p.contentsRect().topLeft() + QPoint(x, y));
    }
    static void choose(MainWindow& f, const char* list, int index)
    {
        auto& box = part<QComboBox>(f, list);
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    // A design that differs from the start-up design in every field.
    static Design star()
    {
        Design d;
        d.amplitude = {{2, 30}, {200, 90}, {492, 52}};
        d.complexity = {{2, 101}, {120, 0}, {492, 52}};
        d.factor1Scroll = -75;
        d.factor2Scroll = 76;
        d.pointStep = 2;
        d.algorithm = orvanta::engine::Algorithm::Integer;
        d.color = orvanta::engine::ColorChoice::Mixed;
        d.showPoints = true;
        d.frameCount = 300;
        return d;
    }
    QString writeDesign(const char* name, const Design& d)
    {
        return orvanta::document::writeDesignFile(m_files, path(name), d);
    }

    QTemporaryDir m_dir;
    FakeDesktop m_desktop;
    orvanta::window::SaveFileOutputs m_files;
    // Declared last, so it is destroyed first, while the folder, the desktop and the outputs it
    // was built with still exist.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(DesignActionsTest, PreviewMenuAndShortcutsReachTheFiles)
{
    auto& f = window();
    auto* menu = &previewMenu();
    QStringList texts;
    for (auto* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, QStringList({"Open design...", "Save design as...", "-", "Save preview as PNG...", "-", "Playback", "-",
                                  "&Laser output..."}));
    EXPECT_EQ(menu->actions().at(0)->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(menu->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    // Ctrl+O and Ctrl+Shift+S ask for their files; cancelling changes nothing.
    const Design before = f.document().design();
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    menu->actions().at(3)->trigger();
    EXPECT_EQ(m_desktop.fileDialogs,
              (std::vector{FileDialog::OpenDesign, FileDialog::SaveDesign, FileDialog::SavePreview}));
    EXPECT_EQ(f.document().design(), before);
    EXPECT_TRUE(m_desktop.fileFailures.isEmpty());

    // Saved and opened through the dialogs.
    f.document().applyDesign(star());
    m_desktop.filePath = path("star.orvanta");
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(readFile(path("star.orvanta")), bytesOf(orvanta::document::designToJson(star())));
    f.document().applyDesign(before);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(f.document().design(), star());
    EXPECT_TRUE(m_desktop.fileFailures.isEmpty());

    // The right button on the preview opens the menu there; the panels keep their presses.
    bool shownAtPreview = false;
    QTimer::singleShot(0, menu, [&] {
        auto& preview = control<QWidget>("preview");
        shownAtPreview = menu->isVisible() && preview.rect().contains(preview.mapFromGlobal(menu->pos()));
        menu->close();
    });
    // Through the window system, which turns the right button into a context menu request.
    QTest::mouseClick(f.windowHandle(), Qt::RightButton, {}, control<QWidget>("preview").mapTo(&f, QPoint(100, 100)));
    QTest::qWait(50);
    EXPECT_TRUE(shownAtPreview);
    EXPECT_EQ(control<QWidget>("amplitudePanel").contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(DesignActionsTest, RefusedFileLeavesTheWindowAsItWas)
{
    auto& f = window();
    f.document().applyDesign(star());
    press(f, "amplitudePanel", 300, 20); // the preview shows a frame of its own
    const Shown before = shown(f);
    Design bad;
    bad.amplitude = {{2, 52}}; // one breakpoint is no envelope
    writeFile(path("bad.orvanta"), orvanta::document::designToJson(bad));
    writeFile(path("cut.orvanta"), orvanta::document::designToJson(Design{}).left(40));
    for (const char* name : {"bad.orvanta", "cut.orvanta", "gone.orvanta"}) {
        SCOPED_TRACE(name);
        m_desktop.fileFailures.clear();
        EXPECT_FALSE(f.openDesignFile(path(name)));
        ASSERT_EQ(m_desktop.fileFailures.size(), 1);
        EXPECT_TRUE(m_desktop.fileFailures[0].startsWith(QStringLiteral("Cannot open the design \"%1\": ").arg(path(name))))
            << m_desktop.fileFailures[0].toStdString();
        EXPECT_TRUE(shown(f) == before) << firstDifference(shown(f), before);
    }
}

TEST_F(DesignActionsTest, OpeningIsOneUndoStep)
{
    auto& f = window();
    press(f, "amplitudePanel", 300, 20);
    choose(f, "presetList", 1);
    const Shown before = shown(f);
    const int steps = f.document().undoStack().count();
    ASSERT_EQ(writeDesign("star.orvanta", star()), QString());
    writeFile(path("bad.orvanta"), "{}");
    EXPECT_FALSE(f.openDesignFile(path("bad.orvanta")));
    EXPECT_EQ(f.document().undoStack().count(), steps);

    ASSERT_TRUE(f.openDesignFile(path("star.orvanta")));
    const Shown opened = shown(f);
    auto& presets = control<QComboBox>("presetList");
    EXPECT_EQ(opened.design, star());
    EXPECT_EQ(presets.currentText(), "Select preset"); // an opened design is no preset
    EXPECT_EQ(f.document().undoStack().count(), steps + 1);
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(shown(f) == before) << firstDifference(shown(f), before);
    EXPECT_EQ(presets.currentText(), "Star");
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(shown(f) == opened) << firstDifference(shown(f), opened);
    EXPECT_EQ(presets.currentText(), "Select preset");
}

TEST_F(DesignActionsTest, DroppedDesignOpensAnywhereOnTheWindow)
{
    auto& f = window();
    ASSERT_EQ(writeDesign("star.orvanta", star()), QString());
    writeFile(path("notes.txt"), "not a design");
    EXPECT_FALSE(drop(&f, {path("notes.txt")}));
    EXPECT_FALSE(drop(&f, {path("star.orvanta"), path("star.orvanta")}));
    EXPECT_EQ(f.document().design().frameCount, 100);

    // On the frame-count field the drop opens the design instead of typing its name.
    auto& field = control<QLineEdit>("frameCountField");
    EXPECT_TRUE(drop(&field, {path("star.orvanta")}));
    EXPECT_EQ(f.document().design(), star());
    EXPECT_EQ(field.text(), "300");
    f.document().applyDesign(Design{{{2, 52}, {492, 52}}, {{2, 52}, {492, 52}}});
    EXPECT_TRUE(drop(&f, {path("star.orvanta")}));
    EXPECT_EQ(f.document().design(), star());
}

TEST_F(DesignActionsTest, EverythingIsRefusedWhileAPreviewPlaysOrAFileIsSaved)
{
    auto& f = window();
    ASSERT_EQ(writeDesign("star.orvanta", star()), QString());
    auto* menu = &previewMenu();
    for (int i = 0; i < 10; ++i)
        control<QPushButton>("moreFramesButton").click(); // long enough to be busy with
    control<QPushButton>("moreFramesButton").click();
    f.undo(); // a step to undo and one to redo
    auto& undo = *f.findChild<QAction*>(QStringLiteral("undo"));
    auto& redo = *f.findChild<QAction*>(QStringLiteral("redo"));
    for (const char* button : {"previewButton", "saveButton"}) {
        SCOPED_TRACE(button);
        m_desktop.savePath = path("busy.ild");
        m_desktop.filePath = path("star.orvanta");
        m_desktop.fileDialogs.clear();
        const Design before = f.document().design();
        QSignalSpy saved(&f, &MainWindow::saveFinished);
        QTest::mouseClick(&control<QWidget>(button), Qt::LeftButton);
        ASSERT_TRUE(f.isBusy());

        QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // Edit > Undo and Redo are off, as their keys are.
        EXPECT_FALSE(undo.isEnabled());
        EXPECT_FALSE(redo.isEnabled());
        QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier);
        for (int entry : {0, 1, 3}) // the file entries; the laser output works meanwhile
            menu->actions().at(entry)->trigger();
        EXPECT_EQ(m_desktop.fileDialogs.size(), 0u);
        EXPECT_FALSE(drop(&f, {path("star.orvanta")}));
        EXPECT_FALSE(f.openDesignFile(path("star.orvanta")));
        EXPECT_FALSE(f.saveDesignFile(path("during.orvanta")));
        EXPECT_FALSE(f.savePreviewFile(path("during.png")));
        emit menu->aboutToShow();
        EXPECT_FALSE(menu->actions().at(0)->isEnabled() || menu->actions().at(1)->isEnabled()
                     || menu->actions().at(3)->isEnabled());

        if (f.isPlaying())
            QTest::mouseClick(&control<QWidget>("previewButton"), Qt::LeftButton);
        else
            ASSERT_TRUE(saved.count() == 1 || saved.wait(30000));
        EXPECT_FALSE(f.isBusy());
        EXPECT_EQ(f.document().design(), before);
        EXPECT_FALSE(QFile::exists(path("during.orvanta")));
        EXPECT_FALSE(QFile::exists(path("during.png")));
        // Once it is over, all of it works again.
        emit menu->aboutToShow();
        EXPECT_TRUE(menu->actions().at(0)->isEnabled());
        EXPECT_TRUE(undo.isEnabled());
        EXPECT_TRUE(redo.isEnabled());
    }
    EXPECT_TRUE(f.openDesignFile(path("star.orvanta")));
    EXPECT_EQ(f.document().design(), star());
}

// A close while a file dialog is open (a termination request) cancels the dialog: the window
// closes with its settings kept, and nothing is opened or saved.
TEST_F(DesignActionsTest, CloseDuringAFileDialogCancelsIt)
{
    ASSERT_EQ(writeDesign("star.orvanta", star()), QString());
    // The preview menu's entries: open, save design, (separator), save preview.
    const std::pair<int, QString> entries[] = {{0, path("star.orvanta")}, {1, path("new.orvanta")}, {3, path("new.png")}};
    for (const auto& [entry, answer] : entries) {
        SCOPED_TRACE(entry);
        QFile::remove(path(orvanta::engine::kSettingsFileName));
        FakeDesktop desktop;
        auto f = makeWindow(desktop);
        f->show();
        part<QSlider>(*f, "pointStepSlider").setValue(9);
        const Design before = f->document().design();
        desktop.filePath = answer;
        bool closedDuringDialog = true;
        desktop.onFileDialog = [&] { closedDuringDialog = f->close(); };
        f->findChild<QMenu*>(QStringLiteral("previewMenu"))->actions().at(entry)->trigger();
        EXPECT_EQ(desktop.fileDialogs.size(), 1u);
        EXPECT_FALSE(closedDuringDialog);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->document().design(), before);
        EXPECT_FALSE(QFile::exists(path("new.orvanta")));
        EXPECT_FALSE(QFile::exists(path("new.png")));
        EXPECT_EQ(readFile(path(orvanta::engine::kSettingsFileName)), (Bytes{9, 0, 0, 0}));
        EXPECT_TRUE(desktop.fileFailures.isEmpty());
    }
}

// A close while the save dialog is open cancels it in the same way: nothing is saved.
TEST_F(DesignActionsTest, CloseDuringTheSaveDialogCancelsIt)
{
    auto& f = window();
    m_desktop.savePath = path("never.ild");
    bool closedDuringDialog = true;
    m_desktop.onSaveDialog = [&] { closedDuringDialog = f.close(); };
    QSignalSpy saved(&f, &MainWindow::saveFinished);
    QTest::mouseClick(&control<QWidget>("saveButton"), Qt::LeftButton);
    EXPECT_FALSE(closedDuringDialog);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.isSaving());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(QFile::exists(path("never.ild")));
    EXPECT_TRUE(QFile::exists(path(orvanta::engine::kSettingsFileName)));
}

TEST_F(DesignActionsTest, PreviewSavesAsTheImageShown)
{
    auto& f = window();
    f.document().applyDesign(star());
    EXPECT_TRUE(f.savePreviewFile(path("star.png")));
    QImage png(path("star.png"), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(261, 261));
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32),
              control<SurfaceWidget>("preview").image().convertToFormat(QImage::Format_RGB32));

    // A failed save tells why and leaves the older file as it was.
    writeFile(path("older.png"), "older");
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool unwritable = !QFile(path("probe")).open(QIODevice::WriteOnly); // false as root
    for (const QString& target : {path("older.png"), path("no/such/folder.png")}) {
        if (!unwritable && target == path("older.png"))
            continue;
        m_desktop.fileFailures.clear();
        EXPECT_FALSE(f.savePreviewFile(target));
        ASSERT_EQ(m_desktop.fileFailures.size(), 1);
        EXPECT_TRUE(m_desktop.fileFailures[0].startsWith(QStringLiteral("Could not save the picture \"%1\": ").arg(target)))
            << m_desktop.fileFailures[0].toStdString();
    }
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(path("older.png")), bytesOf("older"));
}

// A seeded random walk of design changes through the real controls; after each, the design is
// saved, opened in a fresh window, and the two windows must show the same and save the same
// 10-frame ILDA file.
TEST_F(DesignActionsTest, SavedDesignReopensExactly)
{
    auto& a = window();
    std::mt19937 random(20261222);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Both windows bring their frame count to 10 and back with the buttons.
    auto frames = [](MainWindow& f, const QString& target) {
        auto& field = part<QLineEdit>(f, "frameCountField");
        while (field.text() != QStringLiteral("10"))
            part<QPushButton>(f, "fewerFramesButton").click();
        while (field.text() != target)
            part<QPushButton>(f, "moreFramesButton").click();
    };
    auto saveIlda = [](MainWindow& f, FakeDesktop& desktop, const QString& target) {
        desktop.savePath = target;
        QSignalSpy saved(&f, &MainWindow::saveFinished);
        part<QPushButton>(f, "saveButton").click();
        return saved.wait(20000) && saved.at(0).at(0).toString().isEmpty();
    };
    std::size_t mostBreakpoints = 0;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        switch (pick(0, 9)) {
        case 0:
        case 1: press(a, "amplitudePanel", pick(2, 492), pick(0, 102)); break;
        case 2:
        case 3: press(a, "complexityPanel", pick(2, 492), pick(0, 102)); break;
        case 4: control<QScrollBar>(pick(0, 1) ? "factor1ScrollBar" : "factor2ScrollBar").setValue(pick(-200, 500)); break;
        case 5: control<QSlider>("pointStepSlider").setValue(pick(1, 30)); break;
        case 6:
            if (pick(0, 1))
                choose(a, "algorithmList", pick(0, 1));
            else
                choose(a, "colorList", pick(0, 6));
            break;
        case 7: control<QCheckBox>("showPointsBox").click(); break;
        case 8:
            for (int n = pick(1, 40), button = pick(0, 1); n > 0; --n)
                control<QPushButton>(button ? "fewerFramesButton" : "moreFramesButton").click();
            break;
        case 9: choose(a, "presetList", pick(0, 5)); break;
        }
        const QString file = path("walk.orvanta");
        ASSERT_TRUE(a.saveDesignFile(file));
        FakeDesktop desktopB;
        auto b = makeWindow(desktopB);
        ASSERT_TRUE(b->openDesignFile(file));
        ASSERT_EQ(b->document().design(), a.document().design());
        // The opened design shows the frame the saved one showed.
        ASSERT_EQ(b->document().frameOnShow()->x, a.document().frameOnShow()->x);
        ASSERT_EQ(b->document().frameOnShow()->lineColor, a.document().frameOnShow()->lineColor);
        ASSERT_EQ(b->document().columnOnShow(), a.document().columnOnShow());
        // The reopened window shows what the saving one shows, preview and panels included, and
        // redraws from the same last press values.
        ASSERT_EQ(b->document().state().lastPress, a.document().state().lastPress);
        const Shown savedA = shown(a);
        const Shown openedB = shown(*b);
        ASSERT_TRUE(savedA == openedB) << firstDifference(savedA, openedB);
        mostBreakpoints = std::max({mostBreakpoints, a.document().design().amplitude.size(), a.document().design().complexity.size()});

        // And both show the left end's frame alike: a press at column 2 on each panel, on the
        // breakpoint's own row, changes nothing else.
        for (MainWindow* f : {&a, b.get()}) {
            press(*f, "amplitudePanel", 2, f->document().design().amplitude.front().row);
            press(*f, "complexityPanel", 2, f->document().design().complexity.front().row);
        }
        const Shown shownA = shown(a);
        const Shown shownB = shown(*b);
        ASSERT_TRUE(shownA == shownB) << firstDifference(shownA, shownB);

        const QString count = control<QLineEdit>("frameCountField").text();
        frames(a, QStringLiteral("10"));
        frames(*b, QStringLiteral("10"));
        ASSERT_TRUE(saveIlda(a, m_desktop, path("a.ild")));
        ASSERT_TRUE(saveIlda(*b, desktopB, path("b.ild")));
        const Bytes ildaA = readFile(path("a.ild"));
        ASSERT_GT(ildaA.size(), 32 * 11);
        ASSERT_EQ(ildaA, readFile(path("b.ild")));
        frames(a, count);
    }
    EXPECT_TRUE(m_desktop.failures.isEmpty());
    EXPECT_GE(mostBreakpoints, 6u); // the presses reached the panels
}

// The preview after presses on both panels at different columns and a later redraw shows neither
// column's frame: the file keeps the last press values and the redraw, and the reopened window
// shows the same and redraws the same from then on. A design whose preview shows its column's
// frame is written as before, without those keys.
TEST_F(DesignActionsTest, RedrawFromBothPanelsReopensExactly)
{
    auto& a = window();
    press(a, "amplitudePanel", 100, 20);
    const QString single = path("single.orvanta");
    ASSERT_TRUE(a.saveDesignFile(single));
    EXPECT_EQ(readFile(single), bytesOf(orvanta::document::designToJson(a.document().design(), 100)));
    press(a, "complexityPanel", 300, 80);
    control<QScrollBar>("factor1ScrollBar").setValue(150);

    const QString file = path("redrawn.orvanta");
    ASSERT_TRUE(a.saveDesignFile(file));
    const Bytes savedBytes = readFile(file);
    const QJsonObject saved =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(savedBytes.data()), qsizetype(savedBytes.size())))
            .object();
    EXPECT_EQ(saved.value(QStringLiteral("previewColumn")).toInt(), 300);
    EXPECT_TRUE(saved.value(QStringLiteral("previewRedrawn")).toBool());
    EXPECT_TRUE(saved.value(QStringLiteral("lastPress")).isArray());
    FakeDesktop desktopB;
    auto b = makeWindow(desktopB);
    ASSERT_TRUE(b->openDesignFile(file));
    Shown shownA = shown(a);
    Shown shownB = shown(*b);
    ASSERT_TRUE(shownA == shownB) << firstDifference(shownA, shownB);

    // Every kind of redraw that follows draws alike in both windows.
    const std::function<void(MainWindow&)> redraws[] = {
        [](MainWindow& f) { part<QScrollBar>(f, "factor2ScrollBar").setValue(-60); },
        [](MainWindow& f) { part<QSlider>(f, "pointStepSlider").setValue(7); },
        [](MainWindow& f) { choose(f, "colorList", 6); },
        [](MainWindow& f) { choose(f, "algorithmList", 1); },
    };
    for (std::size_t i = 0; i < std::size(redraws); ++i) {
        SCOPED_TRACE(i);
        redraws[i](a);
        redraws[i](*b);
        shownA = shown(a);
        shownB = shown(*b);
        ASSERT_TRUE(shownA == shownB) << firstDifference(shownA, shownB);
    }

    // Saved again from the reopened window, the file is the first window's.
    const QString again = path("again.orvanta");
    ASSERT_TRUE(a.saveDesignFile(file));
    ASSERT_TRUE(b->saveDesignFile(again));
    EXPECT_EQ(readFile(again), readFile(file));
    EXPECT_TRUE(m_desktop.failures.isEmpty());
    EXPECT_TRUE(desktopB.failures.isEmpty());
}

} // namespace
