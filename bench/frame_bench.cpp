// Cost of one frame: computed alone, and computed and drawn on the preview surface up to a
// finished image. Arguments: dense (0: the start-up frame A 52, C 26, step 15, 633 points;
// 1: C 27.75, step 1, 9999 points), dots (ShowPoints) and mixed (mixed colours, ColorSel 6).
//
// Goals: the start-up frame computed and drawn in under 0.5 ms, the 9999-point frame with dots
// and mixed colours in under 8 ms.

#include <memory>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include "engine/colors.h"
#include "engine/frame.h"
#include "engine/frame_curve.h"
#include "engine/pattern_state.h"
#include "window/surface_widget.h"

namespace {

using namespace orvanta;

struct Frame {
    float amplitude, complexity;
    std::uint8_t step;
};

constexpr Frame kStartUpFrame{52.0f, 26.0f, 15};
constexpr Frame kDenseFrame{52.0f, 27.75f, 1};

engine::PatternState stateFor(const benchmark::State& bench)
{
    engine::PatternState state;
    state.AlgMode = engine::kAlgFloat;
    state.Factor1 = 1.0;
    state.Factor2 = 1.0;
    state.ShowPoints = bench.range(1) != 0 ? engine::kTrue : engine::kFalse;
    state.ColorSel = bench.range(2) != 0 ? engine::kColorMixed : 0;
    return state;
}

// Shows every frame on a preview widget, or on nothing.
class Preview : public engine::FrameDisplay {
public:
    explicit Preview(window::SurfaceWidget* widget) : m_widget(widget) {}
    void showFrame(std::shared_ptr<const engine::Frame> frame) override
    {
        if (m_widget)
            m_widget->showFrame(std::move(frame));
    }

private:
    window::SurfaceWidget* m_widget;
};

void drawFrames(benchmark::State& bench, window::SurfaceWidget* widget)
{
    engine::PatternState state = stateFor(bench);
    Preview preview(widget);
    const Frame frame = bench.range(0) != 0 ? kDenseFrame : kStartUpFrame;
    for (auto _ : bench) {
        engine::ClickVortelDraw(state, preview, frame.amplitude, frame.complexity, frame.step);
        if (widget)
            benchmark::DoNotOptimize(widget->image().constBits());
        benchmark::DoNotOptimize(state.PointX.data());
        benchmark::ClobberMemory();
    }
    bench.counters["points"] = state.PointCount;
}

void BM_ComputeFrame(benchmark::State& bench)
{
    drawFrames(bench, nullptr);
}

void BM_ComputeAndDrawFrame(benchmark::State& bench)
{
    window::SurfaceWidget preview(QSize(261, 261), Qt::black, window::SurfaceWidget::Border::Sunken);
    drawFrames(bench, &preview);
}

BENCHMARK(BM_ComputeFrame)->ArgNames({"dense", "dots", "mixed"})->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeAndDrawFrame)->ArgNames({"dense", "dots", "mixed"})->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return orvanta::bench::benchmarkMain(argc, argv);
}
