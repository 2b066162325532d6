// Cost of one frame: computed alone, drawn on a surface that draws nothing (what walking the
// frame's lines costs the window beside its painting), and written as ILDA records. Arguments:
// dense (0: the start-up frame A 52, C 26, step 15, 633 points; 1: C 27.75, step 1, 9999
// points), dots (show points) and mixed (mixed colours).
//
// BM_LaserView: the laser view of the same frames on that surface, the 30K scanner at 30,000
// points per second: the scanner's path computed and drawn as it goes, with the frame's figures.
// BM_ScanFigures: the frames' scan figures alone, what a scan report computes of a frame.
//
// Goals: the start-up frame computed in under 0.1 ms, the 9999-point frame in under 2 ms and
// its records written in under 0.2 ms; the laser view's drawing calls within 2 x BM_DrawFrame's
// time (the preview's pixels: see BM_LaserView in playback_bench).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/colors.h"
#include "engine/frame.h"
#include "engine/limits.h"
#include "engine/surface.h"
#include "export/ilda_writer.h"
#include "export/laser_view.h"
#include "export/scanner_model.h"

namespace {

using namespace orvanta;

struct FrameInputs {
    float amplitude, complexity;
    std::uint8_t step;
};

constexpr FrameInputs kStartUpFrame{52.0f, 26.0f, 15};
constexpr FrameInputs kDenseFrame{52.0f, 27.75f, 1};

FrameInputs inputsFor(const benchmark::State& bench)
{
    return bench.range(0) != 0 ? kDenseFrame : kStartUpFrame;
}

engine::FrameParameters parametersFor(const benchmark::State& bench)
{
    engine::FrameParameters p;
    p.showPoints = bench.range(1) != 0;
    p.color = bench.range(2) != 0 ? engine::ColorChoice::Mixed : engine::ColorChoice::Red;
    p.previewColor = engine::kRed;
    return p;
}

// Takes every drawing call and keeps nothing but a count.
class CountingSurface : public engine::Surface {
public:
    float clientWidth() const override { return float(engine::limits::kPreviewSize); }
    float clientHeight() const override { return float(engine::limits::kPreviewSize); }
    void clear() override { ++calls; }
    void setForeColor(engine::Rgb) override { ++calls; }
    void setDrawWidth(int) override { ++calls; }
    void line(float, float, float, float) override { ++calls; }
    void lineWithColor(float, float, float, float, engine::Rgb) override { ++calls; }
    void point(float, float) override { ++calls; }
    void keepImageAsBackground() override {}
    void setPointer(engine::Pointer) override {}
    std::int64_t calls = 0;
};

engine::Frame computed(const benchmark::State& bench)
{
    const FrameInputs in = inputsFor(bench);
    return *engine::computeFrame(parametersFor(bench), in.amplitude, in.complexity, in.step, {});
}

void BM_ComputeFrame(benchmark::State& bench)
{
    const FrameInputs in = inputsFor(bench);
    const engine::FrameParameters parameters = parametersFor(bench);
    std::int32_t points = 0;
    for (auto _ : bench) {
        auto frame = engine::computeFrame(parameters, in.amplitude, in.complexity, in.step, {});
        benchmark::DoNotOptimize(frame->x.data());
        points = frame->pointCount();
    }
    bench.counters["points"] = points;
}

void BM_DrawFrame(benchmark::State& bench)
{
    const engine::Frame frame = computed(bench);
    CountingSurface surface;
    for (auto _ : bench) {
        engine::drawFrame(frame, surface);
        benchmark::DoNotOptimize(surface.calls);
    }
    bench.counters["points"] = frame.pointCount();
}

void BM_AppendFrame(benchmark::State& bench)
{
    const engine::Frame frame = computed(bench);
    std::vector<std::uint8_t> buffer;
    buffer.reserve(sequence::kIldaHeaderSize + sequence::kIldaRecordSize * std::size_t(engine::kMaxPoint));
    for (auto _ : bench) {
        buffer.clear();
        sequence::appendFrame(buffer, frame, 0, 100);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    bench.counters["points"] = frame.pointCount();
}

void BM_LaserView(benchmark::State& bench)
{
    const engine::Frame frame = computed(bench);
    const sequence::ScanModel model(sequence::scanner30K(), 30000);
    CountingSurface surface;
    for (auto _ : bench) {
        const sequence::ScanFigures figures = sequence::drawLaserView(frame, model, surface);
        benchmark::DoNotOptimize(figures.maxLitDeviation);
        benchmark::DoNotOptimize(surface.calls);
    }
    bench.counters["points"] = frame.pointCount();
}

void BM_ScanFigures(benchmark::State& bench)
{
    const engine::Frame frame = computed(bench);
    const sequence::ScanModel model(sequence::scanner30K(), 30000);
    for (auto _ : bench) {
        const sequence::ScanFigures figures = sequence::scanFigures(frame, model);
        benchmark::DoNotOptimize(figures.maxDeviation);
    }
    bench.counters["points"] = frame.pointCount();
}

BENCHMARK(BM_ComputeFrame)->ArgNames({"dense", "dots", "mixed"})->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFrame)->ArgNames({"dense", "dots", "mixed"})->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaserView)->ArgNames({"dense", "dots", "mixed"})->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanFigures)->ArgNames({"dense", "dots", "mixed"})->ArgsProduct({{0, 1}, {0}, {1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendFrame)->ArgNames({"dense", "dots", "mixed"})->ArgsProduct({{0, 1}, {0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
