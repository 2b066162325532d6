// What an export through the command line costs beside the same save in the library, for the
// heaviest design there is: the "Quellin" preset at point step 1 (about 5,900 points a frame),
// dots and mixed colours, in ILDA format 0 to a real file synced at the end.
//
//   BM_CommandLineExport/frames: each iteration saves the design twice, in turns: once with a
//     SaveJob and an AtomicFile in this process (every processor), once by running
//     `orvanta --export OUT.ild --quiet DESIGN.orvanta` on the design file and waiting for it.
//     Counters: library_s and command_line_s, the mean time of each; ratio, command line over
//     library (goal: at most 1.05 at 32,000 frames); peak_rss_mb, the program's largest resident
//     size (from wait4).
//
//   BM_LightExportThreads/threads: the light design (the start-up envelopes at point step 30,
//     6,400 frames, about 2.6 KB a frame) on 1 and on 15 threads, in the library and through the
//     program with --jobs, in turns. Counters: library_s, command_line_s and, once both thread
//     counts have run, speedup_library and speedup_command_line, one thread's time over 15
//     threads' (goal: at least 4 from the command line). A light export is short, so what the
//     program costs on top of the library's save (starting, reading the design, ending) weighs.
//
// After the runs the peak resident sizes at the two frame counts are printed with their ratio:
// the export keeps a bounded number of frames in hand, so its memory is flat while the file
// grows tenfold (to 1.7 GB). Goal: the ratio at most 1.25; what it grows by is the allocator's
// per-thread pools settling during the longer run (about 74 MB at 1,000 frames, 80 at 10,000, 85
// at 32,000), where a save that kept its frames would need gigabytes. The files go to ORVANTA_BENCH_DIR, or the system's
// temporary folder.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <benchmark/benchmark.h>

#include "bench/bench_folder.h"

#include "engine/design.h"
#include "envelope/envelope_model.h"
#include "envelope/presets.h"
#include "export/atomic_file.h"
#include "export/save_job.h"
#include "document/design_file.h"

extern char** environ;

