// What a save costs, written to a real file on the disk with an AtomicFile (synced at the
// commit), in two cases of the "Quellin" preset with dots and mixed colours:
//   heavy: point step 1 (the frames are thinned to fit: about 5,900 points each, 47 KB);
//   light: point step 30 (about 400 points each, 3 KB).
// The benchmarks, with `frames` frames each (6400, and 25600 for the heavy save on a job):
//   BM_ComputeFrames: frameAt and appendFrame in a plain loop into one buffer, on one thread;
//     nothing is written. What the frames cost.
//   BM_PlainSave: the same loop, then the buffer written to the file and committed: the least a
//     save can cost on one thread.
//   BM_SaveJob/threads: a SaveJob to the file, from start() to `finished` (threads:0 is every
//     processor this process may run on). With 25,600 heavy frames every run is followed by a
//     copy of the saved file to the same folder with `dd bs=1M conv=fsync`, outside the timing:
//     the counter speed_vs_dd is the copy's time over the save's (1 = as fast as dd). The
//     counter ending_ms is the time from the last frame written to the end of the save.
//   BM_SaveJobWithoutDisk/threads: the same save into an output that discards the bytes.
//   BM_ScanReport/threads: the scan report of the same design (the 30K scanner at 30,000 points
//     per second), its lines taken and dropped, against the heavy save at 32,000 frames.
// The files go to ORVANTA_BENCH_DIR, or the system's temporary folder.
//
// After the runs the ratios are printed from the medians. Goals: the heavy save at 6400 frames at
// least 5x faster on 15 threads than on one and 1.8x on 2; at 25600 frames at least 0.8 of dd's
// speed; the light save at least 4x faster on every processor than on one (where there are
// cores for it) and on one thread at most 1.3x BM_PlainSave. Pin it with `taskset -c 0,1` to
// measure two cores, and pick cases with --benchmark_filter. The scan report: at least half as
// fast as the save of the same frames on the same threads; on a 15-core 2.6 GHz machine under
// other load 4.14 s against the save's 3.95 s on 2 threads (0.95 x), 0.87 s against 0.69 s on
// all 15 (0.80 x).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/bench_folder.h"

#include "engine/design.h"
#include "engine/limits.h"
#include "envelope/envelope_model.h"
#include "envelope/presets.h"
#include "export/frame_rule.h"
#include "export/frames_ahead.h"
#include "export/ilda_writer.h"
#include "export/atomic_file.h"
#include "export/save_job.h"
#include "export/scan_report.h"
#include "export/scanner_model.h"

namespace {

using namespace orvanta;
namespace fs = std::filesystem;

enum Case : int { Heavy = 0, Light = 1 };

std::shared_ptr<const envelope::SampledDesign> designOf(std::int64_t c, std::int64_t frames)
{
    const envelope::Preset* quellin = nullptr;
    for (const envelope::Preset& p : envelope::presets())
        if (p.name == "Quellin")
            quellin = &p;
    if (!quellin)
        throw std::logic_error("no Quellin preset");
    engine::Design d = envelope::applyPreset(engine::Design{}, *quellin).design.design;
    d.pointStep = c == Heavy ? 1 : 30;
    d.showPoints = true;
    d.color = engine::ColorChoice::Mixed;
    d.frameCount = frames;
    return std::make_shared<const envelope::SampledDesign>(envelope::sampled(std::move(d)));
}

unsigned threadsOf(std::int64_t arg)
{
    return arg > 0 ? unsigned(arg) : sequence::saveThreads();
}

std::unique_ptr<sequence::OutputFile> openOutput(const fs::path& path, benchmark::State& bench)
{
    std::string error;
    auto out = sequence::AtomicFiles().open(path.string(), error);
    if (!out)
        bench.SkipWithError(("cannot open the file: " + error).c_str());
    return out;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The frames of the save in a plain loop, into one buffer.
std::vector<std::uint8_t> computeAll(const envelope::SampledDesign& design)
{
    const std::int32_t frames = sequence::sequenceLength(design.design);
    std::vector<std::uint8_t> bytes;
    for (std::int32_t i = 1; i <= frames; ++i)
        sequence::appendSequenceFrame(bytes, design, i, sequence::IldaFormat::Indexed);
    sequence::appendEndHeader(bytes);
    return bytes;
}

void BM_ComputeFrames(benchmark::State& bench)
{
    const auto design = designOf(bench.range(0), bench.range(1));
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::vector<std::uint8_t> file = computeAll(*design);
        benchmark::DoNotOptimize(file.data());
        bytes = file.size();
    }
    bench.counters["file_mb"] = double(bytes) / 1e6;
}

void BM_PlainSave(benchmark::State& bench)
{
    const auto design = designOf(bench.range(0), bench.range(1));
    const BenchFolder folder("orvanta-save-bench");
    for (auto _ : bench) {
        auto out = openOutput(folder.file("plain.ild"), bench);
        if (!out)
            return;
        const std::vector<std::uint8_t> file = computeAll(*design);
        if (!out->write(file.data(), file.size()) || !out->commit()) {
            bench.SkipWithError(("the save failed: " + out->errorString()).c_str());
            return;
        }
    }
}

// Runs one save on a job to its end; the error text, empty on success. `ending` gets the time
// from the last frame written to the end: the end header, the sync and the rename.
std::string saveOnJob(std::shared_ptr<const envelope::SampledDesign> design,
                      std::unique_ptr<sequence::OutputFile> out, unsigned threads, double& ending)
{
    const std::int32_t frames = sequence::sequenceLength(design->design);
    std::chrono::steady_clock::time_point lastFrame;
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<std::string> result;
    sequence::SaveJob::Callbacks callbacks;
    // The window's callback takes the number and the frame and returns: so does this one.
    std::int32_t lastNumber = 0;
    callbacks.frameWritten = [&](std::int32_t number, const std::shared_ptr<const engine::Frame>& frame) {
        lastNumber = number;
        benchmark::DoNotOptimize(frame.get());
        if (number == frames)
            lastFrame = std::chrono::steady_clock::now();
    };
    callbacks.finished = [&](const std::string& error) {
        ending += seconds(std::chrono::steady_clock::now() - lastFrame);
        const std::lock_guard lock(mutex);
        result = error;
        ended.notify_one();
    };
    sequence::SaveJob job(std::move(design), std::move(out), sequence::IldaFormat::Indexed, std::move(callbacks),
                          threads);
    job.start();
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return result.has_value(); });
    benchmark::DoNotOptimize(lastNumber);
    return *result;
}

