// The remote control through the real window, with datagrams of the test's own: every address acts
// as its control does, one undo step each, runs of a factor or the point step merge as a drag does,
// locked controls refuse quietly during a playback, bad input changes nothing and is counted, a
// bundle applies in order; the feedback after an OSC change, a window change and an undo, at most
// 30 frames a second during a playback; the dialog and the choice it keeps.

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "document/laser_output.h"
#include "document/osc_server.h"
#include "export/frame_rule.h"
#include "export/osc_packet.h"
#include "tests/export/loopback_socket.h"
#include "tests/window/fake_platform.h"
#include "window/readout_label.h"
#include "window/remote_control_dialog.h"

namespace {

using namespace std::chrono_literals;
using orvanta::document::OscServer;
using orvanta::sequence::OscArgument;
using orvanta::sequence::OscMessage;
using orvanta::sequence::testing::LoopbackSocket;
using Bytes = std::vector<std::uint8_t>;

OscMessage message(std::string address, std::vector<OscArgument> arguments = {})
{
    return {std::move(address), std::move(arguments)};
}

Bytes datagram(const OscMessage& m)
{
    return orvanta::sequence::encodeOscMessage(m);
}

// The choice lives in QSettings, outside the window and its temporary files, so it would outlast a
// test. Removing the group's name drops all the keys under it.
void forgetRemoteControl()
{
    QSettings(QStringLiteral("orvanta"), QStringLiteral("orvanta")).remove(QStringLiteral("remoteControl"));
}

// A port nothing listens on now.
std::uint16_t freePort()
{
    // The probe is bound only to learn a port number. It goes out of scope on return, so the
    // caller can have the server bind that port itself.
    LoopbackSocket probe;
    return probe.port();
}

// Each test drives a shown window whose server listens on a loopback port. Datagrams go out
// through the plain socket m_sender, and the effects are read back from the window's controls, the
// design and the undo index.
class RemoteControlTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        // This comes before the first use of window(), because a window that finds a stored choice
        // starts listening by itself.
        forgetRemoteControl();
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        // Port 0 lets the system pick a free port, which deliver() then asks the server for.
        // listen() returns an empty string on success and otherwise a text, which the assertion
        // prints.
        ASSERT_EQ(server().listen({"127.0.0.1", 0}), QString());
        m_sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    }
    void TearDown() override
    {
        ::close(m_sender);
        forgetRemoteControl();
    }
    OscServer& server() { return window().remoteControl(); }

    // Sends the datagrams to the server and waits until it has handled every one.
    void deliver(const std::vector<Bytes>& datagrams)
    {
        // The spy is made before the first datagram leaves, so that no signal is missed. The
        // signal comes once per datagram, not per message, and also for refused input: a bundle of
        // four messages counts as one, and a malformed datagram still ends the wait.
        QSignalSpy handled(&server(), &OscServer::handled);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(server().port());
        for (const Bytes& d : datagrams)
            ASSERT_EQ(::sendto(m_sender, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                      ssize_t(d.size()));
        // The server works in this thread's event loop, so the wait has to run that loop; a plain
        // sleep would leave the datagrams unread. It gives up after 1000 rounds of 5 ms. An
        // assertion that fails here leaves only deliver(), and the calling test goes on.
        for (int waited = 0; handled.count() < int(datagrams.size()) && waited < 5000; waited += 5)
            QTest::qWait(5);
        ASSERT_EQ(handled.count(), int(datagrams.size()));
    }
    void send(const OscMessage& m) { deliver({datagram(m)}); }

    // The tests count edits by the difference of this index: an edit or a redo adds one, an undo
    // takes one away, and a merged edit leaves it as it is.
    int undoIndex() { return window().document().undoStack().index(); }
    const orvanta::engine::Design& design() { return window().document().design(); }

    // Everything that comes to the socket until it has been quiet a while.
    std::vector<OscMessage> feedback(LoopbackSocket& socket, std::chrono::milliseconds quiet = 200ms)
    {
        std::vector<OscMessage> got;
        QElapsedTimer sinceLast;
        sinceLast.start();
        while (sinceLast.elapsed() < quiet.count()) {
            // The server sends its feedback from the same event loop, so events must be processed
            // between the reads or nothing would arrive.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            while (const auto d = socket.receive(1ms)) {
                const auto packet = orvanta::sequence::parseOscPacket(*d);
                got.insert(got.end(), packet.messages.begin(), packet.messages.end());
                // Each datagram restarts the clock, so the loop ends only after a whole quiet
                // period. A sender with gaps shorter than `quiet` would keep it going; a caller
                // that polls during a playback therefore passes a short one.
                sinceLast.start();
            }
        }
        return got;
    }

    int m_sender = -1;
};

