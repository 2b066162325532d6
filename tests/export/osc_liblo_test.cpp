// The OSC codec against a client and a server written by others: liblo's oscsend sends to a
// socket of the test's own and the codec reads what came; the feedback goes to liblo's oscdump
// and its printed lines are checked. Skipped with a message when liblo-tools is not installed.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "export/osc_commands.h"
#include "export/osc_packet.h"
#include "tests/export/liblo_tools.h"
#include "tests/export/loopback_socket.h"

namespace orvanta::sequence {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackSocket;
using testing::onPath;
using testing::Oscdump;
using testing::run;
using testing::start;

// Each case pairs oscsend's arguments with the message they must parse to and the command that
// message must translate to, so one datagram checks the parser, the encoder and the translation.
// An empty command means that the message is sound OSC but translates to nothing.
TEST(OscLiblo, MessagesFromOscsendAreReadAsSent)
{
    if (!onPath("oscsend"))
        GTEST_SKIP() << "oscsend not found: install liblo-tools (scripts/install-deps) to test against liblo";
    // The socket comes before any oscsend run, because its port goes into the command line and a
    // datagram sent to a port that nobody holds is lost.
    LoopbackSocket socket;
    const std::string port = std::to_string(socket.port());
    // A factor is given in scroll steps of 1/50, so 1.52 becomes 76. A normalized value spreads
    // over -200 to 500, the range that the expected values here and in the feedback test fit:
    // 0.125 × 700 - 200 = -112.5, taken as -112.
    const std::vector<std::tuple<std::vector<std::string>, OscMessage, std::optional<OscCommand>>> cases{
        {{"/orvanta/preset", "s", "Vertical Wave"}, {"/orvanta/preset", {std::string("Vertical Wave")}}, OscPreset{2}},
        {{"/orvanta/factor1", "f", "1.52"}, {"/orvanta/factor1", {1.52f}}, OscFactor{DivisionFactor::First, 76}},
        {{"/orvanta/factor2/normalized", "d", "0.125"},
         {"/orvanta/factor2/normalized", {0.125}},
         OscFactor{DivisionFactor::Second, -112}},
        {{"/orvanta/pointStep", "h", "30"}, {"/orvanta/pointStep", {std::int64_t(30)}}, OscPointStep{30}},
        {{"/orvanta/showPoints", "T"}, {"/orvanta/showPoints", {true}}, OscShowPoints{true}},
        {{"/orvanta/complexity", "ii", "250", "101"},
         {"/orvanta/complexity", {std::int32_t(250), std::int32_t(101)}},
         OscPanelPress{envelope::Envelope::Complexity, 250, 101}},
        {{"/orvanta/undo", ""}, {"/orvanta/undo", {}}, OscUndo{}},
        {{"/orvanta/redo", "N"}, {"/orvanta/redo", {OscNil{}}}, std::nullopt}, // refused: nil is no number
        {{"/orvanta/blackout", "I"}, {"/orvanta/blackout", {OscImpulse{}}}, OscBlackout{}},
        {{"/orvanta/play", "F"}, {"/orvanta/play", {false}}, OscPlay{false}},
        {{"/x", "sif", "", "-7", "-0.5"}, {"/x", {std::string(""), std::int32_t(-7), -0.5f}}, std::nullopt},
    };
    for (const auto& [arguments, expected, command] : cases) {
        std::vector<std::string> line{"oscsend", "127.0.0.1", port};
        line.insert(line.end(), arguments.begin(), arguments.end());
        // These are assertions because each case reads one datagram from the shared socket: going
        // on after a failed send or receive could pair a late datagram with the next case.
        ASSERT_EQ(run(line), 0) << expected.address;
        const auto datagram = socket.receive(5000ms);
        ASSERT_TRUE(datagram) << expected.address;
        const OscPacket packet = parseOscPacket(*datagram);
        EXPECT_EQ(packet.dropped, 0) << packet.problem;
        ASSERT_EQ(packet.messages.size(), 1u) << expected.address;
        EXPECT_EQ(packet.messages[0], expected);
        // The codec writes what liblo writes.
        EXPECT_EQ(encodeOscMessage(expected), *datagram) << expected.address;
        EXPECT_EQ(translateOscMessage(packet.messages[0]).command, command) << expected.address;
    }
}

// Here the codec only writes, and oscdump's printed text is the judge of addresses, type tags and
// values.
TEST(OscLiblo, FeedbackPrintsInOscdumpAsSent)
{
    if (!onPath("oscdump"))
        GTEST_SKIP() << "oscdump not found: install liblo-tools (scripts/install-deps) to test against liblo";
    Oscdump dump;
    ASSERT_TRUE(dump.isRunning());
    LoopbackSocket socket;
    // Knock until oscdump listens.
    const std::vector<std::uint8_t> knock = encodeOscMessage({"/knock", {}});
    // UDP reports nothing to a sender whose datagram finds no listener, so the knock is repeated
    // until a line comes back, at most 100 times with waits of 100 ms.
    std::optional<std::string> first;
    for (int attempt = 0; attempt < 100 && !first; ++attempt) {
        socket.sendTo(knock, dump.address());
        first = dump.line(100ms);
    }
    ASSERT_EQ(first, "/knock ");
    // Several knocks may have arrived before the first line was read. Their lines are drained
    // until 200 ms pass in silence, or they would be taken for the first feedback lines.
    while (dump.line(200ms)) {
    }

    OscValues values;
    values.preset = "Horizontal wave";
    values.algorithm = engine::Algorithm::Integer;
    values.color = engine::ColorChoice::Mixed;
    values.showPoints = true;
    // Scroll -75 prints as -75 / 50 = -1.5 and normalized as (-75 + 200) / 700 = 0.178571; 76
    // gives 1.52 and 276 / 700 = 0.394286.
    values.factor1Scroll = -75;
    values.factor2Scroll = 76;
    values.pointStep = 30;
    values.frames = 32000;
    values.points = 361;
    values.frameNumber = 12;
    // The order matters as much as the text, since lines are compared one by one: each normalized
    // value follows directly after its plain one.
    const std::vector<std::string> expected{
        "/orvanta/preset s \"Horizontal wave\"",
        "/orvanta/algorithm s \"integer\"",
        "/orvanta/color s \"mixed\"",
        "/orvanta/showPoints i 1",
        "/orvanta/factor1 f -1.500000",
        "/orvanta/factor1/normalized f 0.178571",
        "/orvanta/factor2 f 1.520000",
        "/orvanta/factor2/normalized f 0.394286",
        "/orvanta/pointStep i 30",
        "/orvanta/pointStep/normalized f 1.000000",
        "/orvanta/frames i 32000",
        "/orvanta/points i 361",
        "/orvanta/frameNumber i 12",
    };
    const std::vector<OscMessage> feedback = oscFeedback(values, std::nullopt);
    // One datagram a message, then all of them as one bundle.
    for (const OscMessage& m : feedback)
        socket.sendTo(encodeOscMessage(m), dump.address());
    socket.sendTo(encodeOscBundle(feedback), dump.address());
    // The first pass reads the lines of the single datagrams and the second those of the bundle,
    // which must unpack to the same messages in the same order.
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& e : expected)
            EXPECT_EQ(dump.line(5000ms), e) << "pass " << pass;
    }
}

} // namespace
} // namespace orvanta::sequence
