// Cost of a whole sequence of 32000 frames in two cases:
//   startup: the start-up settings (flat envelopes, A 52, C 26, step 15, Float algorithm, red;
//     633 points a frame, about 163 MB of ILDA data);
//   heavy: the same at point step 1 with dots and mixed colours (9369 points a frame, about
//     2.4 GB; written only to a counting sink, /dev/null or memory, never to a disk).
// The benchmarks:
//   BM_ComputeFrames: the frame rule and ClickVortelDraw alone on one thread, on a preview that
//     draws nothing: the baseline the saves are compared with.
//   BM_FrameRecords/<format>: the point records of the start-up frame alone, in mixed colours.
//   BM_SaveToMemorySink/threads: the headless save into an output that only counts the bytes.
//   BM_SaveToDevNull/threads: the same save with one write(2) per frame to /dev/null.
//   BM_SaveToFile/threads: the headless save into a file through QSaveFile, as the window saves
//     (startup: a temporary folder; heavy: /dev/shm, which is memory, or ORVANTA_BENCH_HEAVY_DIR).
//   BM_SaveThroughWindow: a click on Save in the shown window: the dialog answered at once, the
//     frames shown on the preview with the events pumped between frames, into a file like
//     BM_SaveToFile's.
// threads:1 is the save on the calling thread alone, threads:0 on every processor this process
// may run on (pin it with taskset to measure a core count); format:0 writes ILDA format 0,
// format:5 format 5 (start-up case only).
//
// After the runs the ratios are printed from the medians (or the single times): every save
// against the compute-only baseline of the same case, the window save against the headless save
// to a file on as many threads, and each threaded save against the same save on one thread.
// Goals: window / headless at most 1.2 in both cases; the headless save to a file at most 1.15 x
// the baseline; the heavy save at least 1.7 x faster than one thread on 2 cores and 5 x on 15; a
// format-5 save no more than the format-0 save of the same frames.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include "engine/colors.h"
#include "engine/form_view.h"
#include "engine/frame_curve.h"
#include "engine/frame.h"
#include "engine/pattern_state.h"
#include "envelope/envelope_model.h"
#include "export/frame_rule.h"
#include "export/frames_ahead.h"
#include "export/save.h"
#include "export/host.h"
#include "export/ilda_writer.h"
#include "window/platform.h"
#include "window/vortel_form.h"

namespace {

using namespace orvanta;

using bench::NullForm;
using bench::NullPreview;
using bench::NullSurface;

constexpr float kFrames = 32000;

enum Case : int { StartUp = 0, Heavy = 1 };

void applyCase(engine::PatternState& state, std::int64_t c)
{
    if (c != Heavy)
        return;
    state.PointStep = 1;
    state.ShowPoints = engine::kTrue;
    state.ColorSel = 6;
}

unsigned threadsOf(std::int64_t arg)
{
    return arg > 0 ? unsigned(arg) : sequence::saveThreads();
}

// The format of a save benchmark's third argument: 0 or 5.
sequence::IldaFormat formatOf(const benchmark::State& bench)
{
    return bench.range(2) == 5 ? sequence::IldaFormat::TrueColor : sequence::IldaFormat::Indexed;
}

class IdleHost : public sequence::Host {
public:
    void pumpEvents() override {}
    std::optional<sequence::SaveTarget> askSavePath(sequence::IldaFormat) override { return std::nullopt; }
    std::unique_ptr<sequence::OutputFile> openOutput(const std::string&, std::string&) override { return nullptr; }
    void showSaveFailure(const std::string&) override {}
    void showAbout(const std::string&) override {}
    std::optional<std::string> askFilePath(FileDialog) override { return std::nullopt; }
    void showFileFailure(const std::string&) override {}
};

class CountingOutput : public sequence::OutputFile {
public:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        benchmark::DoNotOptimize(data);
        bytes += size;
        return true;
    }
    bool commit() override { return true; }
    std::string errorString() const override { return {}; }
    std::size_t bytes = 0;
};

class DevNullOutput : public CountingOutput {
public:
    DevNullOutput() : m_fd(::open("/dev/null", O_WRONLY)) {}
    ~DevNullOutput() override { ::close(m_fd); }
    DevNullOutput(const DevNullOutput&) = delete;
    DevNullOutput& operator=(const DevNullOutput&) = delete;
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        bytes += size;
        return ::write(m_fd, data, size) == ssize_t(size);
    }

private:
    int m_fd;
};

struct Sequence {
    // The window's sizes: the panels' height decides the flat envelopes' row.
    NullPreview preview;
    NullSurface amplitude{495, 103};
    NullSurface complex{495, 103};
    NullForm form;
    engine::FormView view{preview, amplitude, complex, form};
    std::unique_ptr<engine::PatternState> state = std::make_unique<engine::PatternState>();