// The last value sent on an address, if any.
std::optional<OscArgument> lastOn(const std::vector<OscMessage>& messages, const char* address)
{
    // It stays empty when the address never came. An empty optional equals no value, so a
    // comparison with an expected argument then fails cleanly instead of reading something that is
    // not there.
    std::optional<OscArgument> value;
    for (const OscMessage& m : messages)
        if (m.address == address && !m.arguments.empty())
            value = m.arguments.front();
    return value;
}

TEST_F(RemoteControlTest, EveryAddressActsAsItsControlAndEachEditIsOneStep)
{
    struct Case {
        OscMessage message;
        // Called after the message has been handled. The lambdas capture by reference, so `was` is
        // the design just before the case at hand, not the one at the time the table was built.
        std::function<bool()> shown;
        int steps; // undo steps it adds; -1 for an undo
    };
    auto text = [this](const char* name) { return control<QComboBox>(name).currentText(); };
    // Amplitude and complexity have no control to read a value from here, so their cases only ask
    // whether the design differs from this copy. The undo and redo cases do the same: each must
    // change the complexity again.
    orvanta::engine::Design was; // the design before the message
    // The runs of one control merge: a factor and the point step each come twice here, with
    // another control between, so that every message is a step of its own.
    const Case cases[] = {
        {message("/orvanta/preset", {std::string("sTaR")}), [&] { return text("presetList") == "Star"; }, 1},
        {message("/orvanta/algorithm", {std::string("integer")}), [&] { return text("algorithmList") == "Integer"; }, 1},
        {message("/orvanta/color", {std::string("BLUE")}), [&] { return text("colorList") == "Blue"; }, 1},
        {message("/orvanta/showPoints", {true}), [&] { return control<QCheckBox>("showPointsBox").isChecked(); }, 1},
        {message("/orvanta/factor1", {2.5f}), [&] { return control<QScrollBar>("factor1ScrollBar").value() == 125; }, 1},
        {message("/orvanta/factor2/normalized", {0.0f}),
         [&] { return control<QScrollBar>("factor2ScrollBar").value() == -200; }, 1},
        {message("/orvanta/pointStep", {std::int32_t(7)}), [&] { return control<QSlider>("pointStepSlider").value() == 7; }, 1},
        {message("/orvanta/frames", {std::int32_t(200)}),
         [&] { return control<QLineEdit>("frameCountField").text() == "200"; }, 1},
        {message("/orvanta/factor2", {-1.0f}), [&] { return control<QScrollBar>("factor2ScrollBar").value() == -50; }, 1},
        {message("/orvanta/factor1/normalized", {1.0f}),
         [&] { return control<QScrollBar>("factor1ScrollBar").value() == 500; }, 1},
        {message("/orvanta/pointStep/normalized", {1.0f}),
         [&] { return control<QSlider>("pointStepSlider").value() == 30; }, 1},
        {message("/orvanta/amplitude", {std::int32_t(200), std::int32_t(20)}),
         [&] { return design().amplitude != was.amplitude; }, 1},
        {message("/orvanta/complexity", {std::int32_t(300), std::int32_t(80)}),
         [&] { return design().complexity != was.complexity; }, 1},
        {message("/orvanta/undo"), [&] { return design().complexity != was.complexity; }, -1},
        {message("/orvanta/redo", {1.0f}), [&] { return design().complexity != was.complexity; }, 1},
        {message("/orvanta/frame", {std::int32_t(3)}),
         [&] { return control<orvanta::window::ReadoutLabel>("frameNumber").text() == "3"; }, 0},
        {message("/orvanta/play", {1.0f}), [&] { return control<QPushButton>("previewButton").text() == "Stop"; }, 0},
        {message("/orvanta/play", {false}), [&] { return !window().isPlaying(); }, 0},
        {message("/orvanta/refresh"), [] { return true; }, 0},
    };
    // The pace is set before the loop because the play case has to find the playback still running
    // when it reads the button's text. The next case stops it.
    window().setPlaybackPace({12000, false}); // a playback that lasts while it is looked at
    // The cases build on each other and their order matters: undo takes back the complexity edit
    // just before it, and redo restores it. Factors show on the scroll bars as fifty times their
    // value, so 2.5 gives 125 and -1 gives -50; the normalized 0 and 1 are the ends, -200 and 500.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.address);
        const int before = undoIndex();
        was = design();
        send(c.message);
        EXPECT_TRUE(c.shown());
        EXPECT_EQ(undoIndex(), before + c.steps);
    }
    EXPECT_EQ(server().refusedCount(), 0) << server().firstRefusal().toStdString();

    // A button let go does nothing.
    const int before = undoIndex();
    // A controller's button may send 1 when pressed and 0 when let go. Only the press may act, or
    // one push would undo twice; the redo case above sent the 1.
    send(message("/orvanta/undo", {0.0f}));
    EXPECT_EQ(undoIndex(), before);

    // Blackout stops the laser output at once, as Escape does.
    LoopbackSocket laser;
    window().startLaserOutput({QStringLiteral("127.0.0.1"), laser.port()}, 30000);
    // Without this check the blackout below could pass on an output that had never started.
    ASSERT_TRUE(window().isLaserOutputOn());
    send(message("/orvanta/blackout"));
    EXPECT_FALSE(window().isLaserOutputOn());
    EXPECT_EQ(undoIndex(), before);
}

