/*
 * Drives an EtherDreamOutput over loopback TCP against the emulated DAC and judges it by what that
 * DAC recorded: the points it played, the command bytes and the begin rates. A typical test sets a
 * frame, starts and arms the output, waits on the emulator's record with a predicate, then
 * compares the played points with points worked out from the frame. Errors and stop reasons come
 * back through callbacks, which EventLog gathers under a lock for the test's thread to read. The
 * last tests need no stream: they cover failed starts, a stop during a hanging connect or name
 * lookup, and the broadcast scan.
 */
#include "export/ether_dream_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <netdb.h>

#include <gtest/gtest.h>

#include "export/idn_packets.h"
#include "export/laser_points.h"
#include "export/projector_profile.h"
#include "export/test_pattern.h"
#include "idn_frames.h"
#include "idn_receiver.h"
#include "tests/export/ether_dream_emulator.h"

namespace orvanta::sequence {
namespace {

using namespace std::chrono_literals;
using testing::EtherDreamEmulator;
using Point = EtherDreamEmulator::Point;
using Record = EtherDreamEmulator::Record;

// What an output reported, in order.
class EventLog {
public:
    // The callbacks keep a pointer to this log, so the log has to outlive the output they are
    // given to. Only the stop callback wakes a waiter: tests wait for the stop and then read the
    // errors, which relies on an error being reported before the stop it causes.
    EtherDreamOutputEvents events()
    {
        return {[this](const EtherDreamError& e) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_errors.push_back(e);
                },
                [this](EtherDreamStopReason r) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_stops.push_back(r);
                    m_changed.notify_all();
                }};
    }
    // A stop that came before the call counts too, since the predicate is checked before sleeping.
    // The list is not cleared, so after the first stop this returns true at once.
    bool waitForStop(std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return !m_stops.empty(); });
    }
    std::vector<EtherDreamError> errors() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    std::vector<EtherDreamStopReason> stops() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_stops;
    }

private:
    // Guards both lists; mutable so that the const readers can lock it while they copy.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<EtherDreamError> m_errors;
    std::vector<EtherDreamStopReason> m_stops;
};

// The points a frame should be played as, from the frame's ILDA coordinates and colours.
std::vector<Point> expectedPoints(const engine::Frame& frame)
{
    std::vector<Point> points;
    for (const testing::Sample& s : testing::expectedSamples(frame)) {
        // Multiplying by 257 spreads 0..255 over the full 16 bits: 255 becomes 65535 and 128
        // becomes 32896. The intensity is the largest of the three, so red 255, green 128, blue 0
        // gives 65535.
        const auto c = [](std::uint8_t v) { return std::uint16_t(v * 257); };
        points.push_back({0, s.x, s.y, c(s.red), c(s.green), c(s.blue), std::max({c(s.red), c(s.green), c(s.blue)}),
                          0, 0});
    }
    return points;
}

bool playedAtLeast(const Record& r, std::size_t n) { return r.played.size() >= n; }

// How many times the played points leave the frame's order: a point that does not follow the one
// before it in the frame, going round. A point not in the frame at all is a test failure.
std::size_t breaksInOrder(const std::vector<Point>& played, const std::vector<Point>& frame)
{
    // For a frame A B C D played as A B D A the result is 1: D is not the C that should follow B,
    // and the A after D is the normal wrap. The frame must not be empty when points were played,
    // because its size is the divisor below.
    std::size_t breaks = 0;
    std::size_t at = 0;
    for (std::size_t k = 0; k < played.size(); ++k) {
        const std::size_t next = (at + 1) % frame.size();
        // The first played point has nothing before it, so it goes to the search below, which only
        // sets the starting place.
        if (k > 0 && played[k] == frame[next]) {
            at = next;
            continue;
        }
        // The search takes the first equal point, so one that occurs twice in the frame is placed
        // at its earlier position.
        const auto found = std::find(frame.begin(), frame.end(), played[k]);
        EXPECT_NE(found, frame.end()) << "point " << k << " is not the frame's";
        // EXPECT_NE records the failure but does not leave the function, and without a place in
        // the frame there is nothing to go on from.
        if (found == frame.end())
            return breaks + 1;
        at = std::size_t(found - frame.begin());
        if (k > 0)
            ++breaks;
    }
    return breaks;
}

