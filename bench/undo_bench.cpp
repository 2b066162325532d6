// The cost of keeping the history: one change of a division factor as the user makes it (the frame
// redrawn, the window's snapshot taken and the step put on the stack), and one undo with its redo.

#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QUndoStack>

#include "bench/bench_support.h"
#include "window/platform.h"
#include "window/vortel_form.h"

namespace {

using orvanta::window::VortelForm;

// A window with a dense frame (point step 1) or the start-up one.
struct Window {
    explicit Window(bool dense)
        : form(platform, dir.filePath(QStringLiteral("vortel.dat")))
    {
        if (dense) {
            emit form.picComplex->mouseDown(1, 0, 2, 2); // complexity 51
            form.Slider1->setValue(1);
        }
    }
    QTemporaryDir dir;
    orvanta::window::DesktopPlatform platform;
    VortelForm form;
};

void BM_FactorChange(benchmark::State& state)
{
    Window w(state.range(0) != 0);
    int value = 51;
    for (auto _ : state) {
        w.form.HScroll1->setValue(value);
        value = value == 51 ? 52 : 51;
        benchmark::DoNotOptimize(w.form.undoStack().index());
    }
}
BENCHMARK(BM_FactorChange)->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UndoRedo(benchmark::State& state)
{
    Window w(state.range(0) != 0);
    emit w.form.picAmplitude->mouseDown(1, 0, 200, 20);
    for (auto _ : state) {
        w.form.undo();
        w.form.redo();
        benchmark::DoNotOptimize(w.form.undoStack().index());
    }
}
BENCHMARK(BM_UndoRedo)->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return orvanta::bench::benchmarkMain(argc, argv);
}