    explicit Sequence(std::int64_t c)
    {
        envelope::ResetDefaults(*state, view);
        state->AlgMode = engine::kAlgFloat;
        state->PointStep = 15;
        state->FrameCount = kFrames;
        applyCase(*state, c);
        const auto first = sequence::frameRule(*state, 1);
        if (first.amplitude != 52.0f || first.complexity != 26.0f)
            throw std::logic_error("the flat envelopes do not give the start-up frame");
    }
};

void BM_FrameRecords(benchmark::State& bench)
{
    Sequence seq(StartUp);
    seq.state->ColorSel = engine::kColorMixed;
    const auto args = sequence::frameRule(*seq.state, 1);
    const auto frame = engine::computeFrame(engine::FrameParameters::of(*seq.state), args.amplitude,
                                            args.complexity, seq.state->PointStep, {});
    const bool trueColor = bench.range(0) == 5;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(sequence::kIldaRecordSize * std::size_t(engine::kMaxPoint));
    for (auto _ : bench) {
        buffer.clear();
        if (trueColor)
            sequence::appendTrueColorFrameRecords(buffer, *frame);
        else
            sequence::appendFrameRecords(buffer, *frame);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    bench.counters["points"] = frame->pointCount();
}

double maxRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A file for the saves to a file: a temporary folder for the start-up case; for the heavy one the
// folder ORVANTA_BENCH_HEAVY_DIR names (to compare with what dd writes to a disk), else /dev/shm,
// which is memory. The file is removed after the benchmark.
QString heavyFolder()
{
    const QString folder = qEnvironmentVariable("ORVANTA_BENCH_HEAVY_DIR");
    return folder.isEmpty() ? QStringLiteral("/dev/shm") : folder;
}

class BenchFile {
public:
    explicit BenchFile(std::int64_t c)
        : m_path(c == Heavy ? QStringLiteral("%1/orvanta-save-bench-%2.ild").arg(heavyFolder()).arg(::getpid())
                            : m_dir.filePath(QStringLiteral("bench.ild")))
    {
    }
    ~BenchFile() { QFile::remove(m_path); }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;
    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void BM_ComputeFrames(benchmark::State& bench)
{
    Sequence seq(bench.range(0));
    std::int64_t points = 0;
    for (auto _ : bench) {
        const auto frames = std::int32_t(seq.state->FrameCount);
        for (std::int32_t i = 1; i <= frames; ++i) {
            const auto args = sequence::frameRule(*seq.state, i);
            engine::ClickVortelDraw(*seq.state, seq.view.preview, args.amplitude, args.complexity,
                                    seq.state->PointStep);
            points += seq.state->PointCount;
        }
        benchmark::DoNotOptimize(seq.state->PointX.data());
    }
    bench.counters["points"] = benchmark::Counter(double(points), benchmark::Counter::kAvgIterations);
}

template <typename Output>
void BM_Save(benchmark::State& bench)
{
    Sequence seq(bench.range(0));
    IdleHost host;
    std::size_t bytes = 0;
    for (auto _ : bench) {
        Output out;
        if (!sequence::writeSequence(*seq.state, seq.view, host, out, formatOf(bench), threadsOf(bench.range(1)))
                 .empty()) {
            bench.SkipWithError("the save failed");
            return;
        }
        bytes += out.bytes;
    }
    bench.SetBytesProcessed(std::int64_t(bytes));
    bench.counters["file_bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

void BM_SaveToFile(benchmark::State& bench)
{
    Sequence seq(bench.range(0));
    IdleHost host;
    const BenchFile file(bench.range(0));
    for (auto _ : bench) {
        window::SaveFileOutput out(file.path());
        if (!out.open()
            || !sequence::writeSequence(*seq.state, seq.view, host, out, formatOf(bench), threadsOf(bench.range(1)))
                    .empty()) {
            bench.SkipWithError("the save failed");
            return;
        }
    }
    bench.counters["max_rss_mb"] = maxRssMegabytes();
}

// The desktop with the save dialog answered at once.
class BenchPlatform : public window::DesktopPlatform {
public:
    explicit BenchPlatform(QString path) : m_path(std::move(path)) {}
    std::optional<sequence::SaveTarget> askSavePath(sequence::IldaFormat format) override
    {
        return sequence::SaveTarget{m_path.toStdString(), format};
    }
    void showSaveFailure(const std::string& text) override { failures << QString::fromStdString(text); }
    std::optional<std::string> askFilePath(FileDialog) override { return std::nullopt; }
    void showFileFailure(const std::string& text) override { failures << QString::fromStdString(text); }
    QStringList failures;

private:
    QString m_path;
};

void BM_SaveThroughWindow(benchmark::State& bench)
{
    QTemporaryDir dir;
    const BenchFile file(bench.range(0));
    BenchPlatform platform(file.path());
    window::VortelForm form(platform, dir.filePath(QStringLiteral("vortel.dat")));
    form.show();
    QCoreApplication::processEvents();
    form.state().FrameCount = kFrames;
    applyCase(form.state(), bench.range(0));
    const int paintsBefore = form.picPreview->paintCount();
    for (auto _ : bench) {
        form.cmdSaveClick();
        if (!platform.failures.isEmpty()) {
            bench.SkipWithError("the save failed");
            return;
        }
    }
    bench.counters["frames_painted"] = benchmark::Counter(double(form.picPreview->paintCount() - paintsBefore),
                                                          benchmark::Counter::kAvgIterations);
    bench.counters["max_rss_mb"] = maxRssMegabytes();
}

// Start-up runs repeat for two seconds; a heavy run takes seconds on its own and runs once.
void shape(benchmark::internal::Benchmark* b, bool withThreads)
{
    b->ArgNames(withThreads ? std::vector<std::string>{"case", "threads", "format"} : std::vector<std::string>{"case"});
    for (std::int64_t c : {StartUp, Heavy}) {
        if (withThreads) {
            b->Args({c, 1, 0});
            b->Args({c, 0, 0});
        } else {
            b->Args({c});
        }
    }
    if (withThreads) {
        b->Args({StartUp, 1, 5});
        b->Args({StartUp, 0, 5});
    }
    b->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false)->MinTime(2.0);
}

BENCHMARK(BM_ComputeFrames)->Apply([](auto* b) { shape(b, false); });
BENCHMARK(BM_FrameRecords)->ArgName("format")->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Save, CountingOutput)->Name("BM_SaveToMemorySink")->Apply([](auto* b) { shape(b, true); });
BENCHMARK_TEMPLATE(BM_Save, DevNullOutput)->Name("BM_SaveToDevNull")->Apply([](auto* b) { shape(b, true); });
BENCHMARK(BM_SaveToFile)->Apply([](auto* b) { shape(b, true); });
BENCHMARK(BM_SaveThroughWindow)->Apply([](auto* b) { shape(b, false); });

// Prints the runs as usual and keeps each benchmark's median (or its single time) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && !m_median.count(name))
                m_single[name] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        std::printf("\nRatios of medians (real time), %u processors available:\n", sequence::saveThreads());
        for (const char* c : {"startup", "heavy"}) {
            const std::string compute = name("BM_ComputeFrames", c, nullptr);
            for (const char* save : {"BM_SaveToMemorySink", "BM_SaveToDevNull", "BM_SaveToFile"})
                for (const char* threads : {"1", "0"})
                    ratio(name(save, c, threads), compute);
            ratio(name("BM_SaveThroughWindow", c, nullptr), name("BM_SaveToFile", c, "0"));
            ratio(name("BM_SaveThroughWindow", c, nullptr), name("BM_SaveToFile", c, "1"));
            for (const char* save : {"BM_SaveToMemorySink", "BM_SaveToDevNull", "BM_SaveToFile"})
                ratio(name(save, c, "1"), name(save, c, "0"), "speed-up");
        }
        for (const char* save : {"BM_SaveToMemorySink", "BM_SaveToFile"})
            for (const char* threads : {"1", "0"})
                ratio(name(save, "startup", threads, "5"), name(save, "startup", threads), "format 5 / format 0");
    }

private:
    static std::string name(const char* benchmark, const char* c, const char* threads, const char* format = "0")
    {
        std::string n = std::string(benchmark) + "/case:" + (std::string(c) == "heavy" ? "1" : "0");
        if (threads)
            n += std::string("/threads:") + threads + "/format:" + format;
        return n + "/min_time:2.000/repeats:3";
    }

    std::optional<double> time(const std::string& n) const
    {
        if (const auto it = m_median.find(n); it != m_median.end())
            return it->second;
        if (const auto it = m_single.find(n); it != m_single.end())
            return it->second;
        return std::nullopt;
    }

    void ratio(const std::string& a, const std::string& b, const char* label = "x") const
    {
        const auto ta = time(a);
        const auto tb = time(b);
        if (ta && tb && *tb > 0)
            std::printf("  %-62s / %-48s = %6.3f %s\n", a.c_str(), b.c_str(), *ta / *tb, label);
    }

    std::map<std::string, double> m_median;
    std::map<std::string, double> m_single;
};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return orvanta::bench::benchmarkMain(argc, argv, &reporter, [&] { reporter.printRatios(); });
}