TEST_F(RemoteControlTest, RunsOfAFactorOrThePointStepMergeAsADragDoesPressesNever)
{
    // One factor by both of its addresses within half a second: one step.
    int before = undoIndex();
    // The three values are 25, 30 and 150 on the scroll bar. The last is halfway along the range:
    // -200 + 0.5 * 700 = 150.
    send(message("/orvanta/factor1", {0.5f}));
    send(message("/orvanta/factor1", {0.6f}));
    send(message("/orvanta/factor1/normalized", {0.5f}));
    EXPECT_EQ(undoIndex(), before + 1);
    EXPECT_EQ(design().factor1Scroll, 150);
    // After a pause, a new step; undo goes back to the end of the run before.
    QTest::qWait(OscServer::kRunPauseMs + 200);
    send(message("/orvanta/factor1", {0.8f}));
    EXPECT_EQ(undoIndex(), before + 2);
    // The first undo removes only the step made after the pause, 0.8 or 40, and lands on 150. The
    // second removes the whole merged run at once and lands on the default, not on 25 or 30.
    window().undo();
    EXPECT_EQ(design().factor1Scroll, 150);
    window().undo();
    EXPECT_EQ(design().factor1Scroll, orvanta::engine::Design{}.factor1Scroll);

    before = undoIndex();
    send(message("/orvanta/pointStep", {std::int32_t(3)}));
    // Both addresses of the point step feed the same run, just as the factor's two do.
    send(message("/orvanta/pointStep/normalized", {0.5f}));
    EXPECT_EQ(undoIndex(), before + 1);

    // Another control ends a run.
    before = undoIndex();
    send(message("/orvanta/factor1", {1.1f}));
    send(message("/orvanta/factor2", {1.5f}));
    // The third message comes well within the pause and has the same address as the first, yet it
    // starts a new step because factor2 came between them.
    send(message("/orvanta/factor1", {1.2f}));
    EXPECT_EQ(undoIndex(), before + 3);

    // A run from the window's scroll bar does not take in an OSC run's steps, nor the other way.
    before = undoIndex();
    auto& scrollBar = control<QScrollBar>("factor1ScrollBar");
    // The last OSC message set factor1 a moment ago, so this step checks one direction, that the
    // window's edit does not join the OSC run. The message after it checks the other. Hence two
    // new steps.
    scrollBar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    send(message("/orvanta/factor1", {3.0f}));
    EXPECT_EQ(undoIndex(), before + 2);

    before = undoIndex();
    // Picking a point is a press, not a drag, so three picks in quick succession stay three steps.
    for (int row : {10, 20, 30})
        send(message("/orvanta/amplitude", {std::int32_t(100), std::int32_t(row)}));
    EXPECT_EQ(undoIndex(), before + 3);
}