// The members are destroyed in reverse order: the output goes first, while the log its callbacks
// write to and the emulator it talks to still exist. Keep the output declared last.
class EtherDreamOutputTest : public ::testing::Test {
protected:
    // Started and armed: the frames are lit from the first. An output starts dark and arming
    // takes effect at a frame's end, so the DAC holds the connection until arm() has come, however
    // late a loaded machine lets it come.
    void startOutput(std::int32_t rate)
    {
        dac.holdConnections(true);
        output.start("127.0.0.1", dac.port(), rate);
        // Has to follow start(): arming before a start has no effect, as the test of the dark
        // start checks.
        output.arm();
        dac.holdConnections(false);
    }

    EtherDreamEmulator dac;
    EventLog log;
    EtherDreamOutput output{log.events()};
};

TEST_F(EtherDreamOutputTest, PlaysTheFrameOnShowInOrderAtTheBeginRateAndQueuedFramesEachInTurn)
{
    const auto frame = testing::frameAtStep(30);
    const std::vector<Point> expected = expectedPoints(*frame);
    output.setFrame(frame);
    startOutput(12000);
    // Three whole rounds show the frame repeating with no gap or extra point at the seam between
    // rounds.
    ASSERT_TRUE(dac.waitFor([&](const Record& r) { return playedAtLeast(r, 3 * expected.size()); }, 10s));
    Record r = dac.record();
    EXPECT_EQ(r.commands.substr(0, 3), "pdb") << "prepare, the first buffer, begin";
    EXPECT_EQ(r.begins, std::vector<std::uint32_t>{12000});
    // The frame from its first point, again and again.
    for (std::size_t k = 0; k < 3 * expected.size(); ++k)
        ASSERT_EQ(r.played[k], expected[k % expected.size()]) << "point " << k;
    EXPECT_EQ(r.underruns, 0u);
    EXPECT_TRUE(output.isRunning());

    // A playback's frames each once, whole and in order, the last one staying on.
    const auto second = testing::frameAtStep(20), third = testing::frameAtStep(25);
    const std::vector<Point> secondPoints = expectedPoints(*second), thirdPoints = expectedPoints(*third);
    // Counted before the frames are queued, so the wait below measures only points played after
    // this copy was taken.
    const std::size_t before = r.played.size();
    output.queueFrame(second);
    output.queueFrame(third);
    // 4 * 12000 / 10 is 4800 points, or 0.4 s at this rate. Up to 1800 of them may already be
    // waiting in the DAC's buffer; the rest must cover the end of the round on show, the second
    // frame once and more than two rounds of the third.
    ASSERT_TRUE(dac.waitFor([&](const Record& x) { return playedAtLeast(x, before + 4 * 12000 / 10); }, 10s));
    r = dac.record();
    // The frame on show ends, whole, then the queued frames follow.
    std::size_t k = 0;
    // Steps over whole rounds of the first frame and stops at the first that differs, so k is a
    // multiple of the frame's size and marks where the second frame must begin. A round cut short
    // by the queued frame would make the comparison below fail.
    while (k + expected.size() <= r.played.size()
           && std::equal(expected.begin(), expected.end(), r.played.begin() + std::ptrdiff_t(k)))
        k += expected.size();
    ASSERT_GE(k, 3 * expected.size());
    ASSERT_LT(k + secondPoints.size(), r.played.size()) << "the second frame never came";
    for (std::size_t j = 0; j < secondPoints.size(); ++j)
        ASSERT_EQ(r.played[k + j], secondPoints[j]) << "second frame, point " << j;
    k += secondPoints.size();
    // The modulo lets the third frame repeat to the end of the record, since the last queued frame
    // stays on show.
    for (std::size_t j = 0; k + j < r.played.size(); ++j)
        ASSERT_EQ(r.played[k + j], thirdPoints[j % thirdPoints.size()]) << "third frame, point " << j;
    EXPECT_GT(r.played.size() - k, 2 * thirdPoints.size());

    output.stop();
    EXPECT_FALSE(output.isRunning());
    // Read without waiting: the stop command must have reached the DAC by the time stop() returns.
    EXPECT_EQ(dac.record().commands.back(), 's');
    ASSERT_TRUE(log.waitForStop(1s));
    EXPECT_EQ(log.stops(), std::vector<EtherDreamStopReason>{EtherDreamStopReason::Requested});
    EXPECT_TRUE(log.errors().empty());
}

