// Keeping a design as in any desktop editor: the menu bar and its keys, the title naming the
// design's file with its modified mark, the question before a modified design is closed or set
// aside, Save to the same file, where the dialogs start, the recent designs, and drops that only
// ever copy.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

#include "tests/support/files.h"
#include "tests/window/fake_platform.h"
#include "document/design_file.h"
#include "document/recent_designs.h"

namespace {

using orvanta::engine::Design;
using orvanta::testing::Bytes;
using orvanta::testing::bytesOf;
using orvanta::testing::readFile;
using orvanta::testing::FakeDesktop;
using orvanta::testing::part;
using orvanta::window::MainWindow;
using FileDialog = orvanta::document::Desktop::FileDialog;
using Answer = orvanta::document::Desktop::UnsavedChanges;
namespace RecentDesigns = orvanta::document::RecentDesigns;

// The texts of a menu's entries, "-" for a separator.
QStringList entries(const QMenu& menu)
{
    QStringList texts;
    // The texts keep their & marks, so the lists in the tests check the mnemonics too. A submenu
    // counts as one entry, under its own title.
    for (const QAction* a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// Gives the tests short names for the window's actions, menus, title and modified mark. The window
// is active before a test starts, since the shortcuts sent with keyClick() depend on it.
class KeepingWorkTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        // The recent designs are reached through free functions and not through the window, so
        // entries from an earlier test could still be listed. They go before the window is first
        // made.
        for (const QString& path : RecentDesigns::list())
            RecentDesigns::remove(path);
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    QAction& action(const char* name) { return *window().findChild<QAction*>(QLatin1StringView(name)); }
    QMenu& menu(const char* name) { return control<QMenu>(name); }
    // A change of the design through a control, as a user makes it.
    void edit() { control<QPushButton>("moreFramesButton").click(); }
    // The raw title, with its [*] placeholder in place whether the design is modified or not; the
    // mark itself is read with modified().
    QString title() { return window().windowTitle(); }
    bool modified() { return window().isWindowModified(); }
    // Writes a design file directly, past the window, so the window's own design, path and mark
    // stay as they are. writeDesignFile() answers with an empty string when it succeeds.
    QString saved(const char* name, const Design& d = Design{})
    {
        const QString path = outputPath(name);
        EXPECT_EQ(orvanta::document::writeDesignFile(m_files, path, d), QString());
        return path;
    }
    // Differs from a new design in two fields, and its 700 frames are out of reach of the few
    // edits made here, which go from 100 to 200 to 300. An opened file is thus not mistaken for an
    // edited design.
    static Design wide()
    {
        Design d;
        d.frameCount = 700;
        d.color = orvanta::engine::ColorChoice::White;
        return d;
    }
};

TEST_F(KeepingWorkTest, MenuBarHoldsTheCommandsWithTheirKeys)
{
    auto& f = window();
    QStringList titles;
    for (const QAction* a : f.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Playback", "&Help"}));
    EXPECT_EQ(entries(menu("fileMenu")),
              QStringList({"&New design", "Open design...", "Open &recent", "-", "&Save design", "Save design as...",
                           "Save &ILDA file...", "Save preview as PNG...", "-", "&Quit"}));
    EXPECT_EQ(entries(menu("editMenu")), QStringList({"&Undo", "&Redo"}));
    EXPECT_EQ(entries(menu("playbackBarMenu")),
              QStringList({"&Preview", "-", "12 kpps", "20 kpps", "30 kpps", "As fast as possible", "Loop", "-",
                           "Laser view", "Scanner", "-", "&Laser output...", "Stop laser output", "-", "Remote &control..."}));
    EXPECT_EQ(entries(menu("helpMenu")), QStringList({"&About Orvanta"}));
    // Compares addresses: the window hands out the very menu that hangs in the menu bar, not one
    // with the same entries.
    EXPECT_EQ(f.playbackBarMenu(), &menu("playbackBarMenu"));
    const std::pair<const char*, QKeySequence> keys[] = {
        {"newDesign", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"openDesign", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"saveDesign", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"saveDesignAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"about", QKeySequence(Qt::Key_F1)},
    };
    // Asks only that the key is among the shortcuts, so an action may have further keys.
    for (const auto& [name, key] : keys)
        EXPECT_TRUE(action(name).shortcuts().contains(key)) << name;

    // F1 shows the text of the "?" label; Save ILDA file... is the Save button's dialog.
    QTest::keyClick(&f, Qt::Key_F1);
    EXPECT_EQ(m_desktop.abouts, QStringList{orvanta::window::aboutText()});
    action("saveIlda").trigger();
    // Only askSavePath() adds to offeredFormats, so one entry means that this dialog opened, and
    // once. savePath is unset, so it ends as a cancel.
    EXPECT_EQ(m_desktop.offeredFormats.size(), 1u);
    // Preview plays and stops, and reads Stop meanwhile; the file entries wait for it.
    action("playAction").trigger();
    ASSERT_TRUE(f.isPlaying());
    EXPECT_EQ(action("playAction").text(), "&Stop");
    EXPECT_FALSE(action("saveDesign").isEnabled());
    EXPECT_TRUE(action("quit").isEnabled());
    action("playAction").trigger();
    EXPECT_FALSE(f.isPlaying());
    EXPECT_EQ(action("playAction").text(), "&Preview");
    EXPECT_TRUE(action("saveDesign").isEnabled());
}

TEST_F(KeepingWorkTest, TitleNamesTheFileAndMarksChangesUntilSavedOrUndone)
{
    auto& f = window();
    EXPECT_EQ(title(), "Untitled[*] \u2014 Orvanta");
    EXPECT_FALSE(modified());
    edit();
    EXPECT_TRUE(modified());
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(modified()) << "undone back to the start-up design";
    edit();

    // The fake desktop answers from this field, so it has to be set before the key that opens the
    // dialog.
    m_desktop.filePath = outputPath("fig1.orvanta");
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(title(), "fig1.orvanta[*] \u2014 Orvanta");
    EXPECT_FALSE(modified());
    // The file was saved at 200 frames, and the two edits make 300, then 400. The first undo gives
    // 300, still modified; the second gives 200, the saved state; the third gives 100, which
    // differs from the file again although it is the start-up design. The redo returns to 200 and
    // clears the mark.
    edit();
    edit();
    EXPECT_TRUE(modified());
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(modified());
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(modified()) << "back at the saved design";
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(modified()) << "before the saved design";
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(modified());

    // An opened design is the file's, unmodified; New design is Untitled again.
    ASSERT_TRUE(f.openDesignFile(saved("wide.orvanta", wide())));
    EXPECT_EQ(title(), "wide.orvanta[*] \u2014 Orvanta");
    EXPECT_FALSE(modified());
    QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(title(), "Untitled[*] \u2014 Orvanta");
    EXPECT_FALSE(modified());
    EXPECT_EQ(f.document().design(), Design{});
    // Covers both the open and the Ctrl+N above: each found an unmodified design, so neither had a
    // reason to ask.
    EXPECT_TRUE(m_desktop.unsavedQuestions.isEmpty()) << "nothing was modified when it was set aside";
}

TEST_F(KeepingWorkTest, SaveWritesToTheDesignsFileOrAsksForANameTheFirstTime)
{
    auto& f = window();
    edit();
    // No file yet: Ctrl+S asks; a cancel writes nothing and keeps the mark.
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    // filePath is still unset here, which the fake desktop turns into a cancelled dialog.
    EXPECT_EQ(m_desktop.fileDialogs, std::vector{FileDialog::SaveDesign});
    EXPECT_TRUE(modified());
    m_desktop.filePath = outputPath("fig1.orvanta");
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(outputPath("fig1.orvanta")), bytesOf(orvanta::document::designToJson(f.document().design())));

    // With a file, Ctrl+S writes to it without a dialog.
    m_desktop.fileDialogs.clear();
    // A decoy answer: if Ctrl+S opened a dialog after all, the design would go to this name and
    // the two checks below would show it.
    m_desktop.filePath = outputPath("elsewhere.orvanta");
    edit();
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_desktop.fileDialogs.empty());
    EXPECT_FALSE(QFile::exists(outputPath("elsewhere.orvanta")));
    EXPECT_EQ(readFile(outputPath("fig1.orvanta")), bytesOf(orvanta::document::designToJson(f.document().design())));
    // Two edits from 100 frames: the first went into the first save, the second into this one.
    EXPECT_EQ(f.document().design().frameCount, 300);
    EXPECT_FALSE(modified());
    EXPECT_EQ(f.document().path(), outputPath("fig1.orvanta"));

    // A save that fails keeps the mark and the file as it was.
    edit();
    // The mark has to be set before the save that fails, so the edit comes first; then the file is
    // swapped for a folder of the same name, which cannot be written as a file.
    QFile::remove(outputPath("fig1.orvanta"));
    ASSERT_TRUE(QDir().mkdir(outputPath("fig1.orvanta"))); // a folder in the file's place
    // The folder is a change made elsewhere: asked about first, then refused as it is no file.
    m_desktop.changedFileAnswer = orvanta::document::Desktop::ChangedFile::Overwrite;
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    // The question gives the file name without its folder. Overwrite lets the save go on to the
    // write, which fails and is recorded once in fileFailures.
    EXPECT_EQ(m_desktop.changedFileQuestions, QStringList{"fig1.orvanta"});
    EXPECT_EQ(m_desktop.fileFailures.size(), 1);
    EXPECT_TRUE(modified());
}

TEST_F(KeepingWorkTest, DialogsStartInTheDesignsFolderWithItsName)
{
    auto& f = window();
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    action("saveDesignAs").trigger();
    action("saveIlda").trigger();
    // Both kinds of dialog add to the one suggestions list, in the order they open, so three
    // commands leave three empty entries.
    EXPECT_EQ(m_desktop.suggestions, QStringList({"", "", ""})) << "no design file yet: the dialogs' own start";

    const QString fig1 = saved("fig1.orvanta");
    ASSERT_TRUE(f.openDesignFile(fig1));
    // Drops the three entries from above, so that the list compared below holds only the dialogs
    // opened with a file.
    m_desktop.suggestions.clear();
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    action("savePreview").trigger();
    action("saveIlda").trigger();
    const QString folder = QFileInfo(fig1).absolutePath();
    // Open starts in the folder alone and Save as at the file itself; the picture and the ILDA
    // file take the design's base name with their own extension.
    EXPECT_EQ(m_desktop.suggestions, QStringList({folder, fig1, outputPath("fig1.png"), outputPath("fig1.ild")}));
}

TEST_F(KeepingWorkTest, CloseOfAModifiedDesignAsks)
{
    // One answer to the question and what must follow from it: whether the window closes and
    // whether a design file appears.
    struct Case {
        const char* name;
        Answer answer;
        std::optional<QString> nameGiven; // what the save dialog answers
        bool closes;
        bool written;
    };
    // The last case answers Save but cancels the dialog for the name. Nothing could be saved, so
    // the close is called off just as with Cancel.
    const Case cases[] = {
        {"cancel", Answer::Cancel, std::nullopt, false, false},
        {"discard", Answer::Discard, std::nullopt, true, false},
        {"save, named", Answer::Save, QStringLiteral("kept.orvanta"), true, true},
        {"save, no name given", Answer::Save, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(outputPath("kept.orvanta"));
        // Without this, the settings written by a round that closed would still be there in the
        // next and pass for its own.
        QFile::remove(settingsPath());
        // A desktop for each round, so its records start empty. It is declared before the window,
        // which uses it, and so is destroyed after it.
        FakeDesktop desktop;
        MainWindow f(desktop, m_files, settingsPath());
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        // Makes the design modified and also leaves a value to look for in the settings file: 9,
        // stored as the four bytes 9, 0, 0, 0.
        part<QSlider>(f, "pointStepSlider").setValue(9);
        const Design before = f.document().design();
        desktop.unsavedAnswer = c.answer;
        if (c.nameGiven)
            desktop.filePath = outputPath(qPrintable(*c.nameGiven));
        QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(desktop.unsavedQuestions, QStringList{"Untitled"});
        EXPECT_EQ(f.isVisible(), !c.closes);
        EXPECT_EQ(QFile::exists(outputPath("kept.orvanta")), c.written);
        // Checks both directions: a window that closed has written the 9, and one that stayed open
        // has not.
        EXPECT_EQ(readFile(settingsPath()) == (Bytes{9, 0, 0, 0}), c.closes)
            << "the settings are written as the window closes";
        if (c.written) {
            EXPECT_EQ(readFile(outputPath("kept.orvanta")), bytesOf(orvanta::document::designToJson(before)));
        }
        if (!c.closes) {
            // A close that was called off must leave the work as it was, with its mark, so that
            // the next close asks again.
            EXPECT_EQ(f.document().design(), before) << "nothing changed";
            EXPECT_TRUE(f.isWindowModified());
        }
    }
}

TEST_F(KeepingWorkTest, UnmodifiedOrTerminatedClosesAskNothing)
{
    // Unmodified, and saved: the close button closes at once.
    for (bool saveFirst : {false, true}) {
        FakeDesktop desktop;
        MainWindow f(desktop, m_files, settingsPath());
        f.show();
        if (saveFirst) {
            part<QCheckBox>(f, "showPointsBox").click();
            ASSERT_TRUE(f.saveDesignFile(outputPath("shown.orvanta")));
        }
        // close() returns true only if the window accepted it, so a refusal shows here even
        // without a question.
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(desktop.unsavedQuestions.isEmpty());
    }
    // A termination request closes a modified design at once, also while the question is open.
    for (bool duringQuestion : {false, true}) {
        SCOPED_TRACE(duringQuestion);
        QFile::remove(settingsPath());
        FakeDesktop desktop;
        MainWindow f(desktop, m_files, settingsPath());
        f.show();
        part<QSlider>(f, "pointStepSlider").setValue(7);
        // Cancel would keep the window open if the answer counted, so the window can only end up
        // hidden if the termination request overrides it.
        desktop.unsavedAnswer = Answer::Cancel;
        if (duringQuestion) {
            // Runs inside askUnsavedChanges(), so the request arrives while f.close() is still
            // waiting for its answer. Cancel is returned to that outer close afterwards and must
            // not bring the window back.
            desktop.onUnsavedQuestion = [&] { f.closeWithoutQuestion(); };
            f.close();
            // Still one question: the request made during the first did not raise a second.
            EXPECT_EQ(desktop.unsavedQuestions.size(), 1);
        } else {
            f.closeWithoutQuestion();
            EXPECT_TRUE(desktop.unsavedQuestions.isEmpty());
        }
        EXPECT_FALSE(f.isVisible());
        // Both ways of closing write the settings, here the point step 7.
        EXPECT_EQ(readFile(settingsPath()), (Bytes{7, 0, 0, 0}));
    }
}

TEST_F(KeepingWorkTest, NewAndOpenAskBeforeSettingAModifiedDesignAside)
{
    auto& f = window();
    const QString wideFile = saved("wide.orvanta", wide());
    // Set before the cancelled attempts, so that an Open which went on regardless would find a
    // file and change the design.
    m_desktop.filePath = wideFile;
    edit();
    const Design edited = f.document().design();
    m_desktop.unsavedAnswer = Answer::Cancel;
    QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    // One question for each key. Both are answered with Cancel before any file dialog opens.
    EXPECT_EQ(m_desktop.unsavedQuestions.size(), 2);
    EXPECT_TRUE(m_desktop.fileDialogs.empty()) << "Cancel goes no further";
    EXPECT_EQ(f.document().design(), edited);
    EXPECT_TRUE(modified());

    m_desktop.unsavedAnswer = Answer::Discard;
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(f.document().design(), wide());
    EXPECT_EQ(f.document().path(), wideFile);

    // Save first, then the new design: the edits are in the file.
    edit();
    m_desktop.unsavedAnswer = Answer::Save;
    QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
    // The edit raised wide()'s 700 frames to 800, and the Save answer must have put that into the
    // design's own file before the new design replaced it.
    Design wider = wide();
    wider.frameCount = 800;
    EXPECT_EQ(readFile(wideFile), bytesOf(orvanta::document::designToJson(wider)));
    EXPECT_EQ(f.document().design(), Design{});
    // Cancelled New, cancelled Open and discarded Open each asked about the untitled design; the
    // last New names the file opened in between.
    EXPECT_EQ(m_desktop.unsavedQuestions,
              QStringList({"Untitled", "Untitled", "Untitled", "wide.orvanta"}));
}

TEST_F(KeepingWorkTest, RecentDesignsKeepTheLastTenAndDropMissingFiles)
{
    auto& f = window();
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        // Newest first, as in the list under test: after the loop paths runs from d11 down to d0.
        paths.prepend(saved(qPrintable(QStringLiteral("d%1.orvanta").arg(i))));
        ASSERT_TRUE(f.openDesignFile(paths.front()));
    }
    // Index 5 is d6. Moved to the front it gives d6, d11, d10, d9, d8, d7, d5, d4, d3, d2, and d1
    // and d0 fall outside the ten.
    ASSERT_TRUE(f.saveDesignFile(paths.at(5))); // saved again: first once more
    paths.move(5, 0);
    EXPECT_EQ(RecentDesigns::list(), paths.mid(0, 10));
    QMenu& recent = menu("recentMenu");
    // The menu takes its entries from the list on this signal. Emitting it by hand refills the
    // menu without opening a popup, and has to be repeated after each change of the list.
    emit recent.aboutToShow();
    ASSERT_EQ(recent.actions().size(), 10);
    EXPECT_EQ(recent.actions().at(0)->text(), "&1 d6.orvanta");
    EXPECT_EQ(recent.actions().at(9)->text(), "10 d2.orvanta");

    // Chosen, a design opens; a removed one is told and taken off the list.
    recent.actions().at(3)->trigger();
    EXPECT_EQ(f.document().path(), paths.at(3));
    paths.move(3, 0);
    ASSERT_TRUE(QFile::remove(paths.at(2)));
    emit recent.aboutToShow();
    // Taken before the missing file is chosen, to show that a failed open leaves the current
    // design alone.
    const Design before = f.document().design();
    recent.actions().at(2)->trigger();
    ASSERT_EQ(m_desktop.fileFailures.size(), 1);
    EXPECT_TRUE(m_desktop.fileFailures[0].contains(QFileInfo(paths.at(2)).fileName()));
    EXPECT_EQ(f.document().design(), before);
    EXPECT_FALSE(RecentDesigns::list().contains(paths.at(2)));
    emit recent.aboutToShow();
    // Nine and not ten: the list had already let go of d1 and d0, so nothing moves up to fill the
    // gap.
    EXPECT_EQ(recent.actions().size(), 9);
}

TEST_F(KeepingWorkTest, ADropIsAlwaysACopy)
{
    auto& f = window();
    const QString file = saved("dropped.orvanta", wide());
    // A source that offers a copy gets one, even while it proposes a move (Shift held); one
    // that allows only a move is refused.
    for (Qt::DropActions offered : {Qt::CopyAction | Qt::MoveAction, Qt::DropActions(Qt::MoveAction)}) {
        const bool copies = offered & Qt::CopyAction;
        SCOPED_TRACE(copies);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        // The event keeps only a pointer to data, which therefore has to outlive both events.
        QDragEnterEvent enter(QPoint(10, 10), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(&f, &enter);
        EXPECT_EQ(enter.isAccepted(), copies);
        // Sent even when the enter was refused, which Qt would not do in a real drag, so the drop
        // has to refuse a move on its own account.
        QDropEvent drop(QPointF(10, 10), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(&f, &drop);
        EXPECT_EQ(drop.isAccepted(), copies);
        if (copies) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        // Lets work that the drop may have queued run before the design is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.document().design(), copies ? wide() : Design{});
        EXPECT_TRUE(QFile::exists(file));
        // Back to a new design, so that the refused drop in the next round is not compared with
        // the design opened in this one.
        f.document().applyDesign(Design{});
    }
}

} // namespace