TEST_F(RemoteControlTest, LockedControlsAreRefusedQuietlyDuringAPlayback)
{
    window().setPlaybackPace({12000, false});
    // Setting the frame count is itself an edit, so it comes before the design and the undo index
    // are recorded. The larger count also keeps the playback going while the messages below are
    // tried.
    send(message("/orvanta/frames", {std::int32_t(1000)}));
    send(message("/orvanta/play", {std::int32_t(1)}));
    ASSERT_TRUE(window().isPlaying());
    const orvanta::engine::Design was = design();
    const int before = undoIndex();
    // A second play message with 1 is among them: it must leave the playback running, not toggle
    // it off as a second click on the button would.
    for (const OscMessage& m :
         {message("/orvanta/pointStep", {std::int32_t(9)}), message("/orvanta/algorithm", {std::string("integer")}),
          message("/orvanta/amplitude", {std::int32_t(100), std::int32_t(10)}),
          message("/orvanta/complexity", {std::int32_t(100), std::int32_t(10)}), message("/orvanta/frames", {std::int32_t(2000)}),
          message("/orvanta/frame", {std::int32_t(5)}), message("/orvanta/undo"), message("/orvanta/redo"),
          message("/orvanta/play", {std::int32_t(1)})})
        send(m);
    EXPECT_EQ(design(), was);
    EXPECT_EQ(undoIndex(), before);
    // A control that is locked for the moment is no error of the sender, so it does not count. The
    // counter is for input that is wrong in itself, such as an unknown address or a value out of
    // range.
    EXPECT_EQ(server().refusedCount(), 0) << "refused quietly, as the window refuses";
    EXPECT_TRUE(window().isPlaying());

    // The factors and the colour stay live, as their controls do.
    send(message("/orvanta/factor2", {3.0f}));
    send(message("/orvanta/color", {std::string("green")}));
    // 3.0 * 50 = 150 on the scroll bar. Both edits go on the undo stack even while undo itself is
    // locked.
    EXPECT_EQ(design().factor2Scroll, 150);
    EXPECT_EQ(design().color, orvanta::engine::ColorChoice::Green);
    EXPECT_EQ(undoIndex(), before + 2);

    send(message("/orvanta/play", {std::int32_t(0)}));
    EXPECT_FALSE(window().isPlaying());
}

TEST_F(RemoteControlTest, DuringASaveThePreviewIsLockedAndTheFactorsStayLive)
{
    // The save has to outlast the messages sent below, hence the large frame count. The two
    // isSaving() assertions stop the test if it did not, since the checks after them would then
    // prove nothing.
    send(message("/orvanta/frames", {std::int32_t(32000)}));
    // The fake desktop answers with this path in place of a dialog, so the click returns with the
    // save under way.
    m_desktop.savePath = outputPath("long.ild");
    control<QPushButton>("saveButton").click();
    ASSERT_TRUE(window().isSaving());
    send(message("/orvanta/play", {std::int32_t(1)}));
    send(message("/orvanta/factor1", {4.0f}));
    ASSERT_TRUE(window().isSaving()) << "the save ended before the messages came";
    EXPECT_FALSE(window().isPlaying());
    EXPECT_EQ(design().factor1Scroll, 200);
    EXPECT_EQ(server().refusedCount(), 0);
    m_window.reset(); // the save is cancelled: no file
    EXPECT_FALSE(QFile::exists(outputPath("long.ild")));
}

