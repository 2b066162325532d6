// Cost and traffic of live output over IDN at 30000 points per second, for the start-up frame
// (633 points) and the heavy one (step 1, dots, mixed colours: 9369 points), in datagrams of the
// default 1454 octets:
//   BM_FrameSamples/<frame>: a frame's points turned into samples, once for each new frame.
//   BM_FrameDatagrams/<frame>: one pass of the frame built into its datagrams, as the sender does
//     for every pass; its counters give the stream over one second of stream time with the
//     configuration every 200 ms: packets_per_s, payload_bytes_per_s (UDP payload) and
//     ip_bytes_per_s (with the IPv4 and UDP headers), and the datagrams of one pass.
//
//   BM_SenderWork/<frame>: what the sender does for a new frame with a full projector profile
//     (flip, size, rotation, offset, a keystone pin, horizon, gains, colour shift): the frame's
//     points, the profile applied, the samples and one pass built into its datagrams.
//
// Goals: a pass built in under 1% of the frame's time on show (21.1 ms and 312.3 ms), that is
// 211 us for the start-up frame and 3.1 ms for the heavy one; the sender's work for a new frame
// with a full profile under 5% of it, 15.6 ms for the heavy frame (the counter
// percent_of_frame_time).

#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/design.h"
#include "envelope/envelope_model.h"
#include "export/frame_rule.h"
#include "export/idn_packets.h"
#include "export/laser_feed.h"
#include "export/laser_points.h"
#include "export/projector_profile.h"

namespace {

using namespace orvanta;

constexpr std::int32_t kPointsPerSecond = 30000;
constexpr std::size_t kIpAndUdpHeaders = 20 + 8;

std::shared_ptr<const engine::Frame> benchFrame(bool heavy)
{
    engine::Design design;
    if (heavy) {
        design.pointStep = 1;
        design.showPoints = true;
        design.color = engine::ColorChoice::Mixed;
    }
    return sequence::frameAt(envelope::sampled(design), 1);
}

void BM_FrameSamples(benchmark::State& state)
{
    const auto frame = benchFrame(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(sequence::idnSamplesOf(*frame));
    state.SetItemsProcessed(state.iterations() * frame->pointCount());
}

void BM_FrameDatagrams(benchmark::State& state)
{
    const auto frame = benchFrame(state.range(0) != 0);
    const sequence::IdnSamples samples = sequence::idnSamplesOf(*frame);
    const std::uint32_t duration = sequence::idnFrameMicroseconds(samples.count(), kPointsPerSecond);
    const sequence::IdnChannel channel;

    // One second of the stream, not timed: what the network carries.
    sequence::IdnDatagrams out;
    sequence::IdnStreamState stream;
    std::size_t packets = 0, payload = 0;
    for (std::uint32_t t = 0; t < 1000000; t += duration) {
        out.clear();
        stream = sequence::appendFrameDatagrams(out, stream, channel, {}, samples, duration, t);
        packets += out.size();
        payload += out.byteCount();
    }
    const double seconds = double((1000000 + duration - 1) / duration * duration) / 1e6;

    std::uint32_t timestamp = 0;
    for (auto _ : state) {
        out.clear();
        timestamp += duration;
        stream = sequence::appendFrameDatagrams(out, stream, channel, {}, samples, duration, timestamp);
        benchmark::DoNotOptimize(out.byteCount());
    }
    state.counters["datagrams"] = double(out.size());
    state.counters["packets_per_s"] = double(packets) / seconds;
    state.counters["payload_bytes_per_s"] = double(payload) / seconds;
    state.counters["ip_bytes_per_s"] = double(payload + packets * kIpAndUdpHeaders) / seconds;
    state.SetItemsProcessed(state.iterations() * frame->pointCount());
}

sequence::ProjectorProfile fullProfile()
{
    sequence::ProjectorProfile p;
    p.flip = {true, false};
    p.size = {0.8, 0.7};
    p.rotation = 12.5;
    p.offset = {0.05, -0.1};
    p.corners = {{{-0.9, -1.0}, {0.95, -0.9}, {0.8, 0.85}, {-0.85, 0.9}}};
    p.horizon = -0.6;
    p.brightness = {0.8, 0.65, 0.9};
    p.colorShift = 3;
    return p;
}

void BM_SenderWork(benchmark::State& state)
{
    const auto frame = benchFrame(state.range(0) != 0);
    const sequence::ProjectorProfile profile = fullProfile();
    const sequence::IdnChannel channel;
    sequence::IdnDatagrams out;
    sequence::IdnStreamState stream;
    std::uint32_t timestamp = 0, duration = 0;
    for (auto _ : state) {
        const sequence::LaserPoints points = sequence::laserPointsOf(*frame);
        const sequence::IdnSamples samples = sequence::idnSamplesOf(sequence::projectPoints(points, profile));
        duration = sequence::idnFrameMicroseconds(samples.count(), kPointsPerSecond);
        out.clear();
        timestamp += duration;
        stream = sequence::appendFrameDatagrams(out, stream, channel, {}, samples, duration, timestamp);
        benchmark::DoNotOptimize(out.byteCount());
    }
    state.counters["frame_time_us"] = double(duration);
    // The time of one iteration over a hundredth of the frame's time.
    state.counters["percent_of_frame_time"] = benchmark::Counter(
        1e-6 * duration / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * frame->pointCount());
}

// The same through a feed, as the sender takes a pass: a new frame at every boundary.
void BM_FeedPass(benchmark::State& state)
{
    const auto frame = benchFrame(state.range(0) != 0);
    auto feed = std::make_shared<sequence::LaserFeed>();
    feed->setProfile(fullProfile());
    feed->arm();
    sequence::LaserPasses passes(feed);
    for (auto _ : state) {
        feed->setFrame(frame);
        benchmark::DoNotOptimize(passes.next().points->size());
    }
    state.SetItemsProcessed(state.iterations() * frame->pointCount());
}

BENCHMARK(BM_FrameSamples)->ArgName("heavy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDatagrams)->ArgName("heavy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SenderWork)->ArgName("heavy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedPass)->ArgName("heavy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
