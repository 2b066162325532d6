// Playback at a laser's pace, the playback menu, the frames of the sequence looked at one by one
// with the preview's keys and wheel, and what the Frame read-out names meanwhile.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "export/frame_rule.h"
#include "export/ilda_writer.h"
#include "export/playback_schedule.h"
#include "tests/window/fake_platform.h"
#include "window/playback_menu.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

using orvanta::sequence::PlaybackPace;
using orvanta::window::MainWindow;

namespace {

// Plays the sequence in a shown window and steps through it with keys and wheel, checking that the
// frame on show is the one the sequence holds under that number. Both frames are turned into file
// records and compared byte for byte, and the document's frame number and the read-outs have to
// agree with them. Playback runs in the event loop, so these tests wait for its finished signal
// while a timer of interval 0 watches the frames go by or presses stop. Settings and saved designs
// are checked by building a second window that has to read them back.
std::vector<std::uint8_t> fileFrame(const orvanta::engine::Frame& frame)
{
    std::vector<std::uint8_t> bytes;
    orvanta::sequence::appendFrameRecords(bytes, frame);
    return bytes;
}

// Fixture whose window is on screen before a test begins, since the tests send it clicks and keys
// and rely on keyboard focus. If the window is not exposed in time, the fatal check in SetUp keeps
// the test body from running.
class PlaybackTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    QString frameNumber() { return control<orvanta::window::ReadoutLabel>("frameNumber").text(); }
    QString points() { return control<orvanta::window::ReadoutLabel>("pointCount").text(); }
    void setFrameCount(int frames)
    {
        // Goes by way of the buttons, so only counts they land on can be asked for: from 100,
        // eight clicks give 20. The count does not go below 10, so a smaller target would never
        // end this loop.
        while (window().document().design().frameCount > frames)
            control<QPushButton>("fewerFramesButton").click();
        while (window().document().design().frameCount < frames)
            control<QPushButton>("moreFramesButton").click();
    }
    std::shared_ptr<const orvanta::engine::Frame> sequenceFrame(int i)
    {
        // Samples the design as it is at the moment of the call, so an edit between two calls
        // changes the result. Frames count from 1.
        return orvanta::sequence::frameAt(orvanta::envelope::sampled(window().document().design()), i);
    }
    // The frame on show is frame i of the sequence, as the file holds it, and the read-outs say so.
    void expectSequenceFrame(int i)
    {
        // The records are what a file would hold. The line colours are compared apart from them,
        // so a difference the records do not carry still shows.
        const auto expected = sequenceFrame(i);
        EXPECT_EQ(fileFrame(*window().document().frameOnShow()), fileFrame(*expected)) << "frame " << i;
        EXPECT_EQ(window().document().frameOnShow()->lineColor, expected->lineColor) << "frame " << i;
        EXPECT_EQ(window().document().frameNumberOnShow(), i);
        EXPECT_EQ(frameNumber(), QString::number(i));
        EXPECT_EQ(points(), QString::number(expected->pointCount()));
    }
    // The name has to be one of the menu's actions, as the pointer found is dereferenced
    // unchecked.
    QAction& paceAction(const char* name) { return *window().playbackMenu()->findChild<QAction*>(QLatin1StringView(name)); }
};

