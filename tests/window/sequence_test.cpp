// Playback and saving through the window: the real buttons, the controls that stay live
// meanwhile, and saves that fail or are cancelled without losing anything.

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "export/frame_rule.h"
#include "export/ilda_writer.h"
#include "tests/support/files.h"
#include "tests/support/ilda_reader.h"
#include "tests/window/fake_platform.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

using orvanta::testing::FakeDesktop;
using orvanta::testing::part;
using orvanta::testing::readIlda;
using orvanta::testing::readFile;
using orvanta::testing::writeFile;
using orvanta::window::MainWindow;

namespace {

// Directories and hidden entries count too, so a temporary file or a stray folder left behind by a
// save shows up in the result. The names are sorted so that a test can compare them with a literal
// list.
QStringList filesIn(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// Frame i of a design's sequence as the file holds it.
std::vector<std::uint8_t> frameBytes(const orvanta::engine::Design& design, int i)
{
    // The envelope-sampled design is what frames are computed from, so the expected bytes need the
    // same step first. Frames count from 1 here but from 0 in the file: frame 1 of a 10-frame
    // sequence is written as number 0 of 10. The result of frameAt is dereferenced unchecked, so i
    // must lie within the sequence.
    const auto sampled = orvanta::envelope::sampled(design);
    std::vector<std::uint8_t> bytes;
    orvanta::sequence::appendFrame(bytes, *orvanta::sequence::frameAt(sampled, i), std::uint16_t(i - 1),
                                   std::uint16_t(orvanta::sequence::sequenceLength(design)));
    return bytes;
}

// Runs `act` once, at the first turn of the event loop after the window has shown `frames`
// more frames than now.
void afterFrames(MainWindow& window, int frames, std::function<void()> act)
{
    // As a child of the window, and with the window as the connection's context, the timer cannot
    // fire after the window is gone.
    auto* timer = new QTimer(&window);
    // The target is fixed at the time of the call, so a test may arm this before it starts a
    // playback: with 3 frames shown and `frames` 40, `act` waits for the 43rd.
    const int until = window.document().framesShown() + frames;
    QObject::connect(timer, &QTimer::timeout, &window, [timer, &window, until, act = std::move(act)] {
        if (window.document().framesShown() < until)
            return;
        // Stopped before `act` runs, because `act` may open a modal box whose own event loop would
        // otherwise fire this timer again. The deletion is deferred since the timer is still
        // emitting its signal.
        timer->stop();
        timer->deleteLater();
        act();
    });
    // An interval of 0 fires on each turn of the event loop, so `act` runs from the loop and not
    // inside this call, even when `frames` is 0.
    timer->start(0);
}

// Drives one shown window through its widgets, looked up by object name, and checks the outcome
// against frames computed directly from the design.
class SequenceTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    // Enabled states in a fixed order, the preview button first. {true, false, false, false,
    // false, false} therefore means that Stop can be pressed while the other five are locked.
    std::vector<bool> locks()
    {
        std::vector<bool> r;
        for (const char* name : {"previewButton", "saveButton", "moreFramesButton", "algorithmList",
                                 "pointStepSlider", "amplitudePanel"})
            r.push_back(control<QWidget>(name).isEnabled());
        return r;
    }
    QString frameNumber() { return control<orvanta::window::ReadoutLabel>("frameNumber").text(); }
    void click(const char* name) { QTest::mouseClick(&control<QWidget>(name), Qt::LeftButton); }
    // `client` is measured from inside the panel's border, so the frame's thickness is added
    // before clicking.
    void press(const char* panel, QPoint client)
    {
        auto& p = control<orvanta::window::SurfaceWidget>(panel);
        QTest::mouseClick(&p, Qt::LeftButton, {}, p.contentsRect().topLeft() + client);
    }
    // Lowers the count to at most `frames`, then raises it to at least that. Clicking a disabled
    // button does nothing and the loop would not end, so call this before a playback or save locks
    // the buttons.
    void setFrameCount(int frames)
    {
        while (window().document().design().frameCount > frames)
            control<QPushButton>("fewerFramesButton").click();
        while (window().document().design().frameCount < frames)
            control<QPushButton>("moreFramesButton").click();
    }
    // Chooses a list item with the mouse, as a user does.
    void choose(const char* list, int index)
    {
        auto& box = control<QComboBox>(list);
        // The popup has to be open before the click, as the row's rectangle and the viewport that
        // takes the click belong to the open list.
        box.showPopup();
        auto* view = box.view();
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        if (box.view()->isVisible()) // some styles take the release only
            box.hidePopup();
    }
    // The frame on show is frame i of the design's sequence.
    void expectFrameOnShow(int i)
    {
        // Computed from the design as it is now, so the check holds only if the frame on show was
        // made after the last change to the design.
        const auto expected = orvanta::sequence::frameAt(orvanta::envelope::sampled(window().document().design()), i);
        EXPECT_EQ(window().document().frameOnShow()->x, expected->x) << "frame " << i;
        EXPECT_EQ(window().document().frameOnShow()->color, expected->color) << "frame " << i;
        EXPECT_EQ(frameNumber(), QString::number(i));
    }
};

TEST_F(SequenceTest, PlaybackRunsToTheEnd)
{
    auto& f = window();
    QSignalSpy finished(&f, &MainWindow::playbackFinished);
    // The window may have shown frames before the playback, so the test counts the difference.
    const int before = f.document().framesShown();
    click("previewButton");
    EXPECT_TRUE(f.isPlaying());
    EXPECT_EQ(control<QPushButton>("previewButton").text(), "Stop");
    EXPECT_EQ(locks(), (std::vector<bool>{true, false, false, false, false, false}));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(f.document().framesShown(), before + 100) << "one frame a tick, each of them shown";
    EXPECT_FALSE(f.isPlaying());
    EXPECT_EQ(control<QPushButton>("previewButton").text(), "Preview");
    EXPECT_EQ(locks(), std::vector<bool>(6, true));
    expectFrameOnShow(100);
    EXPECT_EQ(f.document().frameOnShow()->pointCount(), 633);
}

TEST_F(SequenceTest, StopLeavesTheFrameItStoppedOn)
{
    auto& f = window();
    press("complexityPanel", {2, 90}); // a ramp makes every frame different
    QSignalSpy finished(&f, &MainWindow::playbackFinished);
    const int before = f.document().framesShown();
    // Armed before playback starts and counted from the same point as `before`, so the second
    // click on this button, now Stop, comes once 40 frames have been shown.
    afterFrames(f, 40, [this] { click("previewButton"); });
    click("previewButton");
    ASSERT_TRUE(finished.wait(20000));
    const int stoppedAt = f.document().framesShown() - before;
    ASSERT_GE(stoppedAt, 40);
    ASSERT_LT(stoppedAt, 100);
    // Gives a tick still pending after the Stop the time to show a frame, which the next check
    // would catch.
    QTest::qWait(50);
    EXPECT_EQ(f.document().framesShown() - before, stoppedAt) << "nothing follows a Stop";
    EXPECT_EQ(control<QPushButton>("previewButton").text(), "Preview");
    EXPECT_EQ(locks(), std::vector<bool>(6, true));
    // With the ramp, a neighbouring frame would not match, so this ties the picture and the number
    // to the exact frame where playback stopped.
    expectFrameOnShow(stoppedAt);
}

TEST_F(SequenceTest, PresetAndFactorChosenDuringPlaybackTakeEffect)
{
    auto& f = window();
    QSignalSpy finished(&f, &MainWindow::playbackFinished);
    int countBefore = 0;
    // The inner wait is armed only after the preset is chosen, so the factor moves at least 10
    // frames later. The count is taken before the choice, while the start design is still on show.
    afterFrames(f, 10, [&] {
        countBefore = f.document().frameOnShow()->pointCount();
        choose("presetList", 1); // Star: step 2, a complexity ramp
        afterFrames(f, 10, [&] {
            auto& bar = control<QScrollBar>("factor1ScrollBar");
            QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(3, bar.height() / 2)); // the left arrow
        });
    });
    click("previewButton");
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(countBefore, 633) << "the start frame, before the preset";
    EXPECT_EQ(control<QComboBox>("presetList").currentIndex(), -1) << "the factor changed what the preset set";
    EXPECT_EQ(control<QComboBox>("presetList").currentText(), "Select preset");
    // The preset's step survives the factor click: the list loses its selection, but the preset's
    // other settings stay.
    EXPECT_EQ(f.document().design().pointStep, 2);
    EXPECT_LT(f.document().design().factor1Scroll, -75);
    // The frames after the changes follow them: the last one is the changed design's.
    expectFrameOnShow(100);
}

