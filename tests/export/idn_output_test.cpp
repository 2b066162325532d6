#include "export/idn_output.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <resolv.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "export/projector_profile.h"
#include "export/test_pattern.h"
#include "idn_frames.h"
#include "idn_receiver.h"
#include "tests/export/loopback_socket.h"

namespace orvanta::sequence {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using testing::expectedSamples;
using testing::IdnReceiver;
using testing::LoopbackSocket;
using testing::ReceivedFrame;
using testing::Sample;

// What an output reported, in order.
class EventLog {
public:
    // The callbacks hold a pointer to this log, so it has to outlive the output they are given to.
    // They lock because the output may report while the test thread is waiting in waitForStop().
    IdnOutputEvents events()
    {
        return {[this](const IdnError& e) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    errors.push_back(e);
                },
                [this](IdnStopReason r) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    stops.push_back(r);
                    m_changed.notify_all();
                }};
    }
    // Returns at once if a stop was reported before the call, since the condition is tested before
    // waiting. Errors alone don't wake it; false means that no stop came within the timeout.
    bool waitForStop(std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return !stops.empty(); });
    }

    std::vector<IdnError> errors;
    std::vector<IdnStopReason> stops;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Reads datagrams into the receiver until `done` holds for its frames; false after 10 s.
template <typename Done>
bool receiveUntil(LoopbackSocket& server, IdnReceiver& receiver, Done done)
{
    // The condition is tested before each read, so frames already received can satisfy it. The
    // short 100 ms reads let the loop notice the deadline, or a fatal failure raised while taking
    // a datagram, even when nothing arrives.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done(receiver.frames)) {
        if (std::chrono::steady_clock::now() > deadline || ::testing::Test::HasFatalFailure())
            return false;
        if (const std::optional<Bytes> d = server.receive(100ms))
            receiver.take(*d);
    }
    return true;
}

// Reads what is left once the sender has ended.
void receiveRest(LoopbackSocket& server, IdnReceiver& receiver)
{
    // 200 ms of silence counts as the end, so this belongs after the output has stopped; a running
    // stream would keep the loop going.
    while (const std::optional<Bytes> d = server.receive(200ms))
        receiver.take(*d);
}

std::size_t countOf(const std::vector<ReceivedFrame>& frames, const std::vector<Sample>& samples)
{
    std::size_t n = 0;
    for (const ReceivedFrame& f : frames)
        n += f.samples == samples;
    return n;
}

// Two default samples: what the stream carries before it has a frame, and as its last frame before
// closing.
const std::vector<Sample> kBlank(2, Sample{});

// True once the last frame received is `samples`.
auto lastIs(const std::vector<Sample>& samples)
{
    return [&samples](const std::vector<ReceivedFrame>& frames) {
        return !frames.empty() && frames.back().samples == samples;
    };
}

bool isDark(const std::vector<Sample>& samples)
{
    return std::all_of(samples.begin(), samples.end(),
                       [](const Sample& s) { return s.red == 0 && s.green == 0 && s.blue == 0; });
}

// The frames from the first lit one on: an output starts dark, and lights at the frame boundary
// after arm(). Everything dark before it is a dark copy of the frame it stands in for.
std::vector<ReceivedFrame> fromFirstLit(const std::vector<ReceivedFrame>& frames)
{
    const auto lit =
        std::find_if(frames.begin(), frames.end(), [](const ReceivedFrame& f) { return !isDark(f.samples); });
    return {lit, frames.end()};
}