// The points a projector with the profile is played, dark or lit.
std::vector<Point> projectedPoints(const LaserPoints& points, const ProjectorProfile& profile, bool lit)
{
    std::vector<Point> out;
    // Taken by value, because a dark point is made by blanking the copy. The position stays, so a
    // dark frame still has the same path, with all colours and the intensity at 0.
    for (LaserPoint p : projectPoints(points, profile)) {
        if (!lit)
            p.red = p.green = p.blue = 0;
        const auto c = [](std::uint8_t v) { return std::uint16_t(v * 257); };
        out.push_back({0, p.x, p.y, c(p.red), c(p.green), c(p.blue), std::max({c(p.red), c(p.green), c(p.blue)}), 0, 0});
    }
    return out;
}

// The points played from `from` on hold a run of the frame's points from its first one on.
bool playsFrom(const Record& r, std::size_t from, const std::vector<Point>& frame)
{
    // Two frame lengths always hold one whole round once this frame alone is playing. With 100
    // points and `from` at the frame's second point, the next round starts 99 points on and ends
    // after 199.
    if (r.played.size() < from + 2 * frame.size())
        return false;
    // Searching, rather than comparing at `from`, skips older points still in the DAC's buffer and
    // the rest of a round already under way.
    const auto start = std::search(r.played.begin() + std::ptrdiff_t(from), r.played.end(), frame.begin(), frame.end());
    return start != r.played.end();
}

