// Cost of keeping and reopening a figure, for the largest design there is: a breakpoint on every
// column 2..492 of both envelopes (491 each, about 52 kB of text).
//   BM_DesignToJson / BM_DesignFromJson: the text alone, written and read with every check.
//   BM_SaveDesignFile: the design saved by the window through its output files (atomic files), as
//     the preview's menu saves it.
//   BM_OpenDesignInWindow: the file read, checked and shown in the window (both panels drawn,
//     both envelopes sampled, every control set, the preview redrawn), one step of the history.
//
// Goal: opening or saving the largest design takes well under 50 ms, so that a person never
// waits for either.

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "engine/design.h"
#include "engine/limits.h"
#include "engine/settings_file.h"
#include "document/desktop.h"
#include "document/design_file.h"
#include "document/document.h"
#include "document/playback.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "window/surface_widget.h"

namespace orvanta {
namespace {

engine::Design largest()
{
    engine::Design d;
    d.amplitude.clear();
    d.complexity.clear();
    for (std::int16_t column = engine::limits::kFirstColumn; column <= engine::limits::kLastColumn; ++column) {
        d.amplitude.push_back({column, std::int16_t(column % engine::limits::kPanelHeight)});
        d.complexity.push_back({column, std::int16_t((column * 7) % engine::limits::kPanelHeight)});
    }
    d.factor1Scroll = -199;
    d.factor2Scroll = 499;
    d.pointStep = 1;
    d.color = engine::ColorChoice::Mixed;
    d.showPoints = true;
    d.frameCount = engine::limits::kMaxFrames;
    return d;
}

// Answers no dialog and keeps the failures it is told, so that a refusal stops the benchmark.
class BenchDesktop : public document::Desktop {
public:
    std::optional<document::SaveTarget> askSavePath(sequence::IldaFormat, const std::string&) override { return std::nullopt; }
    std::optional<std::string> askFilePath(FileDialog, const std::string&) override { return std::nullopt; }
    UnsavedChanges askUnsavedChanges(const std::string&) override { return UnsavedChanges::Discard; }
    Recovery askRecovery(const std::string&) override { return Recovery::Discard; }
    ChangedFile askChangedFile(const std::string&) override { return ChangedFile::Cancel; }
    void showOutputFailure(const std::string&) override {}
    void showSaveFailure(const std::string& text) override { failure = text; }
    void showFileFailure(const std::string& text) override { failure = text; }
    void showAbout(const std::string&) override {}
    std::string failure;
};

void BM_DesignToJson(benchmark::State& bench)
{
    const engine::Design d = largest();
    for (auto _ : bench)
        benchmark::DoNotOptimize(document::designToJson(d));
    bench.counters["bytes"] = double(document::designToJson(d).size());
}

void BM_DesignFromJson(benchmark::State& bench)
{
    const QByteArray text = document::designToJson(largest());
    for (auto _ : bench) {
        const auto read = document::designFromJson(text);
        if (!read.design) {
            bench.SkipWithError("the design was refused");
            return;
        }
    }
}

void BM_SaveDesignFile(benchmark::State& bench)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.orvanta"));
    BenchDesktop desktop;
    window::SaveFileOutputs files;
    window::MainWindow window(desktop, files, dir.filePath(QString::fromLatin1(orvanta::engine::kSettingsFileName)));
    window.document().applyDesign(largest());
    for (auto _ : bench) {
        if (!window.saveDesignFile(path)) {
            bench.SkipWithError(desktop.failure.c_str());
            return;
        }
    }
}

void BM_OpenDesignInWindow(benchmark::State& bench)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.orvanta"));
    BenchDesktop desktop;
    window::SaveFileOutputs files;
    window::MainWindow window(desktop, files, dir.filePath(QString::fromLatin1(orvanta::engine::kSettingsFileName)));
    window.document().applyDesign(largest());
    if (!window.saveDesignFile(path)) {
        bench.SkipWithError(desktop.failure.c_str());
        return;
    }
    window.document().applyDesign(engine::Design{});
    window.show();
    auto* preview = window.findChild<window::SurfaceWidget*>(QStringLiteral("preview"));
    auto* amplitude = window.findChild<window::SurfaceWidget*>(QStringLiteral("amplitudePanel"));
    auto* complexity = window.findChild<window::SurfaceWidget*>(QStringLiteral("complexityPanel"));
    if (!preview || !amplitude || !complexity) {
        bench.SkipWithError("the window has no preview or panels");
        return;
    }
    for (auto _ : bench) {
        if (!window.openDesignFile(path)) {
            bench.SkipWithError(desktop.failure.c_str());
            return;
        }
        // What the user sees: the panels and the preview as they are painted.
        benchmark::DoNotOptimize(preview->image().constBits());
        benchmark::DoNotOptimize(amplitude->image().constBits());
        benchmark::DoNotOptimize(complexity->image().constBits());
    }
}

BENCHMARK(BM_DesignToJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesignFromJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDesignFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDesignInWindow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