TEST(IdnOutput, StreamsTheFrameOverAndOverAndTakesTheNextOneAtAFrameBoundary)
{
    LoopbackSocket server;
    EventLog log;
    IdnOutput output(log.events());
    const auto a = testing::typicalFrame();
    const auto b = testing::frameAtStep(5);
    const std::vector<Sample> samplesA = expectedSamples(*a), samplesB = expectedSamples(*b);
    ASSERT_NE(samplesA, samplesB);

    output.setFrame(a);
    output.start("127.0.0.1", server.port(), 30000);
    EXPECT_TRUE(output.isRunning());
    output.arm();
    EXPECT_TRUE(output.isArmed());
    IdnReceiver receiver;
    ASSERT_TRUE(receiveUntil(server, receiver, [&](const auto& frames) { return countOf(frames, samplesA) >= 4; }));

    // Each pass starts when the one before has had its time, never sooner.
    std::size_t onTime = 0;
    for (std::size_t i = 1; i < receiver.frames.size(); ++i) {
        const std::uint32_t step = receiver.frames[i].timestamp - receiver.frames[i - 1].timestamp;
        EXPECT_GE(step, 21100u);
        onTime += step == 21100u;
        EXPECT_EQ(receiver.frames[i].duration, 21100u);
    }
    EXPECT_GE(onTime, 2u);

    output.setFrame(b);
    ASSERT_TRUE(receiveUntil(server, receiver, [&](const auto& frames) { return countOf(frames, samplesB) >= 3; }));
    output.stop();
    EXPECT_FALSE(output.isRunning());
    EXPECT_FALSE(output.isArmed());
    receiveRest(server, receiver);

    // Whole frames only, the old one until the new one and never after it, then nothing lit, then the close.
    bool seenB = false;
    const std::vector<ReceivedFrame> lit = fromFirstLit(receiver.frames);
    for (std::size_t i = 0; i + 1 < lit.size(); ++i) {
        const std::vector<Sample>& s = lit[i].samples;
        ASSERT_TRUE(s == samplesA || s == samplesB) << "frame " << i;
        if (seenB) {
            EXPECT_EQ(s, samplesB) << "frame " << i;
        }
        seenB = seenB || s == samplesB;
    }
    EXPECT_EQ(receiver.frames.back().samples, kBlank);
    EXPECT_TRUE(receiver.closed);
    EXPECT_FALSE(receiver.inFragment());
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(log.stops, (std::vector<IdnStopReason>{IdnStopReason::Requested}));

    output.stop(); // again: nothing more
    EXPECT_EQ(log.stops.size(), 1u);
}

// Small frames that differ from each other: frame k moves the lit point.
std::vector<std::shared_ptr<const engine::Frame>> numberedFrames(int count)
{
    std::vector<std::shared_ptr<const engine::Frame>> frames;
    for (int k = 0; k < count; ++k) {
        engine::Frame frame = testing::smallFrame();
        // x repeats after 200 frames and y then moves on by one, so the pairs stay distinct and x
        // stays within the coordinates: frame 205 has its point at (5, 11).
        frame.x[1] = float(k % 200);
        frame.y[1] = float(10 + k / 200);
        frames.push_back(std::make_shared<const engine::Frame>(std::move(frame)));
    }
    return frames;
}

// Which of the frames each received frame is, -1 for none of them.
std::vector<int> numbersOf(const std::vector<ReceivedFrame>& received,
                           const std::vector<std::shared_ptr<const engine::Frame>>& frames)
{
    std::vector<std::vector<Sample>> samples;
    for (const auto& f : frames)
        samples.push_back(expectedSamples(*f));
    std::vector<int> numbers;
    for (const ReceivedFrame& r : fromFirstLit(received)) {
        const auto found = std::find(samples.begin(), samples.end(), r.samples);
        numbers.push_back(found == samples.end() ? -1 : int(found - samples.begin()));
    }
    return numbers;
}

