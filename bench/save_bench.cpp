// Cost of a whole sequence: 32000 frames at the start-up settings (flat envelopes, A 52, C 26,
// step 15, Float algorithm; 633 points a frame, about 163 MB of ILDA data).
//   BM_ComputeFrames: the frame rule and the frame curve alone, on a surface that draws nothing.
//   BM_FrameRecords/<format>: the point records of the start-up frame alone, in mixed colours.
//   BM_SaveToMemorySink/<format>: the headless save (compute, serialise, one write per frame)
//     into an output that only counts the bytes, in ILDA format 0 and in format 5.
//   BM_SaveToDevNull: the same save with one write(2) per frame to /dev/null.
//   BM_SaveToFile/<format>: the headless save into a real file through QSaveFile, as the window
//     saves, in format 0 and in format 5.
//   BM_SaveThroughWindow: a click on Save in the shown window: the dialog answered at once, then
//     every frame drawn on the preview with the events pumped between frames, into the same file.
//
// Goals: the headless save takes at most 1.3 x the time of computing the frames alone, the
// save through the window at most 1.5 x the headless save to a file, and a format-5 save no
// more than the format-0 save of the same frames. max_rss_mb shows that the
// memory stays flat: the file is streamed, never held.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include "engine/captions.h"
#include "engine/colors.h"
#include "engine/form_view.h"
#include "engine/frame_curve.h"
#include "engine/pattern_state.h"
#include "engine/surface.h"
#include "envelope/envelope_model.h"
#include "export/frame_rule.h"
#include "export/ilda_writer.h"
#include "export/save.h"
#include "export/sequence_host.h"
#include "window/platform.h"
#include "window/vortel_form.h"

namespace {

using namespace orvanta;

using bench::NullCaptions;
using bench::NullSurface;

class IdleHost : public sequence::SequenceHost {
public:
    void DisableControlsForPreview() override {}
    void DisableControlsForSaving() override {}
    void EnableControls() override {}
    void pumpEvents() override {}
    bool closeRequested() const override { return false; }
    std::optional<sequence::SaveTarget> askSavePath() override { return std::nullopt; }
    std::unique_ptr<sequence::OutputFile> openOutput(const std::string&, std::string&) override { return nullptr; }
    void showSaveFailure(const std::string&) override {}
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
    NullSurface preview{261, 261};
    NullSurface amplitude{495, 103};
    NullSurface complex{495, 103};
    NullCaptions captions;
    engine::FormView view{preview, amplitude, complex, captions};
    std::unique_ptr<engine::PatternState> state = std::make_unique<engine::PatternState>();

    Sequence()
    {
        envelope::ResetDefaults(*state, view);
        state->AlgMode = engine::kAlgFloat;
        state->PointStep = 15;
        state->FrameCount = 32000;
        const auto first = sequence::frameRule(*state, 1);
        if (first.amplitude != 52.0f || first.complexity != 26.0f)
            throw std::logic_error("the flat envelopes do not give the start-up frame");
    }
};

void BM_ComputeFrames(benchmark::State& bench)
{
    Sequence seq;
    std::int64_t points = 0;
    for (auto _ : bench) {
        const auto frames = std::int32_t(seq.state->FrameCount);
        for (std::int32_t i = 1; i <= frames; ++i) {
            const auto args = sequence::frameRule(*seq.state, i);
            engine::ClickVortelDraw(*seq.state, seq.view.picPreview, seq.view.captions, args.amplitude,
                                    args.complexity, seq.state->PointStep);
            points += seq.state->PointCount;
        }
        benchmark::DoNotOptimize(seq.state->PointX.data());
    }
    bench.counters["points"] = benchmark::Counter(double(points), benchmark::Counter::kAvgIterations);
}

// The format of a benchmark's argument: 0 or 5.
sequence::IldaFormat formatOf(const benchmark::State& bench)
{
    return bench.range(0) == 5 ? sequence::IldaFormat::TrueColor : sequence::IldaFormat::Indexed;
}

template <typename Output>
void BM_Save(benchmark::State& bench)
{
    Sequence seq;
    IdleHost host;
    const auto format = formatOf(bench);
    std::size_t bytes = 0;
    for (auto _ : bench) {
        Output out;
        if (!sequence::writeSequence(*seq.state, seq.view, host, out, format).empty()) {
            bench.SkipWithError("the save failed");
            return;
        }
        bytes += out.bytes;
    }
    bench.SetBytesProcessed(std::int64_t(bytes));
    bench.counters["file_bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

void BM_FrameRecords(benchmark::State& bench)
{
    Sequence seq;
    seq.state->ColorSel = engine::kColorMixed;
    const auto args = sequence::frameRule(*seq.state, 1);
    engine::ClickVortelDraw(*seq.state, seq.view.picPreview, seq.view.captions, args.amplitude, args.complexity,
                            seq.state->PointStep);
    const bool trueColor = formatOf(bench) == sequence::IldaFormat::TrueColor;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(sequence::kIldaRecordSize * std::size_t(engine::kMaxPoint));
    for (auto _ : bench) {
        buffer.clear();
        if (trueColor)
            sequence::appendTrueColorFrameRecords(buffer, *seq.state);
        else
            sequence::appendFrameRecords(buffer, *seq.state);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    bench.counters["points"] = seq.state->PointCount;
}

double maxRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_SaveToFile(benchmark::State& bench)
{
    Sequence seq;
    IdleHost host;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ild"));
    const auto format = formatOf(bench);
    for (auto _ : bench) {
        window::SaveFileOutput out(path);
        if (!out.open() || !sequence::writeSequence(*seq.state, seq.view, host, out, format).empty()) {
            bench.SkipWithError("the save failed");
            return;
        }
    }
    bench.counters["max_rss_mb"] = maxRssMegabytes();
}

// Answers the save dialog with a file and pumps events for real.
class BenchPlatform : public window::Platform {
public:
    explicit BenchPlatform(QString path) : m_path(std::move(path)) {}
    void pumpEvents() override { QCoreApplication::processEvents(); }
    std::optional<window::SaveChoice> askSavePath(QWidget*, sequence::IldaFormat format) override
    {
        return window::SaveChoice{m_path, format};
    }
    void showSaveFailure(QWidget*, const QString& text) override { failures << text; }
    void showAbout(QWidget*, const QString&) override {}
    std::optional<QString> askFilePath(QWidget*, FileDialog) override { return std::nullopt; }
    void showFileFailure(QWidget*, const QString& text) override { failures << text; }
    QStringList failures;

private:
    QString m_path;
};

void BM_SaveThroughWindow(benchmark::State& bench)
{
    QTemporaryDir dir;
    BenchPlatform platform(dir.filePath(QStringLiteral("bench.ild")));
    window::VortelForm form(platform, dir.filePath(QStringLiteral("vortel.dat")));
    form.show();
    QCoreApplication::processEvents();
    form.state().FrameCount = 32000;
    for (auto _ : bench) {
        form.cmdSaveClick();
        if (!platform.failures.isEmpty()) {
            bench.SkipWithError("the save failed");
            return;
        }
    }
    bench.counters["frames_painted"] = double(form.picPreview->paintCount());
    bench.counters["max_rss_mb"] = maxRssMegabytes();
}

BENCHMARK(BM_ComputeFrames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameRecords)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Save, CountingOutput)
    ->Name("BM_SaveToMemorySink")->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Save, DevNullOutput)->Name("BM_SaveToDevNull")->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveToFile)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveThroughWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return orvanta::bench::benchmarkMain(argc, argv);
}
