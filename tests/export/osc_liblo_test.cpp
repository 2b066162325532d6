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
#include "tests/export/loopback_socket.h"

extern char** environ;

namespace orvanta::sequence {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackSocket;

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Starts a program with its arguments; its standard output goes to outFd when that is given.
pid_t start(const std::vector<std::string>& command, int outFd = -1)
{
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int run(const std::vector<std::string>& command)
{
    const pid_t pid = start(command);
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OscLiblo, MessagesFromOscsendAreReadAsSent)
{
    if (!onPath("oscsend"))
        GTEST_SKIP() << "oscsend not found: install liblo-tools (scripts/install-deps) to test against liblo";
    LoopbackSocket socket;
    const std::string port = std::to_string(socket.port());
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

// liblo's oscdump on a port of its own, its printed lines read through a pipe.
class Oscdump {
public:
    Oscdump()
    {
        // A port that was free a moment ago.
        {
            LoopbackSocket probe;
            m_port = probe.port();
        }
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_read = fds[0];
        m_pid = start({"oscdump", "-L", std::to_string(m_port)}, fds[1]);
        ::close(fds[1]);
    }
    ~Oscdump()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_read >= 0)
            ::close(m_read);
    }
    Oscdump(const Oscdump&) = delete;
    Oscdump& operator=(const Oscdump&) = delete;

    bool isRunning() const { return m_pid > 0; }
    sockaddr_in address() const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_port);
        return a;
    }

    // The next printed line without its leading time tag, or nothing within the timeout.
    std::optional<std::string> line(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto newline = m_buffer.find('\n'); newline != std::string::npos) {
                std::string text = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                const auto space = text.find(' ');
                return space == std::string::npos ? text : text.substr(space + 1);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{m_read, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = ::read(m_read, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, std::size_t(got));
        }
    }

private:
    std::uint16_t m_port = 0;
    int m_read = -1;
    pid_t m_pid = -1;
    std::string m_buffer;
};

TEST(OscLiblo, FeedbackPrintsInOscdumpAsSent)
{
    if (!onPath("oscdump"))
        GTEST_SKIP() << "oscdump not found: install liblo-tools (scripts/install-deps) to test against liblo";
    Oscdump dump;
    ASSERT_TRUE(dump.isRunning());
    LoopbackSocket socket;
    // Knock until oscdump listens.
    const std::vector<std::uint8_t> knock = encodeOscMessage({"/knock", {}});
    std::optional<std::string> first;
    for (int attempt = 0; attempt < 100 && !first; ++attempt) {
        socket.sendTo(knock, dump.address());
        first = dump.line(100ms);
    }
    ASSERT_EQ(first, "/knock ");
    while (dump.line(200ms)) {
    }

    OscValues values;
    values.preset = "Horizontal wave";
    values.algorithm = engine::Algorithm::Integer;
    values.color = engine::ColorChoice::Mixed;
    values.showPoints = true;
    values.factor1Scroll = -75;
    values.factor2Scroll = 76;
    values.pointStep = 30;
    values.frames = 32000;
    values.points = 361;
    values.frameNumber = 12;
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
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& e : expected)
            EXPECT_EQ(dump.line(5000ms), e) << "pass " << pass;
    }
}

} // namespace
} // namespace orvanta::sequence