// A start is dark until arm(); the profile, the test pattern and disarm() reach the DAC at the
// next frame (disarm at once: the points waiting in the DAC's buffer are dropped).
TEST_F(EtherDreamOutputTest, DarkUntilArmedThroughTheProfileAndDarkAtOnceWhenDisarmed)
{
    const auto frame = testing::frameAtStep(30);
    const LaserPoints points = laserPointsOf(*frame);
    output.setFrame(frame);
    output.arm(); // before a start: nothing
    output.start("127.0.0.1", dac.port(), 30000);
    EXPECT_FALSE(output.isArmed());
    ASSERT_TRUE(dac.waitFor([&](const Record& r) { return playedAtLeast(r, 4 * points.size()); }, 10s));
    // record() returns a copy, and the loop's reference to its member keeps that copy alive, so
    // the points do not change while they are checked.
    for (const Point& p : dac.record().played)
        ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0 && p.i == 0) << "lit before arm()";
    EXPECT_TRUE(playsFrom(dac.record(), 0, projectedPoints(points, {}, false))) << "the frame's path, dark";

    ProjectorProfile profile;
    // The values differ within each setting, so swapping two axes or two colours changes the
    // expected points and fails the comparison.
    profile.flip = {true, false};
    profile.size = {0.5, 0.75};
    profile.brightness = {1.0, 0.5, 0.25};
    output.setProfile(profile);
    output.arm();
    EXPECT_TRUE(output.isArmed());
    // Taken after arming, yet dark points may still follow from the DAC's buffer; playsFrom looks
    // past them for the first whole lit round.
    std::size_t from = dac.record().played.size();
    const auto lit = projectedPoints(points, profile, true);
    EXPECT_TRUE(dac.waitFor([&](const Record& r) { return playsFrom(r, from, lit); }, 5s)) << "armed, through the profile";

    output.setContent(LaserContent::TestPattern);
    from = dac.record().played.size();
    const auto pattern = projectedPoints(testPatternPoints(), profile, true);
    EXPECT_TRUE(dac.waitFor([&](const Record& r) { return playsFrom(r, from, pattern); }, 5s)) << "the test pattern";

    // Disarmed: within a few milliseconds nothing lit is played any more.
    output.disarm();
    EXPECT_FALSE(output.isArmed());
    // At 30000 points a second, 20 ms plays 600 points. A full buffer holds 1800, so if disarm()
    // left it in place up to 1200 lit points would still follow and fail the check below.
    std::this_thread::sleep_for(20ms);
    from = dac.record().played.size();
    // 3000 points are more than the whole buffer, so the check also reaches points sent after the
    // disarm.
    ASSERT_TRUE(dac.waitFor([&](const Record& r) { return playedAtLeast(r, from + 3000); }, 5s));
    const Record r = dac.record();
    for (std::size_t k = from; k < r.played.size(); ++k)
        ASSERT_TRUE(r.played[k].r == 0 && r.played[k].g == 0 && r.played[k].b == 0) << "point " << k;
    EXPECT_THROW(output.setProfile(ProjectorProfile{.horizon = 2.0}), std::invalid_argument);
    // A rejected profile must leave the earlier one in force.
    EXPECT_EQ(output.profile(), profile);
    output.stop();
    EXPECT_FALSE(output.isArmed());
}

TEST_F(EtherDreamOutputTest, KeepsTheBufferFilledOverTenSecondsWhileTheMachineIsBusy)
{
    // Another thread that burns a core for the whole stream.
    std::atomic<bool> done{false};
    // No ASSERT may stand between here and the join: it would return from the test, and destroying
    // a thread that is still joinable ends the program. The volatile sink keeps the loop's work
    // from being optimised away.
    std::thread burner([&done] {
        std::minstd_rand random(1);
        volatile std::uint64_t sink = 0;
        while (!done)
            sink = sink + random();
    });
    // The DAC's 1800 points last 90 ms at this rate, so that is the longest the output may be late
    // before the buffer runs dry.
    constexpr std::int32_t kRate = 20000;
    output.setFrame(testing::heavyFrame());
    startOutput(kRate);
    std::this_thread::sleep_for(10s);
    // Copied before stop(), so the ending plays no part in the counts below.
    const Record r = dac.record();
    output.stop();
    done = true;
    burner.join();
    EXPECT_EQ(r.underruns, 0u) << "the emulator's own longest stall: " << r.longestStall.count() << " us"
                               << (r.realTime ? "" : " (it could not run ahead of the ordinary threads)");
    EXPECT_EQ(r.begins.size(), 1u) << "started again";
    EXPECT_EQ(r.refusals, 0u);
    // 180000 of the nominal 200000 points, which leaves one second for the start-up.
    EXPECT_GT(r.played.size(), std::size_t(kRate * 9)) << "the stream stalled";
    EXPECT_EQ(breaksInOrder(r.played, expectedPoints(*testing::heavyFrame())), 0u);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(EtherDreamOutputTest, EmergencyStopGoesOutAtOnceAndTheNextStartClearsIt)
{
    output.setFrame(testing::typicalFrame());
    startOutput(20000);
    ASSERT_TRUE(dac.waitFor([](const Record& r) { return playedAtLeast(r, 2000); }, 10s));
    const auto pressed = std::chrono::steady_clock::now();
    output.emergencyStop();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 100ms);
    EXPECT_FALSE(output.isRunning());
    ASSERT_TRUE(dac.waitFor([](const Record& r) { return r.emergencyStopped; }, 1s));
    Record r = dac.record();
    // The commands are kept as chars, and where char is signed 0xff would read back as -1; the
    // cast makes the comparison hold on either kind.
    EXPECT_EQ(std::uint8_t(r.commands.back()), 0xff);
    EXPECT_EQ(r.playbackState, 0);
    EXPECT_EQ(log.stops(), std::vector<EtherDreamStopReason>{EtherDreamStopReason::EmergencyStop});
    // Marks where the second start's commands begin, so that its first four can be compared on
    // their own: the clear has to come before prepare, first buffer and begin.
    const std::size_t commandsBefore = r.commands.size();

    startOutput(20000);
    ASSERT_TRUE(dac.waitFor([&](const Record& x) { return x.begins.size() == 2 && x.playbackState == 2; }, 5s));
    r = dac.record();
    EXPECT_EQ(r.commands.substr(commandsBefore, 4), "cpdb");
    EXPECT_FALSE(r.emergencyStopped);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(EtherDreamOutputTest, TheDacsOwnEmergencyStopEndsTheOutputAndIsNotCleared)
{
    output.setFrame(testing::typicalFrame());
    startOutput(20000);
    ASSERT_TRUE(dac.waitFor([](const Record& r) { return playedAtLeast(r, 1000); }, 10s));
    const std::size_t commandsBefore = dac.record().commands.size();
    dac.pressEmergencyStop();
    ASSERT_TRUE(log.waitForStop(5s));
    EXPECT_EQ(log.stops(), std::vector<EtherDreamStopReason>{EtherDreamStopReason::DacRefused});
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0].kind, EtherDreamError::Kind::DacRefused);
    const Record r = dac.record();
    EXPECT_TRUE(r.emergencyStopped);
    // Looks only at commands sent since just before the press. Clearing is left to the next start,
    // so a stop made at the DAC itself is not undone by the output.
    EXPECT_EQ(r.commands.substr(commandsBefore).find('c'), std::string::npos) << r.commands.substr(commandsBefore);
    EXPECT_EQ(r.commands.back(), 's');
    EXPECT_FALSE(output.isRunning());
}