TEST_F(PlaybackTest, EachFrameStaysItsScanTimeAndThePlaybackLastsTheirSum)
{
    auto& f = window();
    // A ramp of the complexity: the frames differ in their point counts.
    auto& panel = control<orvanta::window::SurfaceWidget>("complexityPanel");
    // Moves the start of the complexity envelope away from its flat row, so the frames need
    // different scan times and a playback with equal times for all would not match.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(2, 90));
    setFrameCount(20);
    // Neither pace loops, so each playback ends by itself and sends playbackFinished.
    for (const PlaybackPace pace : {PlaybackPace{30000, false}, PlaybackPace{12000, false}}) {
        SCOPED_TRACE(pace.pointsPerSecond);
        f.setPlaybackPace(pace);
        std::int64_t sum = 0;
        std::int64_t longest = 0;
        for (int i = 1; i <= 20; ++i) {
            // The expected times are added up here frame by frame, to be held against the sum the
            // playback planned.
            const std::int64_t t = orvanta::sequence::frameNanoseconds(sequenceFrame(i)->pointCount(), pace.pointsPerSecond);
            sum += t;
            longest = std::max(longest, t);
        }
        // Each frame as it goes on show: its number follows the one before.
        std::vector<int> seen;
        // A timer of interval 0 fires whenever the event loop has nothing else waiting. It could
        // still miss a frame between two looks, so it serves for the order only; that none is
        // skipped follows from framesShown() below.
        QTimer watch;
        int shown = f.document().framesShown();
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (f.document().framesShown() != shown) {
                seen.push_back(f.document().frameNumberOnShow());
                shown = f.document().framesShown();
            }
        });
        watch.start(0);
        const int before = f.document().framesShown();
        // Set up before the click, so that the signal cannot come before anyone listens.
        QSignalSpy finished(&f, &MainWindow::playbackFinished);
        QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
        // Waiting runs the event loop, which drives both the playback and the watching timer.
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(f.document().framesShown(), before + 20) << "every frame shown, none skipped";
        // Starts at the second entry, so an empty or single-entry list passes. The comparison is
        // strict: a repeated number fails as well as a step back.
        for (std::size_t k = 1; k < seen.size(); ++k)
            EXPECT_LT(seen[k - 1], seen[k]);
        EXPECT_EQ(f.playback().plannedNanoseconds(), sum);
        // A frame may stay too long on a busy machine but never too short, hence the exact lower
        // bound and the loose upper one.
        EXPECT_GE(f.playback().playedNanoseconds(), sum);
        // Within a frame's time, and a loose margin for a loaded test machine.
        EXPECT_LT(f.playback().playedNanoseconds(), sum + longest + 100'000'000);
        expectSequenceFrame(20);
    }
}

TEST_F(PlaybackTest, LoopStartsAgainAtTheFirstFrameAndStopLeavesTheFrameItStoppedOn)
{
    auto& f = window();
    setFrameCount(10);
    // A rate of 0 means as fast as possible, and true turns the loop on, so only the stop button
    // ends this playback.
    f.setPlaybackPace({0, true});
    QSignalSpy finished(&f, &MainWindow::playbackFinished);
    const int before = f.document().framesShown();
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        // The same button starts and stops. Without isPlaying() a later tick could press it again
        // and start a new playback.
        if (f.document().framesShown() - before >= 25 && f.isPlaying())
            QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
    });
    stopper.start(0);
    QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    const int played = f.document().framesShown() - before;
    EXPECT_GE(played, 25) << "past the end into the next round";
    // More than 25 frames may have passed by the time of the stop, so the frame is worked out from
    // the count: 25 gives 24 % 10 + 1 = 5, and 30 gives 10 rather than 0.
    expectSequenceFrame((played - 1) % 10 + 1);
    // Gives a tick still pending the time to show another frame, which the next check would count.
    QTest::qWait(30);
    EXPECT_EQ(f.document().framesShown() - before, played);
}

TEST_F(PlaybackTest, MenuOffersTheRatesAndLoopAndTheChoiceIsKeptForTheNextStart)
{
    QSettings(QStringLiteral("orvanta"), QStringLiteral("orvanta")).remove(QStringLiteral("playback"));
    // The stored choice is read when a window is built, so the old one is dropped and window()
    // makes a new one.
    m_window.reset();
    auto& f = window();
    EXPECT_EQ(f.playback().pace(), (PlaybackPace{30000, false})) << "30 kpps when nothing was chosen";
    QStringList texts;
    for (QAction* a : f.playbackMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, QStringList({"12 kpps", "20 kpps", "30 kpps", "As fast as possible", "-", "Loop", "-", "Laser view",
                                  "Scanner"}));
    EXPECT_TRUE(paceAction("playAt30kpps").isChecked());
    // The rates exclude each other, so this unchecks 30 kpps, while Loop is a switch of its own.
    paceAction("playAt12kpps").trigger();
    paceAction("playInLoop").trigger();
    EXPECT_EQ(f.playback().pace(), (PlaybackPace{12000, true}));
    EXPECT_FALSE(paceAction("playAt30kpps").isChecked());

    // Nothing is saved explicitly before this, so the choices must already have been stored by the
    // time the next window is built.
    m_window.reset();
    EXPECT_EQ(window().playback().pace(), (PlaybackPace{12000, true}));
    EXPECT_TRUE(paceAction("playAt12kpps").isChecked());
    EXPECT_TRUE(paceAction("playInLoop").isChecked());
    paceAction("playAsFastAsPossible").trigger();
    // A second trigger switches Loop off again; it was on from the stored choice.
    paceAction("playInLoop").trigger();
    EXPECT_EQ(window().playback().pace(), (PlaybackPace{0, false}));
    // A stored rate that the menu does not offer gives the default.
    QSettings(QStringLiteral("orvanta"), QStringLiteral("orvanta")).setValue(QStringLiteral("playback/pointsPerSecond"), 7);
    m_window.reset();
    EXPECT_EQ(window().playback().pace(), (PlaybackPace{30000, false}));
    // Puts an offered rate in the place of the 7 in the settings.
    paceAction("playAsFastAsPossible").trigger();
}