TEST(IdnOutput, QueuedFramesGoOutInOrderEachOnceAndTheLastStaysOn)
{
    LoopbackSocket server;
    EventLog log;
    IdnOutput output(log.events());
    // More than the queue holds, queued before the start: the oldest ones beyond the bound go.
    const int dropped = 3;
    const int count = int(kIdnMaxQueuedFrames) + dropped;
    const auto frames = numberedFrames(count + 1);
    output.setFrame(frames[0]);
    for (int k = 1; k <= count; ++k)
        output.queueFrame(frames[std::size_t(k)]);
    output.start("127.0.0.1", server.port(), 1000); // 3 ms a frame
    output.arm();
    IdnReceiver receiver;
    ASSERT_TRUE(receiveUntil(server, receiver, [&](const auto& received) {
        return fromFirstLit(received).size() >= kIdnMaxQueuedFrames + 3;
    }));
    // A frame or two may have gone by dark before the arming reached the sender.
    const int firstLit = numbersOf(receiver.frames, frames).front();
    EXPECT_GE(firstLit, dropped + 1);
    EXPECT_LE(firstLit, dropped + 3);
    std::vector<int> expected;
    for (int k = firstLit; k <= count; ++k)
        expected.push_back(k);
    expected.insert(expected.end(), 3, count);
    std::vector<int> numbers = numbersOf(receiver.frames, frames);
    numbers.resize(expected.size());
    EXPECT_EQ(numbers, expected);

    // Queued while it runs: each in turn after the frame on show, then the last one stays on.
    const std::vector<int> run = {5, 9, 2, 7, 1};
    const std::size_t before = fromFirstLit(receiver.frames).size();
    for (const int k : run)
        output.queueFrame(frames[std::size_t(k)]);
    ASSERT_TRUE(receiveUntil(server, receiver, [&](const auto& received) {
        return fromFirstLit(received).size() >= before + run.size() + 3
               && received.back().samples == expectedSamples(*frames[1]);
    }));
    numbers = numbersOf(receiver.frames, frames);
    std::size_t i = before;
    while (i < numbers.size() && numbers[i] == count)
        ++i;
    const std::vector<int> arrived(numbers.begin() + std::ptrdiff_t(i),
                                   numbers.begin() + std::ptrdiff_t(std::min(numbers.size(), i + run.size())));
    EXPECT_EQ(arrived, run) << "each queued frame once, in order";
    for (i += run.size(); i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], 1) << "frame " << i;

    // setFrame() takes the place of all that waits.
    for (int k = 10; k < 210; ++k)
        output.queueFrame(frames[std::size_t(k)]);
    output.setFrame(frames[0]);
    const std::size_t replaced = fromFirstLit(receiver.frames).size();
    ASSERT_TRUE(receiveUntil(server, receiver, [&](const auto& received) {
        return fromFirstLit(received).size() >= replaced + 5 && received.back().samples == expectedSamples(*frames[0]);
    }));
    output.stop();
    receiveRest(server, receiver);
    numbers = numbersOf(receiver.frames, frames);
    std::size_t ofTheRun = 0;
    bool seenZero = false;
    for (std::size_t i = replaced; i + 1 < numbers.size(); ++i) {
        seenZero = seenZero || numbers[i] == 0;
        if (seenZero) {
            EXPECT_EQ(numbers[i], 0) << "frame " << i;
        }
        ofTheRun += numbers[i] >= 10;
    }
    EXPECT_LT(ofTheRun, 20u) << "the queued run does not play on";
    EXPECT_TRUE(receiver.closed);
    EXPECT_TRUE(log.errors.empty());
}

TEST(IdnOutput, TheDestructorBlanksAndClosesAsStopDoes)
{
    LoopbackSocket server;
    EventLog log;
    IdnReceiver receiver;
    {
        IdnOutput output(log.events());
        // Before any frame the stream shows nothing lit; the frame comes in at a boundary.
        output.start("localhost", server.port(), 12000);
        ASSERT_TRUE(receiveUntil(server, receiver, [](const auto& frames) { return !frames.empty(); }));
        EXPECT_EQ(receiver.frames.front().samples, kBlank);
        output.setFrame(std::make_shared<const engine::Frame>(testing::smallFrame()));
        output.arm();
        const std::vector<Sample> small = expectedSamples(testing::smallFrame());
        ASSERT_TRUE(receiveUntil(server, receiver, lastIs(small)));
    }
    receiveRest(server, receiver);
    EXPECT_TRUE(receiver.closed);
    EXPECT_EQ(receiver.frames.back().samples, kBlank);
    EXPECT_EQ(log.stops, (std::vector<IdnStopReason>{IdnStopReason::Requested}));
}