TEST_F(EtherDreamOutputTest, RecoversFromAFullOrInvalidAnswerOrAnUnderRunAndTheFrameGoesOn)
{
    const auto frame = testing::frameAtStep(30);
    const std::vector<Point> expected = expectedPoints(*frame);
    output.setFrame(frame);
    startOutput(20000);
    for (const char fault : {'F', 'I', 'U'}) {
        SCOPED_TRACE(std::string("fault ") + fault);
        const Record before = dac.record();
        // 2000 points are 100 ms of steady playing, so each fault meets a stream that has settled
        // after the one before.
        ASSERT_TRUE(dac.waitFor([&](const Record& r) { return playedAtLeast(r, before.played.size() + 2000); }, 10s));
        if (fault == 'U') {
            dac.runDry();
        } else {
            dac.refuseNextData(fault);
            // The refusal is only armed by the call above; this waits until a data command has
            // really been answered with it.
            ASSERT_TRUE(dac.waitFor([&](const Record& r) { return r.refusals > before.refusals; }, 5s));
        }
        const std::size_t refused = dac.record().played.size();
        // 4000 points are more than twice the buffer, so points sent after the fault are played as
        // well, not just those already waiting.
        ASSERT_TRUE(dac.waitFor([&](const Record& r) { return playedAtLeast(r, refused + 4000); }, 10s));
    }
    const Record r = dac.record();
    // A full buffer only delays the refused points; an invalid reply and an under-run lost the
    // stream, which was prepared and begun again each time.
    EXPECT_EQ(r.begins.size(), 3u);
    EXPECT_EQ(r.begins.back(), 20000u);
    EXPECT_EQ(r.underruns, 1u) << "the one the test made";
    // The breaks in the frame's order are where the DAC's buffer was lost; the frame goes on.
    EXPECT_EQ(breaksInOrder(r.played, expected), 2u);
    EXPECT_TRUE(output.isRunning());
    EXPECT_TRUE(log.errors().empty()) << "two recoveries are not news";
}