TEST_F(SequenceTest, AboutBoxHoldsThePlaybackUntilClosed)
{
    // A desktop whose About box is the real modal one.
    struct ModalAbout : FakeDesktop {
        void showAbout(const std::string& text) override
        {
            // The override replaces the fake's own handling, so it records the text itself for the
            // count checked at the end.
            abouts << QString::fromStdString(text);
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orvanta"), QString::fromStdString(text),
                            QMessageBox::Ok, QApplication::activeWindow());
            // Scheduled before exec() because exec() blocks; the callback runs in the box's own
            // event loop. By then `shownAtOpen` has been set, so the difference is the number of
            // frames shown while the box was open.
            QTimer::singleShot(100, &box, [&] {
                shownWhileOpen = shown() - shownAtOpen;
                box.accept();
            });
            shownAtOpen = shown();
            box.exec();
        }
        std::function<int()> shown;
        int shownAtOpen = 0;
        // Starts at -1 so that a callback that never ran cannot pass for the expected 0.
        int shownWhileOpen = -1;
    } desktop;
    // A window of its own is needed, since the desktop is handed over at construction. `desktop`
    // is declared first and so outlives it.
    MainWindow f(desktop, m_files, m_dir.filePath(QStringLiteral("vortel2.dat")));
    // Set after the window exists, as it reads that window's document, and before the About click,
    // as calling an empty std::function throws.
    desktop.shown = [&] { return f.document().framesShown(); };
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QSignalSpy finished(&f, &MainWindow::playbackFinished);
    afterFrames(f, 5, [&] { QTest::mouseClick(&part<QLabel>(f, "aboutLabel"), Qt::LeftButton); });
    QTest::mouseClick(&part<QPushButton>(f, "previewButton"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(desktop.abouts.size(), 1);
    EXPECT_EQ(desktop.shownWhileOpen, 0) << "the playback waited while the box was open";
    EXPECT_EQ(part<orvanta::window::ReadoutLabel>(f, "frameNumber").text(), "100") << "and went on to the end";
}

TEST_F(SequenceTest, SaveWritesFrameIOfTheDesignAndShowsTheLast)
{
    auto& f = window();
    setFrameCount(10);
    press("amplitudePanel", {300, 20});
    m_desktop.savePath = outputPath("show.ild");
    QSignalSpy finished(&f, &MainWindow::saveFinished);
    click("saveButton");
    EXPECT_TRUE(f.isSaving());
    // Unlike playback, a save locks the preview button as well.
    EXPECT_EQ(locks(), std::vector<bool>(6, false));
    ASSERT_TRUE(finished.wait(20000));
    // The signal carries the error text, and an empty string means success.
    EXPECT_EQ(finished.at(0).at(0).toString(), QString());
    EXPECT_FALSE(f.isSaving());
    EXPECT_EQ(locks(), std::vector<bool>(6, true));
    EXPECT_TRUE(m_desktop.failures.isEmpty());

    std::vector<std::uint8_t> expected;
    // The design read here is the one that was saved, because nothing edits it between the click
    // and this loop.
    for (int i = 1; i <= 10; ++i) {
        const auto frame = frameBytes(f.document().design(), i);
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    orvanta::sequence::appendEndHeader(expected);
    EXPECT_EQ(readFile(outputPath("show.ild")), expected);
    EXPECT_TRUE(readIlda(expected).errors.empty());
    expectFrameOnShow(10);
    // The target is the sole entry, so no temporary file remains beside it.
    EXPECT_EQ(filesIn(m_outDir.path()), (QStringList{"show.ild"}));
}

TEST_F(SequenceTest, PresetChosenDuringSaveShowsInTheFile)
{
    auto& f = window();
    setFrameCount(3000);
    // A copy, since choosing the preset changes the document's design while the save runs.
    const orvanta::engine::Design start = f.document().design();
    m_desktop.savePath = outputPath("preset.ild");
    QSignalSpy finished(&f, &MainWindow::saveFinished);
    click("saveButton");
    choose("presetList", 4); // Square, chosen with the mouse while the frames are written
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(m_desktop.failures.isEmpty());
    const orvanta::engine::Design square = f.document().design();
    ASSERT_EQ(square.pointStep, 10);

    // Frames 1..k-1 are the start design's, k..3000 the preset's.
    const auto bytes = readFile(outputPath("preset.ild"));
    // Byte offset of the next frame. It advances by each frame's own size, because the two
    // designs' frames may differ in length.
    std::size_t at = 0;
    bool changed = false;
    for (int i = 1; i <= 3000; ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        const auto ofStart = frameBytes(start, i);
        const auto ofSquare = frameBytes(square, i);
        auto matches = [&](const std::vector<std::uint8_t>& frame) {
            // The length is checked first so that a short file fails the match instead of being
            // read past its end.
            return at + frame.size() <= bytes.size() && std::equal(frame.begin(), frame.end(), bytes.begin() + long(at));
        };
        // Switches once and never back: after the first frame that is not the start design's, each
        // later one must be the preset's. A frame that is equal in both designs just before the
        // switch counts as the start design's.
        if (!changed && !matches(ofStart))
            changed = true;
        const auto& frame = changed ? ofSquare : ofStart;
        ASSERT_TRUE(matches(frame));
        at += frame.size();
    }
    EXPECT_TRUE(changed) << "the preset reached the file";
    // What remains after the last frame is the closing ILDA header, 32 bytes without any points.
    EXPECT_EQ(bytes.size(), at + 32);
    expectFrameOnShow(3000);
}

TEST_F(SequenceTest, CancelledDialogChangesNothing)
{
    auto& f = window();
    QSignalSpy finished(&f, &MainWindow::saveFinished);
    // An empty optional stands for a dialog closed without choosing a path.
    m_desktop.savePath.reset();
    click("saveButton");
    EXPECT_EQ(m_desktop.dialogs, 1);
    EXPECT_FALSE(f.isSaving());
    EXPECT_TRUE(m_desktop.failures.isEmpty());
    EXPECT_EQ(locks(), std::vector<bool>(6, true));
    // A cancelled dialog never starts a save, so no finish is announced.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(filesIn(m_outDir.path()), QStringList{});
}

// Each failure keeps an older file as it was, leaves no stray file, unlocks and says why.
TEST_F(SequenceTest, FailedSavesLoseNothing)
{
    auto& f = window();
    setFrameCount(10);
    const QString older = outputPath("older.ild");
    writeFile(older, "an older show");
    ASSERT_TRUE(QDir(m_outDir.path()).mkdir(QStringLiteral("folder.ild")));
    const std::vector<std::uint8_t> olderBytes = readFile(older);

    const std::pair<const char*, QString> cases[] = {
        {"directory in the way", outputPath("folder.ild")},
        {"missing folder", outputPath("gone/show.ild")},
        {"read-only file system", QStringLiteral("/proc/orvanta-show.ild")},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        m_desktop.failures.clear();
        m_desktop.savePath = path;
        QSignalSpy finished(&f, &MainWindow::saveFinished);
        click("saveButton");
        // A failure may be reported during the click itself. wait() answers only to a signal that
        // arrives later, so the count is looked at first.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(20000));
        ASSERT_EQ(m_desktop.failures.size(), 1);
        EXPECT_TRUE(m_desktop.failures[0].startsWith("Could not save \"" + path + "\": "))
            << m_desktop.failures[0].toStdString();
        // The same text goes to the user and to the signal's listeners. The spy is new for each
        // case, so entry 0 belongs to this one.
        EXPECT_EQ(finished.at(0).at(0).toString(), m_desktop.failures[0]);
        EXPECT_EQ(locks(), std::vector<bool>(6, true));
        EXPECT_EQ(readFile(older), olderBytes);
        // The list also shows that the missing folder "gone" was not created on the way.
        EXPECT_EQ(filesIn(m_outDir.path()), (QStringList{"folder.ild", "older.ild"}));
    }
}

TEST_F(SequenceTest, ClosingDuringASaveCancelsItAndCloses)
{
    auto& f = window();
    // Long enough that the save is still running when the close arrives one frame later.
    setFrameCount(32000);
    const QString older = outputPath("older.ild");
    writeFile(older, "an older show");
    const std::vector<std::uint8_t> olderBytes = readFile(older);
    // The save aims at the existing file itself, so the byte comparison below proves that
    // cancelling leaves the target untouched.
    m_desktop.savePath = older;
    QSignalSpy finished(&f, &MainWindow::saveFinished);
    click("saveButton");
    ASSERT_TRUE(f.isSaving());
    afterFrames(f, 1, [&] { f.close(); });
    // Waits for the window to vanish instead of for saveFinished, which a save cancelled by
    // closing does not emit.
    QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 20000);
    EXPECT_FALSE(f.isSaving());
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(m_desktop.failures.isEmpty());
    EXPECT_EQ(readFile(older), olderBytes);
    EXPECT_EQ(filesIn(m_outDir.path()), QStringList{"older.ild"});
}

TEST_F(SequenceTest, ClosingDuringPlaybackEndsItAndCloses)
{
    auto& f = window();
    QSignalSpy finished(&f, &MainWindow::playbackFinished);
    afterFrames(f, 7, [&] { f.close(); });
    click("previewButton");
    // Closing does announce the end of a playback, in contrast to a cancelled save.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.isPlaying());
    EXPECT_TRUE(QFileInfo::exists(settingsPath()));
}

} // namespace