TEST_F(RemoteControlTest, BadInputChangesNothingAndIsCounted)
{
    Bytes truncated = datagram(message("/orvanta/factor1", {2.0f}));
    // The whole message takes 28 bytes: 20 for the padded address, 4 for the type tags and 4 for
    // the float. Cutting two leaves the float incomplete.
    truncated.resize(truncated.size() - 2);
    Bytes brokenBundle = orvanta::sequence::encodeOscBundle(std::vector{message("/orvanta/factor1", {2.0f})});
    // A bundle starts with 8 bytes of name and 8 of time tag, then the element's size as a
    // big-endian 32-bit number in bytes 16 to 19. Byte 19 is its lowest, so 28 becomes 32 with
    // only 28 bytes left.
    brokenBundle[19] += 4; // the element runs past the bundle's end
    // The unknown address must stay first, because the test later looks for it in the first
    // refusal. The others are well-formed messages with a wrong type, a refused number or NaN, and
    // then datagrams that cannot be parsed.
    const std::vector<Bytes> bad{
        datagram(message("/orvanta/nothing", {std::int32_t(1)})),
        datagram(message("/orvanta/factor1", {std::string("2")})),
        datagram(message("/orvanta/pointStep", {std::int32_t(31)})),
        datagram(message("/orvanta/frames", {std::int32_t(150)})),
        datagram(message("/orvanta/frame", {std::int32_t(101)})),
        datagram(message("/orvanta/factor1", {std::numeric_limits<float>::quiet_NaN()})),
        truncated,
        brokenBundle,
        Bytes{'h', 'e', 'l', 'l', 'o'},
    };
    const orvanta::engine::Design was = design();
    const int before = undoIndex();
    QString first;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        // One datagram at a time, so that the design, the undo index and the count can be checked
        // after each: the count must read i + 1.
        deliver({bad[i]});
        EXPECT_EQ(design(), was);
        EXPECT_EQ(undoIndex(), before);
        EXPECT_EQ(server().refusedCount(), int(i) + 1);
        if (i == 0)
            first = server().firstRefusal();
        EXPECT_EQ(server().firstRefusal(), first) << "the first reason is told, once";
    }
    EXPECT_TRUE(first.contains(QStringLiteral("/orvanta/nothing"))) << first.toStdString();

    // The dialog tells the count and the first reason.
    window().findChild<QAction*>(QStringLiteral("remoteControl"))->trigger();
    const auto& refusals = control<QLabel>("oscRefusals");
    EXPECT_TRUE(refusals.text().contains(QString::number(bad.size()))) << refusals.text().toStdString();
    EXPECT_TRUE(refusals.text().contains(first)) << refusals.text().toStdString();
}

TEST_F(RemoteControlTest, ABundleAppliesInOrderAndEachMessageStandsAlone)
{
    const int before = undoIndex();
    // The preset sets the factors; the factor after it is the one in force.
    deliver({orvanta::sequence::encodeOscBundle(std::vector{
        message("/orvanta/preset", {std::string("Star")}), message("/orvanta/factor1", {2.0f}),
        message("/orvanta/pointStep", {std::int32_t(99)}), message("/orvanta/color", {std::string("yellow")})})});
    EXPECT_EQ(design().factor1Scroll, 100);
    EXPECT_EQ(design().color, orvanta::engine::ColorChoice::Yellow);
    // Three of the four messages apply, one step each. The point step of 99 is refused and counted
    // alone, and the colour after it still takes effect, so a bad message does not stop or roll
    // back its bundle.
    EXPECT_EQ(undoIndex(), before + 3);
    EXPECT_EQ(server().refusedCount(), 1);
    EXPECT_EQ(control<QComboBox>("presetList").currentIndex(), -1) << "the factor changed what the preset set";
}