TEST_F(EtherDreamOutputTest, SaysOnceThatTheStreamKeepsBeingLost)
{
    output.setFrame(testing::typicalFrame());
    startOutput(20000);
    for (std::size_t n = 1; n <= 5; ++n) {
        // Waits for the nth begin and for playing again, so each refusal strikes a new stream and
        // not the one already lost. Five losses lead to the sixth begin awaited below.
        ASSERT_TRUE(dac.waitFor([&](const Record& r) { return r.begins.size() == n && r.playbackState == 2; }, 5s));
        dac.refuseNextData('I');
    }
    ASSERT_TRUE(dac.waitFor([](const Record& r) { return r.begins.size() == 6 && r.playbackState == 2; }, 5s));
    const std::vector<EtherDreamError> errors = log.errors();
    // Five losses give one error, while the test before allows two recoveries without any. The
    // exact count at which it is reported is not fixed here.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, EtherDreamError::Kind::Unsteady);
    EXPECT_TRUE(output.isRunning());
}

TEST_F(EtherDreamOutputTest, ADacThatGoesAwayStopsTheOutputWithAFailure)
{
    output.setFrame(testing::typicalFrame());
    startOutput(20000);
    ASSERT_TRUE(dac.waitFor([](const Record& r) { return playedAtLeast(r, 1000); }, 10s));
    // With `true` the emulator takes no further connection, so a reconnect could not hide the
    // loss.
    dac.dropClient(true);
    ASSERT_TRUE(log.waitForStop(5s));
    EXPECT_EQ(log.stops(), std::vector<EtherDreamStopReason>{EtherDreamStopReason::DacGone});
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0].kind, EtherDreamError::Kind::DacGone);
    EXPECT_FALSE(output.isRunning());
}

TEST(EtherDreamOutput, FailsToStartWhereNothingListensOrTheRateIsOutOfRange)
{
    EventLog log;
    EtherDreamOutput output(log.events());
    std::uint16_t port;
    {
        // Lets the system pick a free port and gives it up at the end of the block, which leaves a
        // port number where nothing should be listening.
        EtherDreamEmulator gone;
        port = gone.port();
    }
    // A refused connection does not throw: it arrives through the callbacks, whereas a rate just
    // outside 1000 to 100000 throws from start() itself.
    output.start("127.0.0.1", port, 30000);
    ASSERT_TRUE(log.waitForStop(5s));
    EXPECT_EQ(log.stops(), std::vector<EtherDreamStopReason>{EtherDreamStopReason::NetworkError});
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0].kind, EtherDreamError::Kind::Refused);

    EXPECT_THROW(output.start("127.0.0.1", port, 999), std::invalid_argument);
    EXPECT_THROW(output.start("127.0.0.1", port, 100001), std::invalid_argument);
}

TEST(EtherDreamOutput, StopNeverWaitsForAConnectThatHangs)
{
    // An address no one answers (TEST-NET-3, routed away or nowhere): the connect hangs or fails.
    EventLog log;
    EtherDreamOutput output(log.events());
    output.start("203.0.113.1", 7765, 30000);
    // Gives the connect time to get under way, so that stop() meets it in progress. No events are
    // checked, since the connect may also fail at once.
    std::this_thread::sleep_for(50ms);
    const auto asked = std::chrono::steady_clock::now();
    output.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 100ms);
    EXPECT_FALSE(output.isRunning());
}