TEST_F(PlaybackTest, FocusedPreviewStepsThroughTheFramesAsTheFileHoldsThem)
{
    auto& f = window();
    auto& preview = control<orvanta::window::SurfaceWidget>("preview");
    setFrameCount(30);
    EXPECT_EQ(frameNumber(), "") << "the start-up frame is no frame of the sequence";
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(50, 50));
    // Fatal, since the keys below go to the preview and the steps follow on from one another.
    ASSERT_TRUE(preview.hasFocus());
    // Each frame follows from the one before: a page is 10 frames, so 2 goes to 12, and both ends
    // hold, so Right at 30 stays at 30 and PageUp at 1 stays at 1. The first Right starts from no
    // frame at all and gives 1.
    const struct {
        Qt::Key key;
        int frame;
    } steps[] = {{Qt::Key_Right, 1},     {Qt::Key_Right, 2},   {Qt::Key_PageDown, 12}, {Qt::Key_Left, 11},
                 {Qt::Key_End, 30},      {Qt::Key_Right, 30},  {Qt::Key_PageUp, 20},   {Qt::Key_PageDown, 30},
                 {Qt::Key_Home, 1},      {Qt::Key_Left, 1},    {Qt::Key_PageUp, 1}};
    for (const auto& step : steps) {
        QTest::keyClick(&preview, step.key);
        expectSequenceFrame(step.frame);
    }
    // The wheel: a notch down goes on, up goes back.
    auto turn = [&](int delta) {
        // The angle is in eighths of a degree, and 120 is one notch of a common wheel.
        QWheelEvent wheel(QPointF(50, 50), preview.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered before the call returns, so the frame can be checked straight after a turn.
        QApplication::sendEvent(&preview, &wheel);
    };
    turn(-120);
    expectSequenceFrame(2);
    // Half a notch moves nothing but is remembered: the second -60 completes 120 and goes from 2
    // to 3. The 240 after that is two notches back, to 1.
    turn(-60);
    expectSequenceFrame(2);
    turn(-60);
    expectSequenceFrame(3);
    turn(240);
    expectSequenceFrame(1);

    // An edit shows its own frame again and the read-out names none.
    const auto editFrame = orvanta::engine::frameOf(f.document().design(), 52.0f, 26.0f);
    // Leaves 50 and returns to it, since setting a value the bar already has would redraw nothing.
    // The design ends as it was when editFrame was computed.
    control<QScrollBar>("factor1ScrollBar").setValue(51);
    control<QScrollBar>("factor1ScrollBar").setValue(50);
    EXPECT_EQ(f.document().frameOnShow()->x, editFrame->x);
    // Number 0 stands for a frame that is none of the sequence, and the read-out is then empty.
    EXPECT_EQ(f.document().frameNumberOnShow(), 0);
    EXPECT_EQ(frameNumber(), "");
    // From an edit's frame, back starts at the last frame.
    preview.setFocus();
    // The counterpart of the first Right above: with no frame to start from, Right begins at 1 and
    // Left at the last.
    QTest::keyClick(&preview, Qt::Key_Left);
    expectSequenceFrame(30);
    // Undo shows the state's own frame.
    f.undo();
    EXPECT_EQ(frameNumber(), "");
}