TEST_F(RemoteControlTest, FeedbackFollowsOscTheWindowAndUndo)
{
    LoopbackSocket controller;
    // Setting the targets sends the full set of values without a request. Reading it here also
    // empties the socket, so that the later reads see only what their own action caused.
    server().setFeedback({{"127.0.0.1", controller.port()}});
    // Every value at once.
    auto got = feedback(controller);
    EXPECT_EQ(lastOn(got, "/orvanta/pointStep"), OscArgument(std::int32_t(design().pointStep)));
    EXPECT_EQ(lastOn(got, "/orvanta/preset"), OscArgument(std::string()));
    EXPECT_EQ(lastOn(got, "/orvanta/frameNumber"), OscArgument(std::int32_t(0)));
    EXPECT_TRUE(lastOn(got, "/orvanta/points").has_value());

    send(message("/orvanta/factor1", {2.5f}));
    got = feedback(controller);
    EXPECT_EQ(lastOn(got, "/orvanta/factor1"), OscArgument(2.5f));
    EXPECT_FALSE(lastOn(got, "/orvanta/pointStep")) << "only what changed";

    control<QCheckBox>("showPointsBox").click();
    got = feedback(controller);
    // The box is reported as the integer 1 or 0, although the address also takes a bool as input.
    EXPECT_EQ(lastOn(got, "/orvanta/showPoints"), OscArgument(std::int32_t(1)));

    window().undo();
    got = feedback(controller);
    EXPECT_EQ(lastOn(got, "/orvanta/showPoints"), OscArgument(std::int32_t(0)));

    // The preview's keys put frame 4 on show.
    send(message("/orvanta/frame", {std::int32_t(4)}));
    got = feedback(controller);
    EXPECT_EQ(lastOn(got, "/orvanta/frameNumber"), OscArgument(std::int32_t(4)));

    // Nothing has changed since the last read, so only a full resend can bring factor1 and the
    // algorithm again.
    send(message("/orvanta/refresh"));
    got = feedback(controller);
    EXPECT_EQ(lastOn(got, "/orvanta/factor1"), OscArgument(2.5f));
    EXPECT_EQ(lastOn(got, "/orvanta/algorithm"), OscArgument(std::string("float")));
    EXPECT_EQ(lastOn(got, "/orvanta/frameNumber"), OscArgument(std::int32_t(4)));

    // A host name is looked up, and the values go there once it is found.
    LoopbackSocket named;
    server().setFeedback({{"localhost", named.port()}});
    // The lookup takes time before the first value can leave, so the quiet period is longer than
    // usual; otherwise the read could end before anything came.
    got = feedback(named, 500ms);
    EXPECT_EQ(lastOn(got, "/orvanta/factor1"), OscArgument(2.5f));
    EXPECT_TRUE(feedback(controller, 50ms).empty()) << "nothing more to the address before";
}