TEST(IdnOutput, GoesOnPastAFrameItCannotSendAndEndsWhenTheServerGoes)
{
    LoopbackSocket server;
    EventLog log;
    IdnOutput output(log.events());
    const engine::Frame small = testing::smallFrame();
    output.setFrame(std::make_shared<const engine::Frame>(small));
    output.start("127.0.0.1", server.port(), 30000);
    output.arm();
    IdnReceiver receiver;
    ASSERT_TRUE(receiveUntil(server, receiver, [](const auto& frames) { return !fromFirstLit(frames).empty(); }));

    engine::Frame bad = small;
    bad.x[2] = 300.0f; // no ILDA coordinate
    output.setFrame(std::make_shared<const engine::Frame>(bad));
    const std::size_t before = receiver.frames.size();
    ASSERT_TRUE(receiveUntil(server, receiver, [&](const auto& frames) { return frames.size() >= before + 3; }));
    for (const ReceivedFrame& f : fromFirstLit(receiver.frames))
        EXPECT_EQ(f.samples, expectedSamples(small));
    EXPECT_TRUE(output.isRunning());

    server.close(); // the server's port closes: the next datagrams come back as ICMP port unreachable
    ASSERT_TRUE(log.waitForStop(10s));
    EXPECT_FALSE(output.isRunning());
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(log.errors[0].kind, IdnError::Kind::BadFrame) << log.errors[0].message;
    EXPECT_EQ(log.errors[1].kind, IdnError::Kind::Refused) << log.errors[1].message;
    EXPECT_EQ(log.stops, (std::vector<IdnStopReason>{IdnStopReason::ServerGone}));
}

TEST(IdnOutput, FailuresEndTheOutputWithTheirReason)
{
    struct Case {
        std::string host;
        IdnError::Kind kind;
        IdnStopReason reason;
    };
    const Case cases[] = {
        // The .invalid domain never resolves.
        {"no-such-host.invalid", IdnError::Kind::HostNotFound, IdnStopReason::HostNotFound},
        // Nothing listens: the host answers with an ICMP port unreachable.
        {"127.0.0.1", IdnError::Kind::Refused, IdnStopReason::ServerGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::uint16_t closedPort;
        {
            // Binding a socket and letting it go at the end of the block yields a port number that
            // was free a moment ago, so nothing should be listening there.
            LoopbackSocket gone;
            closedPort = gone.port();
        }
        EventLog log;
        IdnOutput output(log.events());
        output.setFrame(testing::typicalFrame());
        output.start(c.host, closedPort, 30000);
        ASSERT_TRUE(log.waitForStop(10s));
        EXPECT_FALSE(output.isRunning());
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0].kind, c.kind) << log.errors[0].message;
        // The message has to name the host, so a user can tell which address failed.
        EXPECT_NE(log.errors[0].message.find(c.host), std::string::npos) << log.errors[0].message;
        EXPECT_EQ(log.stops, (std::vector<IdnStopReason>{c.reason}));
    }

    IdnOutput output;
    // One below the lowest and one above the highest rate: start() throws and leaves the output
    // stopped. A bad channel number is refused earlier, by the constructor.
    EXPECT_THROW(output.start("127.0.0.1", kIdnPort, kIdnMinPointsPerSecond - 1), std::invalid_argument);
    EXPECT_THROW(output.start("127.0.0.1", kIdnPort, kIdnMaxPointsPerSecond + 1), std::invalid_argument);
    EXPECT_FALSE(output.isRunning());
    EXPECT_THROW(IdnOutput({}, IdnChannel{64}), std::invalid_argument);
}

std::vector<Sample> samplesOf(const LaserPoints& points)
{
    std::vector<Sample> samples;
    for (const LaserPoint& p : points)
        samples.push_back({p.x, p.y, p.red, p.green, p.blue});
    return samples;
}

std::vector<Sample> darkened(std::vector<Sample> samples)
{
    for (Sample& s : samples)
        s.red = s.green = s.blue = 0;
    return samples;
}