TEST_F(PlaybackTest, ReadoutNamesTheLastFrameOfASaveAndTheSaveIsUnchangedByStepping)
{
    auto& f = window();
    setFrameCount(10);
    auto& preview = control<orvanta::window::SurfaceWidget>("preview");
    preview.setFocus();
    // The first save starts with frame 10 on show and the second with frame 1, so a save that
    // depended on the frame on show would give two different files.
    QTest::keyClick(&preview, Qt::Key_End);
    m_desktop.savePath = outputPath("stepped.ild");
    QSignalSpy saved(&f, &MainWindow::saveFinished);
    control<QPushButton>("saveButton").click();
    ASSERT_TRUE(saved.wait(20000));
    expectSequenceFrame(10);
    QTest::keyClick(&preview, Qt::Key_Home);
    m_desktop.savePath = outputPath("again.ild");
    control<QPushButton>("saveButton").click();
    // wait() asks for a further signal, so the one from the first save does not count here.
    ASSERT_TRUE(saved.wait(20000));
    QFile a(outputPath("stepped.ild")), b(outputPath("again.ild"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(PlaybackTest, PresetListLetsGoOfThePresetOnceItsSettingsChangeAndUndoBringsItBack)
{
    auto& f = window();
    auto& presets = control<QComboBox>("presetList");
    auto choose = [&](const char* list, int index) {
        auto& box = control<QComboBox>(list);
        box.setCurrentIndex(index);
        emit box.activated(index);
    };
    choose("presetList", 1);
    const QString name = presets.currentText();
    ASSERT_NE(name, "Select preset");
    // What the preset does not set leaves its name.
    choose("colorList", 3);
    control<QPushButton>("moreFramesButton").click();
    EXPECT_EQ(presets.currentText(), name);
    // Preset 1 sets the second factor to 1.52, which is bar position 76; 77 is a single step away,
    // and that is enough to let go of the name.
    control<QScrollBar>("factor2ScrollBar").setValue(77);
    EXPECT_EQ(presets.currentText(), "Select preset");
    // -1 is Qt's index for no entry; the text shown then is the list's prompt.
    EXPECT_EQ(presets.currentIndex(), -1);
    // Takes back the factor alone. The colour and the frame count stay changed, and the preset is
    // recognised all the same.
    f.undo();
    EXPECT_EQ(presets.currentText(), name);
    EXPECT_EQ(presets.currentIndex(), 1);
    auto& panel = control<orvanta::window::SurfaceWidget>("amplitudePanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(200, 20));
    EXPECT_EQ(presets.currentText(), "Select preset");
    f.undo();
    EXPECT_EQ(presets.currentText(), name);
}

TEST_F(PlaybackTest, OpenedDesignShowsTheFrameItWasSavedWithAndIsOneUndoStep)
{
    auto& f = window();
    auto& panel = control<orvanta::window::SurfaceWidget>("amplitudePanel");
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.contentsRect().topLeft() + QPoint(300, 20));
    setFrameCount(40);
    auto& preview = control<orvanta::window::SurfaceWidget>("preview");
    preview.setFocus();
    // The first press goes from no frame to frame 1, so seven presses end at frame 7.
    for (int k = 0; k < 7; ++k)
        QTest::keyClick(&preview, Qt::Key_Right);
    expectSequenceFrame(7);
    const QString path = outputPath("seven.orvanta");
    ASSERT_TRUE(f.saveDesignFile(path));
    // A deep copy to hold against the other window's picture, once after opening and once after
    // redo.
    const QImage saved = preview.image().copy();

    orvanta::testing::FakeDesktop desktop;
    MainWindow other(desktop, m_files, m_dir.filePath(QStringLiteral("other.dat")));
    // A copy, not a reference, because opening the file replaces the document's design.
    const orvanta::engine::Design start = other.document().design();
    ASSERT_TRUE(other.openDesignFile(path));
    auto& otherPreview = orvanta::testing::part<orvanta::window::SurfaceWidget>(other, "preview");
    EXPECT_EQ(otherPreview.image(), saved);
    // The picture is that of frame 7, yet it counts as the design's own frame, so no number is
    // named. What carries over is the column, the one that frame 7 of 40 reads.
    EXPECT_EQ(other.document().frameNumberOnShow(), 0);
    EXPECT_EQ(other.document().columnOnShow(), orvanta::sequence::frameColumn(7, 40));
    EXPECT_EQ(other.document().undoStack().count(), 1);
    other.undo();
    EXPECT_EQ(other.document().design(), start);
    EXPECT_FALSE(other.document().undoStack().canUndo()) << "the start-up design is no step of its own";
    // Redo has to bring back the picture as well as the design, so the column shown belongs to the
    // undo step too.
    other.redo();
    EXPECT_EQ(other.document().design(), f.document().design());
    EXPECT_EQ(otherPreview.image(), saved);
}

} // namespace