TEST_F(RemoteControlTest, APlaybackSendsItsFramesAtMost30TimesASecond)
{
    LoopbackSocket controller;
    server().setFeedback({{"127.0.0.1", controller.port()}});
    send(message("/orvanta/frames", {std::int32_t(10000)}));
    // The result is dropped on purpose: this drains the opening values and the changed frame
    // count, so that `got` holds the playback's feedback alone.
    feedback(controller);
    window().setPlaybackPace({0, false}); // as fast as possible: far more than 30 frames a second
    QElapsedTimer played;
    played.start();
    send(message("/orvanta/play", {std::int32_t(1)}));
    std::vector<OscMessage> got;
    // The time limit keeps a playback that never ends from hanging the test. The 10 ms quiet
    // period is shorter than the gap of about 33 ms between frames at 30 a second, so each read
    // returns and isPlaying() is asked again.
    while (window().isPlaying() && played.elapsed() < 60000) {
        auto more = feedback(controller, 10ms);
        got.insert(got.end(), more.begin(), more.end());
    }
    // The playback may end with its last values not yet sent, so a full quiet period is waited out
    // once more.
    auto rest = feedback(controller);
    got.insert(got.end(), rest.begin(), rest.end());
    // The frame's values, from the first sent to the last received.
    const double seconds = double(played.elapsed()) / 1000;
    int frameNumbers = 0;
    for (const OscMessage& m : got)
        frameNumbers += m.address == "/orvanta/frameNumber";
    EXPECT_GE(frameNumbers, 2);
    // The clock started before the play message and is read after the last feedback, so it covers
    // all the counted frames. The 2 allows for the fraction cut off and for a frame at either end:
    // 1.5 s allows 45 + 2 = 47.
    EXPECT_LE(frameNumbers, int(seconds * OscServer::kFrameFeedbackPerSecond) + 2) << seconds << " s";
    // Frames may be skipped on the way, but the final one must arrive, or a controller would go on
    // showing an old number.
    EXPECT_EQ(lastOn(got, "/orvanta/frameNumber"), OscArgument(std::int32_t(10000))) << "the latest values";
}

TEST_F(RemoteControlTest, TheDialogStartsAndStopsTheServerAndItsChoiceIsKept)
{
    // SetUp already started the server, so it is closed first; otherwise the checks below could
    // not tell whether the dialog started it.
    server().close();
    window().findChild<QAction*>(QStringLiteral("remoteControl"))->trigger();
    const std::uint16_t port = freePort();
    const QString listen = QStringLiteral("127.0.0.1:%1").arg(port);
    control<QLineEdit>("oscListenField").setText(listen);
    // The listening address is good and only the feedback field is wrong. Apply must still start
    // nothing, so the choice is taken as a whole or not at all.
    control<QLineEdit>("oscFeedbackField").setText(QStringLiteral("not an endpoint"));
    control<QCheckBox>("remoteControlOnBox").setChecked(true);
    auto& apply = control<QPushButton>("remoteControlApplyButton");
    apply.click();
    EXPECT_FALSE(server().isListening()) << "a feedback address that cannot be read";
    EXPECT_TRUE(control<QLabel>("remoteControlStatus").text().startsWith(QStringLiteral("Cannot send feedback")));
    // The address only has to be readable; the test receives nothing there.
    control<QLineEdit>("oscFeedbackField").setText(QStringLiteral("127.0.0.1:9"));
    apply.click();
    ASSERT_TRUE(server().isListening());
    EXPECT_EQ(server().port(), port);

    // The next start listens again.
    m_window.reset();
    ASSERT_TRUE(window().remoteControl().isListening());
    EXPECT_EQ(window().remoteControl().port(), port);

    window().findChild<QAction*>(QStringLiteral("remoteControl"))->trigger();
    EXPECT_EQ(control<QLineEdit>("oscListenField").text(), listen);
    EXPECT_TRUE(control<QCheckBox>("remoteControlOnBox").isChecked());
    control<QCheckBox>("remoteControlOnBox").setChecked(false);
    control<QPushButton>("remoteControlApplyButton").click();
    EXPECT_FALSE(window().remoteControl().isListening());
    // Switching off has to be kept as well, so a third window is made to show that it does not
    // listen.
    m_window.reset();
    EXPECT_FALSE(window().remoteControl().isListening());
}

TEST(RemoteControlStartTest, NoServerListensBeforeTheUserAsksForOne)
{
    // This test does without the fixture, so it clears the stored choice itself; one left behind
    // would make the new window listen. The temporary directory below does not cover it, as the
    // choice is not kept there.
    forgetRemoteControl();
    orvanta::testing::FakeDesktop desktop;
    orvanta::window::SaveFileOutputs files;
    QTemporaryDir dir;
    orvanta::window::MainWindow window(desktop, files, dir.filePath(QStringLiteral("vortel.dat")));
    EXPECT_FALSE(window.remoteControl().isListening());
}

} // namespace