TEST(IdnOutput, SendsDarkUntilArmedAndDarkensAtOnceWhenDisarmed)
{
    LoopbackSocket server;
    EventLog log;
    IdnOutput output(log.events());
    const auto frame = testing::typicalFrame();
    const std::vector<Sample> lit = expectedSamples(*frame), dark = darkened(lit);
    output.setFrame(frame);
    output.arm(); // before a start: nothing, a start begins dark
    output.start("127.0.0.1", server.port(), 2000); // 316.5 ms a frame
    EXPECT_FALSE(output.isArmed());
    IdnReceiver receiver;
    ASSERT_TRUE(receiveUntil(server, receiver, [&](const auto& frames) { return countOf(frames, dark) >= 2; }));
    // Dark at the pace of the frame, along its path.
    EXPECT_EQ(receiver.frames[0].duration, 316500u);
    EXPECT_EQ(receiver.frames[1].timestamp - receiver.frames[0].timestamp, 316500u);

    output.arm();
    EXPECT_TRUE(output.isArmed());
    ASSERT_TRUE(receiveUntil(server, receiver, lastIs(lit)));
    const ReceivedFrame litPass = receiver.frames.back();
    output.disarm();
    EXPECT_FALSE(output.isArmed());
    ASSERT_TRUE(receiveUntil(server, receiver, lastIs(dark)));
    // The dark pass cuts the lit one short: it is stamped before the lit one's time is up.
    EXPECT_LT(receiver.frames.back().timestamp - litPass.timestamp, 316500u / 2);

    // Escape: dark and stopped at once, a blank frame and the close.
    output.arm();
    ASSERT_TRUE(receiveUntil(server, receiver, lastIs(lit)));
    output.emergencyStop();
    EXPECT_FALSE(output.isRunning());
    EXPECT_FALSE(output.isArmed());
    receiveRest(server, receiver);
    EXPECT_EQ(receiver.frames.back().samples, kBlank);
    EXPECT_TRUE(receiver.closed);
    EXPECT_TRUE(log.errors.empty());

    // Started again, dark again.
    IdnReceiver again;
    output.start("127.0.0.1", server.port(), 2000);
    ASSERT_TRUE(receiveUntil(server, again, [](const auto& frames) { return !frames.empty(); }));
    EXPECT_EQ(again.frames.front().samples, dark);
}

TEST(IdnOutput, TheProfileAndTheTestPatternReachTheLaserAtTheNextFrame)
{
    LoopbackSocket server;
    EventLog log;
    IdnOutput output(log.events());
    const auto frame = testing::typicalFrame();
    output.setFrame(frame);
    output.start("127.0.0.1", server.port(), 30000);
    output.arm();
    IdnReceiver receiver;
    const std::vector<Sample> plain = expectedSamples(*frame);
    ASSERT_TRUE(receiveUntil(server, receiver, lastIs(plain)));

    ProjectorProfile profile;
    profile.flip = {true, false};
    profile.size = {0.5, 0.75};
    profile.rotation = 15;
    profile.corners[2] = {0.75, 0.875};
    profile.horizon = -0.25;
    profile.brightness = {0.5, 1, 1};
    profile.colorShift = 3;
    output.setProfile(profile);
    EXPECT_EQ(output.profile(), profile);
    const std::vector<Sample> fitted = samplesOf(projectPoints(laserPointsOf(*frame), profile));
    ASSERT_NE(fitted, plain);
    std::size_t before = receiver.frames.size();
    ASSERT_TRUE(receiveUntil(server, receiver, lastIs(fitted)));
    // At most the pass on its way when the profile came goes out as before.
    EXPECT_LE(receiver.frames.size() - before, 2u);

    ProjectorProfile bad = profile;
    bad.colorShift = -1;
    EXPECT_THROW(output.setProfile(bad), std::invalid_argument);
    EXPECT_EQ(output.profile(), profile);

    output.setContent(LaserContent::TestPattern);
    EXPECT_EQ(output.content(), LaserContent::TestPattern);
    const std::vector<Sample> pattern = samplesOf(projectPoints(testPatternPoints(), profile));
    before = receiver.frames.size();
    ASSERT_TRUE(receiveUntil(server, receiver, lastIs(pattern)));
    EXPECT_LE(receiver.frames.size() - before, 2u);
    output.setContent(LaserContent::Frames);
    ASSERT_TRUE(receiveUntil(server, receiver, lastIs(fitted)));
    output.stop();
    EXPECT_TRUE(log.errors.empty());
}

