// The playback and the preview, as the user meets them.
//
// BM_PlaybackAt30kpps/<frames>  a playback of the start-up figure at 30 kpps through the Preview
//                    button, 100 frames of it, and 32,000 frames of its lowest complexity at
//                    step 30 (a short frame, so that the run stays short):
//   played_to_planned  the played length on the playback's own clock over the sum of its frame
//                    times (1 is exact; the goal is within one frame's time of 1)
//   late_ms          how much longer than the sum it played
//   window_busy      the window thread's CPU time over the playback's wall time
// BM_PreviewDrawing/<painter>  the heavy frame (9,369 points, dots, mixed colours) drawn on the
//                    preview and looked at: the preview's own drawing (0), and a minimal
//                    rasteriser of the same lines and dots straight into an image (1), the floor.
// BM_KeyToFrameOnScreen  Right on the focused preview, the heavy design, to the stepped frame
//                    painted on the preview. BM_PressToPreviewOnScreen  a press on the amplitude
//                    panel to the new heavy frame painted on the preview.
//
// Goals: a ratio within a frame's time of 1; the preview within 4 x the floor; a press to the
// new preview on screen within 4 ms. On a 15-core 2.6 GHz machine under other load: 1.0000 with
// the end 2 us and 1 us late, the window thread 3 % and 6 % busy; the preview 370 us against
// 117 us (3.2 x; 3.7 ms when every line went through QPainter); key and press to screen 1.5 ms
// (5.1 ms and 5.4 ms before).

#include <chrono>
#include <cmath>
#include <ctime>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include "engine/design.h"
#include "engine/limits.h"
#include "export/frame_rule.h"
#include "window/desktop.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "window/surface_widget.h"