void BM_SaveJob(benchmark::State& bench)
{
    const auto design = designOf(bench.range(0), bench.range(1));
    const unsigned threads = threadsOf(bench.range(2));
    const bool compareWithDd = bench.range(0) == Heavy && bench.range(1) >= 25600;
    const BenchFolder folder("orvanta-save-bench");
    const fs::path path = folder.file("job.ild");
    double saveSeconds = 0;
    double endingSeconds = 0;
    double ddSeconds = 0;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        auto out = openOutput(path, bench);
        if (!out)
            return;
        const std::string error = saveOnJob(design, std::move(out), threads, endingSeconds);
        saveSeconds += seconds(std::chrono::steady_clock::now() - start);
        if (!error.empty()) {
            bench.SkipWithError(("the save failed: " + error).c_str());
            return;
        }
        if (compareWithDd) {
            bench.PauseTiming();
            const fs::path copy = folder.file("dd-copy.ild");
            const std::string command = "dd if='" + path.string() + "' of='" + copy.string()
                                        + "' bs=1M conv=fsync status=none";
            const auto ddStart = std::chrono::steady_clock::now();
            const int status = std::system(command.c_str());
            ddSeconds += seconds(std::chrono::steady_clock::now() - ddStart);
            fs::remove(copy);
            bench.ResumeTiming();
            if (status != 0) {
                bench.SkipWithError("dd failed");
                return;
            }
        }
    }
    bench.counters["threads"] = threads;
    bench.counters["ending_ms"] = benchmark::Counter(endingSeconds * 1e3, benchmark::Counter::kAvgIterations);
    bench.counters["file_mb"] = double(fs::file_size(path)) / 1e6;
    if (compareWithDd && saveSeconds > 0)
        bench.counters["speed_vs_dd"] = ddSeconds / saveSeconds;
}

// Takes the bytes and keeps none: the save without the disk.
class DiscardingOutput : public sequence::OutputFile {
public:
    bool write(const std::uint8_t* data, std::size_t) override
    {
        benchmark::DoNotOptimize(data);
        return true;
    }
    bool commit() override { return true; }
    std::string errorString() const override { return {}; }
};

void BM_SaveJobWithoutDisk(benchmark::State& bench)
{
    const auto design = designOf(bench.range(0), bench.range(1));
    const unsigned threads = threadsOf(bench.range(2));
    double ending = 0;
    for (auto _ : bench) {
        const std::string error = saveOnJob(design, std::make_unique<DiscardingOutput>(), threads, ending);
        if (!error.empty()) {
            bench.SkipWithError(("the save failed: " + error).c_str());
            return;
        }
    }
    bench.counters["threads"] = threads;
}

void BM_ScanReport(benchmark::State& bench)
{
    const auto design = designOf(bench.range(0), bench.range(1));
    const unsigned threads = threadsOf(bench.range(2));
    const sequence::ScanModel model(sequence::scanner30K(), 30000);
    std::size_t bytes = 0;
    for (auto _ : bench) {
        bytes = 0;
        const std::string error = sequence::writeScanReport(*design, model, threads, [&](std::string_view lines) {
            bytes += lines.size();
            benchmark::DoNotOptimize(lines.data());
            return true;
        });
        if (!error.empty()) {
            bench.SkipWithError(("the report failed: " + error).c_str());
            return;
        }
    }
    bench.counters["threads"] = threads;
    bench.counters["report_mb"] = double(bytes) / 1e6;
}