// A name server that never answers: a UDP socket of the test's own on the loopback, and a
// resolver that asks it through the system's resolver library, as getaddrinfo would, with the
// system's timeouts of 5 s for each of two tries. `finished` is set when the lookup gives up.
// Other names than laser.example go to the system's resolver.
HostResolver askingSilentServer(std::uint16_t dnsPort, std::shared_ptr<std::atomic<bool>> finished)
{
    return [dnsPort, finished](const std::string& host, std::uint16_t port, int socketType) {
        if (host != "laser.example")
            return resolveHost(host, port, socketType);
        struct __res_state state {};
        HostAddresses found;
        if (::res_ninit(&state) == 0) {
            state.nscount = 1;
            state.nsaddr_list[0].sin_family = AF_INET;
            state.nsaddr_list[0].sin_port = htons(dnsPort);
            state.nsaddr_list[0].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            state.retrans = 5;
            state.retry = 2;
            unsigned char answer[512];
            ::res_nquery(&state, host.c_str(), ns_c_in, ns_t_a, answer, sizeof answer);
            ::res_nclose(&state);
        }
        found.error = "no answer";
        *finished = true;
        return found;
    };
}

TEST(IdnOutput, StopsAtOnceWhileTheHostLookupHangs)
{
    LoopbackSocket nameServer;
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "stop");
        auto finished = std::make_shared<std::atomic<bool>>(false);
        EventLog log;
        auto output = std::make_unique<IdnOutput>(log.events(), IdnChannel{}, IdnServiceConfig{},
                                                  askingSilentServer(nameServer.port(), finished));
        output->setFrame(testing::typicalFrame());
        output->start("laser.example", kIdnPort, 30000);
        output->arm();
        // The question has reached the name server, which keeps quiet.
        ASSERT_TRUE(nameServer.receive(5000ms));
        const auto before = std::chrono::steady_clock::now();
        if (byDestructor) {
            output.reset();
        } else {
            output->stop();
            EXPECT_FALSE(output->isRunning());
            EXPECT_FALSE(output->isArmed());
        }
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_LT(took, 500ms);
        EXPECT_FALSE(*finished) << "the lookup still hangs";
        EXPECT_EQ(log.stops, (std::vector<IdnStopReason>{IdnStopReason::Requested}));
        EXPECT_TRUE(log.errors.empty());
        // A start goes on past the lookup it leaves behind.
        if (output) {
            LoopbackSocket server;
            output->start("127.0.0.1", server.port(), 30000);
            ASSERT_TRUE(server.receive(5000ms));
            output->stop();
        }
        while (nameServer.receive(0ms)) {
        }
    }
}

// The same with the system's own lookup (getaddrinfo), in a mount namespace of its own whose
// /etc/resolv.conf names a name server that never answers: a UDP socket of this test's own on
// port 53 of a loopback address. The test runs itself again in that namespace (as root, through
// unshare), and the run there is the one that stops the output.
constexpr char kInPrivateResolver[] = "ORVANTA_TEST_IN_PRIVATE_RESOLVER";