namespace {

using orvanta::engine::Design;
using orvanta::window::MainWindow;
using orvanta::window::SurfaceWidget;

class QuietDesktop : public orvanta::window::Desktop {
public:
    std::optional<orvanta::window::SaveTarget> askSavePath(orvanta::sequence::IldaFormat, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> askFilePath(FileDialog, const std::string&) override { return std::nullopt; }
    UnsavedChanges askUnsavedChanges(const std::string&) override { return UnsavedChanges::Discard; }
    void showSaveFailure(const std::string&) override {}
    void showOutputFailure(const std::string&) override {}
    void showFileFailure(const std::string&) override {}
    void showAbout(const std::string&) override {}
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Design heavyDesign()
{
    Design d;
    d.pointStep = 1;
    d.showPoints = true;
    d.color = orvanta::engine::limits::kColorMixed;
    return d;
}

struct Window {
    QTemporaryDir dir;
    QuietDesktop desktop;
    orvanta::window::SaveFileOutputs files;
    MainWindow window{desktop, files, dir.filePath(QStringLiteral("vortel.dat"))};
    Window()
    {
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    SurfaceWidget& preview() { return *window.findChild<SurfaceWidget*>(QStringLiteral("preview")); }
};

void BM_PlaybackAt30kpps(benchmark::State& state)
{
    const int frames = int(state.range(0));
    Window w;
    Design d;
    d.frameCount = float(frames);
    if (frames > 1000) {
        // A short frame: the lowest complexity at the widest point step.
        d.complexity = {{2, 101}, {492, 101}};
        d.pointStep = 30;
    }
    w.window.applyDesign(d);
    w.window.setPlaybackPace({30000, false});
    auto* button = w.window.findChild<QPushButton*>(QStringLiteral("previewButton"));
    double ratio = 0, late = 0, busy = 0;
    for (auto _ : state) {
        QSignalSpy finished(&w.window, &MainWindow::playbackFinished);
        const double cpu = threadCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!finished.wait(600000)) {
            state.SkipWithError("the playback did not end");
            return;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(wall);
        ratio = double(w.window.playedNanoseconds()) / double(w.window.plannedNanoseconds());
        late = double(w.window.playedNanoseconds() - w.window.plannedNanoseconds()) / 1e6;
        busy = (threadCpuSeconds() - cpu) / wall;
    }
    state.counters["played_to_planned"] = ratio;
    state.counters["late_ms"] = late;
    state.counters["window_busy"] = busy;
    state.counters["frame_points"] = w.window.frameOnShow()->pointCount();
}
BENCHMARK(BM_PlaybackAt30kpps)->Arg(100)->Arg(32000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor: each line a run of pixels from end to end (a DDA on the longer axis), each dot a
// 3 x 3 block, straight into the image's rows.
void minimalRasterise(QImage& image, const orvanta::engine::Frame& frame)
{
    image.fill(Qt::black);
    const int w = image.width();
    const int h = image.height();
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / 4;
    auto put = [&](int x, int y, QRgb c) {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h))
            bits[y * stride + x] = c;
    };
    auto line = [&](float x1, float y1, float x2, float y2, QRgb c) {
        const float dx = x2 - x1, dy = y2 - y1;
        const int n = int(std::max(std::abs(dx), std::abs(dy))) + 1;
        const float sx = dx / float(n), sy = dy / float(n);
        float x = x1, y = y1;
        for (int i = 0; i <= n; ++i, x += sx, y += sy)
            put(int(x), int(y), c);
    };
    auto p = [&](std::int32_t k) { return frame.curvePoint(k); };
    auto rgb = [](orvanta::engine::Rgb c) { return qRgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); };
    auto from = p(0);
    for (std::int32_t k = 1; k <= frame.curvePoints; ++k) {
        const auto to = p(k);
        if (frame.dots)
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    put(int(to.x) + i, int(to.y) + j, qRgb(255, 255, 255));
        line(from.x, from.y, to.x, to.y, rgb(frame.lineColor[std::size_t(k - 1)]));
        from = to;
    }
}

void BM_PreviewDrawing(benchmark::State& state)
{
    const auto frame = orvanta::sequence::frameAt(orvanta::envelope::sampled(heavyDesign()), 1);
    const int size = orvanta::engine::limits::kPreviewSize;
    if (state.range(0) == 0) {
        SurfaceWidget preview(QSize(size, size), Qt::black, SurfaceWidget::Border::Sunken);
        for (auto _ : state) {
            preview.showFrame(frame);
            benchmark::DoNotOptimize(preview.image().constBits());
        }
    } else {
        QImage image(size, size, QImage::Format_RGB32);
        for (auto _ : state) {
            minimalRasterise(image, *frame);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["points"] = frame->pointCount();
}
BENCHMARK(BM_PreviewDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Waits until the preview has painted once more than `before`.
bool painted(SurfaceWidget& preview, int before)
{
    QElapsedTimer limit;
    limit.start();
    while (preview.paintCount() == before) {
        if (limit.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

void BM_KeyToFrameOnScreen(benchmark::State& state)
{
    Window w;
    Design d = heavyDesign();
    d.frameCount = 32000;
    w.window.applyDesign(d);
    SurfaceWidget& preview = w.preview();
    preview.setFocus();
    QTest::keyClick(&preview, Qt::Key_Right); // on frame 1: then Right and Left each show another
    QTest::qWait(50);
    int key = 0;
    for (auto _ : state) {
        QTest::qWait(20); // past the preview's repaint interval
        const int before = preview.paintCount();
        const auto started = std::chrono::steady_clock::now();
        QTest::keyClick(&preview, (++key % 2) != 0 ? Qt::Key_Right : Qt::Key_Left);
        if (!painted(preview, before)) {
            state.SkipWithError("the preview did not paint");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["points"] = w.window.frameOnShow()->pointCount();
}
BENCHMARK(BM_KeyToFrameOnScreen)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_PressToPreviewOnScreen(benchmark::State& state)
{
    Window w;
    w.window.applyDesign(heavyDesign());
    SurfaceWidget& preview = w.preview();
    auto* panel = w.window.findChild<SurfaceWidget*>(QStringLiteral("amplitudePanel"));
    QTest::qWait(50);
    int row = 0;
    for (auto _ : state) {
        QTest::qWait(20);
        const int before = preview.paintCount();
        const auto started = std::chrono::steady_clock::now();
        // Alternating rows at the first column: each press a new frame of about 9,400 points.
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->contentsRect().topLeft() + QPoint(2, 50 + (++row % 2)));
        if (!painted(preview, before)) {
            state.SkipWithError("the preview did not paint");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["points"] = w.window.frameOnShow()->pointCount();
}
BENCHMARK(BM_PressToPreviewOnScreen)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
