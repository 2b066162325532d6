// Cost of keeping and reopening a figure, for the largest design there is: a breakpoint on every
// column 2..492 of both envelopes (491 each, about 52 kB of text).
//   BM_DesignToJson / BM_DesignFromJson: the text alone, written and read with every check.
//   BM_SaveDesignFile: the text written to a file through QSaveFile, as the window saves it.
//   BM_OpenDesignInWindow: the file read, checked and shown in the window (both panels drawn,
//     both envelopes sampled, every control set, the preview redrawn).
//
// Goal: opening or saving the largest design takes well under 50 ms, so that a person never
// waits for either.

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include "window/design_actions.h"
#include "window/design_file.h"
#include "window/platform.h"
#include "window/vortel_form.h"

namespace orvanta {
namespace {

engine::Design largest()
{
    engine::Design d;
    for (std::int16_t column = 2; column <= 492; ++column) {
        d.amplitude.push_back({column, std::int16_t(column % 103)});
        d.complexity.push_back({column, std::int16_t((column * 7) % 103)});
    }
    d.scroll1 = -199;
    d.scroll2 = 499;
    d.pointStep = 1;
    d.color = 6;
    d.showPoints = true;
    d.frameCount = 32000;
    return d;
}

void BM_DesignToJson(benchmark::State& bench)
{
    const engine::Design d = largest();
    for (auto _ : bench)
        benchmark::DoNotOptimize(window::designToJson(d));
    bench.counters["bytes"] = double(window::designToJson(d).size());
}

void BM_DesignFromJson(benchmark::State& bench)
{
    const QByteArray text = window::designToJson(largest());
    for (auto _ : bench) {
        const auto read = window::designFromJson(text);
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
    const engine::Design d = largest();
    for (auto _ : bench) {
        if (!window::writeDesignFile(path, d).isEmpty()) {
            bench.SkipWithError("the save failed");
            return;
        }
    }
}

// Opens the design without any dialog; a refusal would be counted.
class BenchPlatform : public window::DesktopPlatform {
public:
    std::optional<sequence::SaveTarget> askSavePath(sequence::IldaFormat) override { return std::nullopt; }
    void showSaveFailure(const std::string&) override {}
    void showAbout(const std::string&) override {}
    std::optional<std::string> askFilePath(FileDialog) override { return std::nullopt; }
    void showFileFailure(const std::string& text) override { failures << QString::fromStdString(text); }
    QStringList failures;
};

void BM_OpenDesignInWindow(benchmark::State& bench)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.orvanta"));
    if (!window::writeDesignFile(path, largest()).isEmpty()) {
        bench.SkipWithError("the design could not be written");
        return;
    }
    BenchPlatform platform;
    window::VortelForm form(platform, dir.filePath(QStringLiteral("vortel.dat")));
    form.show();
    QCoreApplication::processEvents();
    for (auto _ : bench) {
        if (!form.designActions().openDesign(path)) {
            bench.SkipWithError("the design was refused");
            return;
        }
        // What the user sees: the panels and the preview as they are painted.
        benchmark::DoNotOptimize(form.picPreview->image().constBits());
        benchmark::DoNotOptimize(form.picAmplitude->image().constBits());
        benchmark::DoNotOptimize(form.picComplex->image().constBits());
    }
}

BENCHMARK(BM_DesignToJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesignFromJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveDesignFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDesignInWindow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta

int main(int argc, char** argv)
{
    return orvanta::bench::benchmarkMain(argc, argv);
}