TEST(IdnOutput, StopsAtOnceWhileTheSystemsHostLookupHangs)
{
    if (std::getenv(kInPrivateResolver)) {
        EventLog log;
        auto output = std::make_unique<IdnOutput>(log.events());
        output->setFrame(testing::typicalFrame());
        output->start("laser.orvanta-test.example", kIdnPort, 30000);
        std::this_thread::sleep_for(300ms); // the question goes out
        auto before = std::chrono::steady_clock::now();
        output->stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
        EXPECT_FALSE(output->isRunning());
        output->start("other.orvanta-test.example", kIdnPort, 30000);
        std::this_thread::sleep_for(300ms);
        before = std::chrono::steady_clock::now();
        output.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
        EXPECT_EQ(log.stops, (std::vector<IdnStopReason>(2, IdnStopReason::Requested)));
        EXPECT_TRUE(log.errors.empty()) << log.errors.front().message;
        return;
    }
    if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and unshare for a mount namespace of its own";
    const int nameServer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    ::inet_pton(AF_INET, "127.83.0.53", &address.sin_addr);
    if (::bind(nameServer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(nameServer);
        GTEST_SKIP() << "port 53 of 127.83.0.53 is taken";
    }
    const std::filesystem::path resolvConf = std::filesystem::temp_directory_path()
                                             / ("orvanta_resolv_" + std::to_string(::getpid()) + ".conf");
    std::ofstream(resolvConf) << "nameserver 127.83.0.53\noptions timeout:5 attempts:2\n";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kInPrivateResolver) + "=1 unshare -m sh -c 'mount --make-rprivate / && "
                                + "mount --bind " + resolvConf.string() + " /etc/resolv.conf && exec " + self
                                + " --gtest_filter=IdnOutput.StopsAtOnceWhileTheSystemsHostLookupHangs'";
    const int status = std::system(command.c_str());
    std::filesystem::remove(resolvConf);
    // The lookups went to the silent server, and were never answered.
    pollfd p{nameServer, POLLIN, 0};
    const bool asked = ::poll(&p, 1, 0) == 1;
    ::close(nameServer);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run in the namespace failed";
    if (!asked)
        GTEST_SKIP() << "the system's resolver did not ask the name server of /etc/resolv.conf";
}

TEST(IdnScan, ListsEachServerThatAnswersOnce)
{
    LoopbackSocket answering, silent;
    Bytes request;
    std::size_t requestSize = 0;
    std::thread fake([&] {
        sockaddr_in from{};
        if (const std::optional<Bytes> d = answering.receive(5000ms, &from))
            request = *d;
        // The size is kept before the resize, which makes the sequence octets readable even if the
        // request was short or never came. The test checks the real size after the join.
        requestSize = request.size();
        request.resize(4);
        // The reply answers the request's sequence: protocol 1.0, status 0, a 7-octet unit ID.
        Bytes reply{0x11, 0x00, request[2], request[3], 40, 0x10, 0x00, 0x00, 7, 0x04, 0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
        // Pads the unit ID to its 16 octets, so the name starts at octet 24. The second resize
        // fills the reply up to the 4-octet header plus the 40 octets it announces.
        reply.resize(4 + 4 + 16, 0);
        for (char ch : std::string("Stage left"))
            reply.push_back(std::uint8_t(ch));
        reply.resize(4 + 40, 0);
        answering.sendTo({0x09, 0x00}, from); // not a scan response
        answering.sendTo(reply, from);
        answering.sendTo(reply, from); // answered on two networks
    });
    // Only the first target may end up in the list: the second never answers, and the third can't
    // be parsed but must not spoil the scan for the others.
    const std::vector<IdnServer> servers = scanIdnServers(
        500ms, {{"127.0.0.1", answering.port()}, {"127.0.0.1", silent.port()}, {"not an address", kIdnPort}});
    // The thread writes the request and its size, so they may be read only after the join. It also
    // comes before the ASSERT, which could otherwise leave the test with a joinable thread and
    // terminate the program.
    fake.join();

    ASSERT_EQ(requestSize, 4u);
    EXPECT_EQ(request[0], 0x10);
    const IdnServer expected{"Stage left", "04-deadbeef0001", "127.0.0.1", answering.port(), 0, 0x10};
    // The reply went out twice, yet one entry is expected, holding the address and port it came
    // from. The unit ID appears as its first octet, a dash and the other six in hex.
    EXPECT_EQ(servers, std::vector<IdnServer>{expected});
}

} // namespace
} // namespace orvanta::sequence
