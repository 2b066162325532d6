// A stream to the test suite's Ether Dream emulator over loopback at 30000 points per second, for
// the start-up frame (633 points) and the heavy one (step 1, dots, mixed colours: 9369 points),
// 60 s each (ORVANTA_ETHER_DREAM_SECONDS sets another length). Its counters:
//   underruns, restarts: times the DAC's buffer ran dry, and begins after the first;
//   lowest_fullness_ms: the least the buffer held when a top-up arrived, after the start;
//   low_mark_ms: the level the sender keeps it above (10 ms);
//   rate_error_pct: points played per second against the rate, in per cent;
//   sender_cpu_pct: the sender thread's processor time (user and system) over the stream's, in
//     per cent of one core;
//   emulator_stall_ms: the longest the emulator itself went unscheduled (a stall longer than the
//     buffer would be an under-run of the machine's, not of the sender's).
//
// Goals: no under-run, no restart, lowest_fullness_ms at or above low_mark_ms, rate_error_pct
// within +-0.5, sender_cpu_pct under 2.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/design.h"
#include "envelope/envelope_model.h"
#include "export/ether_dream_output.h"
#include "export/frame_rule.h"
#include "tests/export/ether_dream_emulator.h"

namespace {

using namespace orvanta;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kPointsPerSecond = 30000;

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

std::chrono::seconds streamLength()
{
    const char* text = std::getenv("ORVANTA_ETHER_DREAM_SECONDS");
    return std::chrono::seconds(text ? std::max(1, std::atoi(text)) : 60);
}

// The thread of this process with the name, or 0.
long threadNamed(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n == name)
            return std::stol(task.path().filename().string());
    }
    return 0;
}

// A thread's user and system time, in seconds.
double threadSeconds(long tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the name in brackets: state is field 3, utime 14 and stime 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && rest >> field; ++k) {
        if (k == 14)
            utime = std::stoull(field);
        if (k == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

void BM_EtherDreamStream(benchmark::State& state)
{
    using Record = sequence::testing::EtherDreamEmulator::Record;
    const auto frame = benchFrame(state.range(0) != 0);
    for (auto _ : state) {
        sequence::testing::EtherDreamEmulator dac;
        sequence::EtherDreamOutput output;
        output.setFrame(frame);
        output.start("127.0.0.1", dac.port(), kPointsPerSecond);
        output.arm();
        if (!dac.waitFor([](const Record& r) { return !r.begins.empty() && !r.played.empty(); },
                         std::chrono::seconds(5))) {
            state.SkipWithError("the stream did not begin");
            return;
        }
        const long sender = threadNamed(sequence::kEtherDreamSenderThreadName);
        const double cpu0 = threadSeconds(sender);
        const std::size_t played0 = dac.record().played.size();
        const Clock::time_point t0 = Clock::now();
        std::this_thread::sleep_for(streamLength());
        const Record r = dac.record();
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = threadSeconds(sender) - cpu0;
        output.stop();

        const double rate = double(r.played.size() - played0) / elapsed;
        state.counters["underruns"] = double(r.underruns);
        state.counters["restarts"] = double(r.begins.size()) - 1;
        state.counters["lowest_fullness_ms"] = double(r.lowestFullness) * 1000.0 / kPointsPerSecond;
        state.counters["low_mark_ms"] = 10;
        state.counters["rate_error_pct"] = (rate / kPointsPerSecond - 1) * 100;
        state.counters["sender_cpu_pct"] = cpu / elapsed * 100;
        state.counters["points"] = double(frame->pointCount());
        state.counters["emulator_stall_ms"] = double(r.longestStall.count()) / 1000.0;
        state.SetIterationTime(elapsed);
    }
}

BENCHMARK(BM_EtherDreamStream)
    ->ArgName("heavy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
