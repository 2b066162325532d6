// The cost of keeping the history: one change of a division factor as the user makes it (the new
// design, its frame computed and shown, the step put on the stack), and one undo with its redo,
// which put back the designs and the frames they keep.

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include "engine/design.h"
#include "engine/settings_file.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/playback.h"
#include "window/main_window.h"
#include "window/platform.h"

namespace {

using orvanta::engine::Design;

class BenchDesktop : public orvanta::document::Desktop {
public:
    std::optional<orvanta::document::SaveTarget> askSavePath(orvanta::sequence::IldaFormat, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> askFilePath(FileDialog, const std::string&) override { return std::nullopt; }
    UnsavedChanges askUnsavedChanges(const std::string&) override { return UnsavedChanges::Discard; }
    Recovery askRecovery(const std::string&) override { return Recovery::Discard; }
    ChangedFile askChangedFile(const std::string&) override { return ChangedFile::Cancel; }
    void showOutputFailure(const std::string&) override {}
    void showSaveFailure(const std::string&) override {}
    void showFileFailure(const std::string&) override {}
    void showAbout(const std::string&) override {}
};

// A window with a dense frame (point step 1, complexity 51: thousands of points) or the start-up one.
struct Window {
    explicit Window(bool dense)
        : window(desktop, files, dir.filePath(QString::fromLatin1(orvanta::engine::kSettingsFileName)))
    {
        if (dense) {
            Design d;
            d.complexity = {{2, 2}, {492, 52}};
            d.pointStep = 1;
            window.document().applyDesign(d);
        }
        factor1 = window.findChild<QScrollBar*>(QStringLiteral("factor1ScrollBar"));
    }
    QTemporaryDir dir;
    BenchDesktop desktop;
    orvanta::window::SaveFileOutputs files;
    orvanta::window::MainWindow window;
    QScrollBar* factor1 = nullptr;
};

void BM_FactorChange(benchmark::State& state)
{
    Window w(state.range(0) != 0);
    if (!w.factor1) {
        state.SkipWithError("the window has no factor1ScrollBar");
        return;
    }
    int value = 51;
    for (auto _ : state) {
        w.factor1->setValue(value);
        value = value == 51 ? 52 : 51;
        benchmark::DoNotOptimize(w.window.document().undoStack().index());
    }
    state.counters["points"] = double(w.window.document().frameOnShow()->pointCount());
}
BENCHMARK(BM_FactorChange)->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UndoRedo(benchmark::State& state)
{
    Window w(state.range(0) != 0);
    Design d = w.window.document().design();
    d.amplitude.insert(d.amplitude.begin() + 1, {200, 20});
    w.window.document().applyDesign(d);
    for (auto _ : state) {
        w.window.undo();
        w.window.redo();
        benchmark::DoNotOptimize(w.window.document().undoStack().index());
    }
    state.counters["points"] = double(w.window.document().frameOnShow()->pointCount());
}
BENCHMARK(BM_UndoRedo)->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