TEST(EtherDreamOutput, StopNeverWaitsForANameLookupThatHangsAndHearsNothingFromIt)
{
    // A resolver that answers only when the test lets it, as a name server that does not answer.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool asked = false, released = false, answered = false;
    };
    // Shared, because the lookup goes on after the output is destroyed, and after the test itself
    // if an ASSERT returns early; the resolver holds its own reference.
    const auto gate = std::make_shared<Gate>();
    // Stands in for getaddrinfo with the same parameters. It returns an error without touching the
    // result pointer, so there is no address list to free.
    const EtherDreamResolver hanging = [gate](const char*, const char*, const addrinfo*, addrinfo**) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->asked = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->released; });
        gate->answered = true;
        gate->changed.notify_all();
        return EAI_AGAIN;
    };
    EventLog log;
    {
        EtherDreamOutput output(log.events(), {}, hanging);
        output.start("dac.example", 7765, 30000);
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            // Makes sure the lookup is really blocked before stop() is timed.
            ASSERT_TRUE(gate->changed.wait_for(lock, 5s, [&] { return gate->asked; }));
        }
        const auto asked = std::chrono::steady_clock::now();
        output.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 50ms);
        EXPECT_FALSE(output.isRunning());
    }
    // The lookup ends after the output has gone; its failure is nobody's news.
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->released = true;
        gate->changed.notify_all();
        // Waiting releases the mutex, which the resolver needs to wake up and set `answered`.
        ASSERT_TRUE(gate->changed.wait_for(lock, 5s, [&] { return gate->answered; }));
    }
    // That nothing is reported cannot be waited for, so this leaves time for a late callback to
    // show up. The log lives outside the block above so that it could still record one.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(log.errors().empty());
    // Stopping a running stream reports Requested, but a stop during the lookup reports no reason
    // at all.
    EXPECT_TRUE(log.stops().empty());
}

TEST(EtherDreamScan, FindsAnEmulatorOnTheLoopbackOnceAsEtherDreamAndItsAddress)
{
    // A loopback address of its own, so that the default port fits and other tests' DACs differ.
    std::random_device seed;
    EtherDreamEmulator::Options options;
    // The remainder plus 1 gives 1 to 250, which keeps 0 and 255 out of the last two parts.
    options.address = "127.77." + std::to_string(seed() % 250 + 1) + "." + std::to_string(seed() % 250 + 1);
    options.port = 7765;
    options.mac = {0x00, 0x04, 0xa3, 0x01, 0x02, std::uint8_t(seed())};
    options.broadcastInterval = 100ms;
    EtherDreamEmulator dac(options);

    // Other emulators may be broadcasting at the same time, so the checks pick out this one by its
    // address and do not count the whole list.
    const auto isOurs = [&](const EtherDreamDac& d) { return d.host == options.address; };
    // At one broadcast every 100 ms the scan hears about seven, which must be merged into one
    // entry.
    const std::vector<EtherDreamDac> found = scanEtherDreams(700ms);
    ASSERT_EQ(std::count_if(found.begin(), found.end(), isOurs), 1) << "several broadcasts, one DAC";
    const EtherDreamDac& dac0 = *std::find_if(found.begin(), found.end(), isOurs);
    EXPECT_EQ(dac0.name, "Ether Dream " + etherDreamMacText(options.mac));
    EXPECT_EQ(dac0.address, "etherdream:" + options.address);
    EXPECT_EQ(dac0.port, 7765);
    EXPECT_EQ(dac0.broadcast.bufferCapacity, 1800);
    EXPECT_EQ(dac0.broadcast.maxPointRate, 100000u);

    // Two listeners at once both hear it.
    std::vector<EtherDreamDac> other;
    // The thread writes `other`, which is read only after the join. The two scans overlap, so
    // neither may keep the broadcast port to itself.
    std::thread second([&] { other = scanEtherDreams(500ms); });
    const std::vector<EtherDreamDac> first = scanEtherDreams(500ms);
    second.join();
    // as_const gives both pointers the same type, which the braced list needs.
    for (const std::vector<EtherDreamDac>* list : {&first, &std::as_const(other)})
        EXPECT_TRUE(std::any_of(list->begin(), list->end(), isOurs));
}

} // namespace
} // namespace orvanta::sequence