// A heavy save takes seconds and runs once a repetition; a light one takes some tens of
// milliseconds and runs ten times.
void cases(benchmark::internal::Benchmark* b, std::int64_t c, bool withThreads)
{
    b->ArgNames(withThreads ? std::vector<std::string>{"case", "frames", "threads"}
                            : std::vector<std::string>{"case", "frames"});
    if (!withThreads) {
        b->Args({c, 6400});
    } else {
        for (std::int64_t threads : {1, 2, 15, 0})
            b->Args({c, 6400, threads});
        // The comparison with dd: on two processors and on all.
        if (c == Heavy)
            for (std::int64_t threads : {2, 0})
                b->Args({c, 25600, threads});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(c == Heavy ? 1 : 10)->Repetitions(3);
}

BENCHMARK(BM_ComputeFrames)->Apply([](auto* b) { cases(b, Heavy, false); });
BENCHMARK(BM_ComputeFrames)->Apply([](auto* b) { cases(b, Light, false); });
BENCHMARK(BM_PlainSave)->Apply([](auto* b) { cases(b, Heavy, false); });
BENCHMARK(BM_PlainSave)->Apply([](auto* b) { cases(b, Light, false); });
BENCHMARK(BM_SaveJob)->Apply([](auto* b) { cases(b, Heavy, true); });
BENCHMARK(BM_SaveJob)->Apply([](auto* b) { cases(b, Light, true); });
BENCHMARK(BM_SaveJobWithoutDisk)->Apply([](auto* b) {
    cases(b, Light, true);
    b->Args({Heavy, 6400, 1})->Args({Heavy, 6400, 0});
});
// The report against the save of the same 32,000 heavy frames, on two processors and on all.
void reportCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"case", "frames", "threads"});
    for (std::int64_t threads : {2, 0})
        b->Args({Heavy, 32000, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
}
BENCHMARK(BM_SaveJob)->Apply(reportCases);
BENCHMARK(BM_ScanReport)->Apply(reportCases);

// Prints the runs as usual and keeps each run's median (or its single time) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // The arguments name a run; how often it ran does not.
            std::string name = run.run_name.str();
            name = name.substr(0, name.find("/iterations:"));
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && !m_median.count(name))
                m_single[name] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        std::printf("\nRatios of medians (real time), %u processors available:\n", sequence::saveThreads());
        for (const char* threads : {"2", "15", "0"})
            speedUp("heavy", "6400", threads);
        for (const char* threads : {"2", "15", "0"})
            speedUp("light", "6400", threads);
        for (const char* c : {"heavy", "light"}) {
            for (const char* threads : {"1", "0"})
                ratio(job(c, "6400", threads), plain("BM_PlainSave", c, "6400"), "x the plain save");
            ratio(plain("BM_PlainSave", c, "6400"), plain("BM_ComputeFrames", c, "6400"), "x computing alone");
        }
        std::printf("  speed_vs_dd of the heavy 25600-frame saves: see their counters above (goal >= 0.8)\n");
        for (const char* threads : {"2", "0"}) {
            const auto save = time(job("heavy", "32000", threads));
            const auto scan = time(std::string("BM_ScanReport/case:0/frames:32000/threads:") + threads);
            if (save && scan && *scan > 0)
                std::printf("  heavy, 32000 frames, %s threads: the report %6.2f x as fast as the save (goal >= 0.5)\n",
                            std::string(threads) == "0" ? "all" : threads, *save / *scan);
        }
    }

private:
    static std::string plain(const char* benchmark, const char* c, const char* frames)
    {
        return std::string(benchmark) + "/case:" + (std::string(c) == "heavy" ? "0" : "1") + "/frames:" + frames
;
    }
    static std::string job(const char* c, const char* frames, const char* threads)
    {
        return std::string("BM_SaveJob/case:") + (std::string(c) == "heavy" ? "0" : "1") + "/frames:" + frames
               + "/threads:" + threads;
    }

    std::optional<double> time(const std::string& n) const
    {
        if (const auto it = m_median.find(n); it != m_median.end())
            return it->second;
        if (const auto it = m_single.find(n); it != m_single.end())
            return it->second;
        return std::nullopt;
    }

    void speedUp(const char* c, const char* frames, const char* threads) const
    {
        const auto one = time(job(c, frames, "1"));
        const auto many = time(job(c, frames, threads));
        if (one && many && *many > 0)
            std::printf("  %s, %s frames: %s threads %6.2f x faster than 1\n", c, frames,
                        std::string(threads) == "0" ? "all" : threads, *one / *many);
    }

    void ratio(const std::string& a, const std::string& b, const char* label) const
    {
        const auto ta = time(a);
        const auto tb = time(b);
        if (ta && tb && *tb > 0)
            std::printf("  %-42s / %-32s = %6.3f %s\n", a.c_str(), b.c_str(), *ta / *tb, label);
    }

    std::map<std::string, double> m_median;
    std::map<std::string, double> m_single;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