namespace {

using namespace orvanta;
namespace fs = std::filesystem;

engine::Design heavyDesign(std::int64_t frames)
{
    const envelope::Preset* quellin = nullptr;
    for (const envelope::Preset& p : envelope::presets())
        if (p.name == "Quellin")
            quellin = &p;
    if (!quellin)
        throw std::logic_error("no Quellin preset");
    engine::Design d = envelope::applyPreset(engine::Design{}, *quellin).design.design;
    d.pointStep = 1;
    d.showPoints = true;
    d.color = engine::ColorChoice::Mixed;
    d.frameCount = frames;
    return d;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The save in this process, from the start to the commit, on `threads` workers (0: every
// processor); the error, if any.
std::string librarySave(const engine::Design& design, const fs::path& path, unsigned threads = 0)
{
    std::string error;
    std::unique_ptr<sequence::OutputFile> out = sequence::AtomicFiles().open(path.string(), error);
    if (!out)
        return error;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    sequence::SaveJob::Callbacks callbacks;
    callbacks.frameWritten = [](std::int32_t, const std::shared_ptr<const engine::Frame>&) {};
    callbacks.finished = [&](const std::string& reason) {
        const std::lock_guard lock(mutex);
        error = reason;
        done = true;
        ended.notify_one();
    };
    sequence::SaveJob job(std::make_shared<const envelope::SampledDesign>(envelope::sampled(design)), std::move(out),
                          sequence::IldaFormat::Indexed, std::move(callbacks),
                          threads > 0 ? threads : sequence::saveThreads());
    job.start();
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return done; });
    return error;
}

struct Run {
    int status = -1;
    long peakKb = 0;
};

// The program run to its end, with its peak resident size.
Run runProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return {};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

std::map<std::int64_t, double> g_peakMb; // by frame count

void BM_CommandLineExport(benchmark::State& bench)
{
    const std::int64_t frames = bench.range(0);
    const engine::Design design = heavyDesign(frames);
    const BenchFolder folder("orvanta-command-line-bench");
    const fs::path designPath = folder.file("heavy.orvanta");
    {
        QFile file(QString::fromStdString(designPath.string()));
        if (!file.open(QIODevice::WriteOnly) || file.write(document::designToJson(design)) < 0) {
            bench.SkipWithError("cannot write the design file");
            return;
        }
    }
    const fs::path libraryOut = folder.file("library.ild");
    const fs::path programOut = folder.file("program.ild");
    double librarySeconds = 0;
    double programSeconds = 0;
    long peakKb = 0;
    for (auto _ : bench) {
        auto start = std::chrono::steady_clock::now();
        const std::string error = librarySave(design, libraryOut);
        librarySeconds += seconds(std::chrono::steady_clock::now() - start);
        if (!error.empty()) {
            bench.SkipWithError(("the library save failed: " + error).c_str());
            return;
        }
        fs::remove(libraryOut);
        start = std::chrono::steady_clock::now();
        const Run run =
            runProgram({ORVANTA_PROGRAM, "--export", programOut.string(), "--quiet", designPath.string()});
        programSeconds += seconds(std::chrono::steady_clock::now() - start);
        if (run.status != 0) {
            bench.SkipWithError("the program failed");
            return;
        }
        fs::remove(programOut);
        peakKb = std::max(peakKb, run.peakKb);
    }
    const double n = double(bench.iterations());
    bench.counters["library_s"] = librarySeconds / n;
    bench.counters["command_line_s"] = programSeconds / n;
    bench.counters["ratio"] = programSeconds / librarySeconds;
    bench.counters["peak_rss_mb"] = double(peakKb) / 1024.0;
    g_peakMb[frames] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_CommandLineExport)->Arg(3200)->Arg(32000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread's time and 15 threads' time, library and program, for the speedups.
std::map<std::int64_t, std::pair<double, double>> g_lightSeconds; // by threads: library, program

void BM_LightExportThreads(benchmark::State& bench)
{
    const auto threads = unsigned(bench.range(0));
    engine::Design design;
    design.pointStep = 30;
    design.frameCount = 6400;
    const BenchFolder folder("orvanta-light-export-bench");
    const fs::path designPath = folder.file("light.orvanta");
    {
        QFile file(QString::fromStdString(designPath.string()));
        if (!file.open(QIODevice::WriteOnly) || file.write(document::designToJson(design)) < 0) {
            bench.SkipWithError("cannot write the design file");
            return;
        }
    }
    const fs::path out = folder.file("light.ild");
    double librarySeconds = 0;
    double programSeconds = 0;
    for (auto _ : bench) {
        auto start = std::chrono::steady_clock::now();
        const std::string error = librarySave(design, out, threads);
        librarySeconds += seconds(std::chrono::steady_clock::now() - start);
        fs::remove(out);
        if (!error.empty()) {
            bench.SkipWithError(("the library save failed: " + error).c_str());
            return;
        }
        start = std::chrono::steady_clock::now();
        const Run run = runProgram(
            {ORVANTA_PROGRAM, "--export", out.string(), "--quiet", "--jobs", std::to_string(threads), designPath.string()});
        programSeconds += seconds(std::chrono::steady_clock::now() - start);
        fs::remove(out);
        if (run.status != 0) {
            bench.SkipWithError("the program failed");
            return;
        }
    }
    const double n = double(bench.iterations());
    bench.counters["library_s"] = librarySeconds / n;
    bench.counters["command_line_s"] = programSeconds / n;
    g_lightSeconds[threads] = {librarySeconds / n, programSeconds / n};
    if (g_lightSeconds.count(1) && g_lightSeconds.count(15)) {
        bench.counters["speedup_library"] = g_lightSeconds[1].first / g_lightSeconds[15].first;
        bench.counters["speedup_command_line"] = g_lightSeconds[1].second / g_lightSeconds[15].second;
    }
}
BENCHMARK(BM_LightExportThreads)->Arg(1)->Arg(15)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_peakMb.count(3200) && g_peakMb.count(32000))
        std::printf("peak resident size: %.1f MB at 3200 frames, %.1f MB at 32000 frames (ratio %.2f, goal at most 1.25)\n",
                    g_peakMb[3200], g_peakMb[32000], g_peakMb[32000] / g_peakMb[3200]);
    return 0;
}
