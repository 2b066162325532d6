// The playback and the preview, as the user meets them.
//
// BM_PlaybackAt30kpps/<frames>  a playback of the start-up figure at 30 kpps through the Preview
//                    button, 100 frames of it, and 32,000 frames of its lowest complexity at
//                    step 30 (a short frame, so that the run stays short):
//   played_to_planned  the played length on the playback's own clock over the sum of its frame
//                    times (1 is exact; the goal is within one frame's time of 1)
//   late_ms          how much longer than the sum it played
//   window_busy      the window thread's CPU time over the playback's wall time
// BM_PreviewDrawing/<frame>/<painter>  a heavy frame drawn on the preview and looked at: the
//                    start-up envelopes' first frame at point step 1 with dots and mixed colours
//                    (frame 0, 9,369 points) and the "Quellin" preset's first frame likewise
//                    (frame 1); drawn by the preview itself (painter 0), by a minimal DDA of the
//                    same lines and dots straight into an image (1), and by a minimal Bresenham
//                    rasteriser of them (2), the floor.
//   press_to_preview_p90_ms  (BM_PressToPreviewOnScreen) the 90th percentile of its presses
// BM_LaserView/<window>  the laser view of the heavy frame drawn on the preview and looked at: the
//                    30K scanner at 30 kpps, its path computed and drawn through the preview's
//                    surface as it goes, with the frame's scan figures (window 0); and as the
//                    window shows it: the frame handed to the preview with its laserViewPainter
//                    and drawn when looked at (1), after the figures alone for the Points
//                    tooltip (2).
// BM_KeyToFrameOnScreen  Right on the focused preview, the heavy design, to the stepped frame
//                    painted on the preview. BM_PressToPreviewOnScreen  a press on the amplitude
//                    panel to the new heavy frame painted on the preview.
// BM_PressToLaserDatagram/<design>  a press on the amplitude panel, the laser output running at
//                    30 kpps to a receiver on the loopback, to the first datagram of the new
//                    frame there: the start-up design (0, 633 points) and the heavy one (1, 9,369
//                    points). The presses fall evenly over a frame time; the new frame waits for
//                    the frame boundary, so the time is about half a frame time (frame_ms), a
//                    whole one at worst (worst_ms).
// BM_OscToPreviewOnScreen  an OSC press message (/orvanta/amplitude ii) from a controller's
//                    socket on the loopback to the window's remote control, to the new heavy frame
//                    painted on the preview. BM_OscToLaserDatagram/<design>  the same message, the
//                    laser output running as in BM_PressToLaserDatagram, to the first datagram of
//                    the new frame at the laser.
//
// Goals: a ratio within a frame's time of 1; the preview within 2 x the Bresenham floor; the laser
// view within 2 x the preview's drawing of the same frame before one-pass drawing (309 us); a press
// to the new preview on screen within 4 ms at the 90th percentile; a press's frame at the laser
// within one frame time and 2 ms, and an OSC message's too.
// On a 15-core 2.6 GHz machine under other load: 1.0000 with the end 2 us and 1 us late, the
// window thread 3 % and 6 % busy; the preview 180 us against the Bresenham floor's 94 us for the
// start-up envelopes' heavy frame (1.9 x; 309 us, 3.3 x, when a frame went through one Surface
// call per dot and line, 3.7 ms when every line went through QPainter) and 114 us against 64 us
// for Quellin's (1.8 x; 204 us before); key and press to screen 1.0 ms, the press's 90th
// percentile 1.04 ms (1.28 ms before; 5.1 ms and 5.4 ms medians before that); the laser view
// 486 us, 490 us as the window draws it and 559 us with the figures (1.6 x and 1.8 x the 309 us;
// 623 us before thin lines wholly inside the image skipped the cut and the tests); press
// to the laser's first datagram 10.9 ms (worst 21.3 ms) for the start-up design, 161 ms (worst
// 312 ms) for the heavy one: half a frame time and one. An OSC message to the preview on screen
// 0.73 ms (90th percentile 0.94 ms); to the laser's first datagram 10.9 ms (worst 21.13 ms
// against a frame time of 21.1 ms) and 161 ms (worst 312.4 ms against 312.3 ms).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/design.h"
#include "engine/limits.h"
#include "engine/settings_file.h"
#include "envelope/presets.h"
#include "export/frame_rule.h"
#include "export/idn_packets.h"
#include "export/osc_packet.h"
#include "export/laser_view.h"
#include "export/scanner_model.h"
#include "document/desktop.h"
#include "document/laser_output.h"
#include "document/document.h"
#include "document/osc_server.h"
#include "document/playback.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "window/laser_view_drawing.h"
#include "window/surface_widget.h"

namespace {

using orvanta::engine::Design;
using orvanta::window::MainWindow;
using orvanta::window::SurfaceWidget;

class QuietDesktop : public orvanta::document::Desktop {
public:
    std::optional<orvanta::document::SaveTarget> askSavePath(orvanta::sequence::IldaFormat, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> askFilePath(FileDialog, const std::string&) override { return std::nullopt; }
    UnsavedChanges askUnsavedChanges(const std::string&) override { return UnsavedChanges::Discard; }
    Recovery askRecovery(const std::string&) override { return Recovery::Discard; }
    ChangedFile askChangedFile(const std::string&) override { return ChangedFile::Cancel; }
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
    d.color = orvanta::engine::ColorChoice::Mixed;
    return d;
}

struct Window {
    QTemporaryDir dir;
    QuietDesktop desktop;
    orvanta::window::SaveFileOutputs files;
    MainWindow window{desktop, files, dir.filePath(QString::fromLatin1(orvanta::engine::kSettingsFileName))};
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
    d.frameCount = frames;
    if (frames > 1000) {
        // A short frame: the lowest complexity at the widest point step.
        d.complexity = {{2, 101}, {492, 101}};
        d.pointStep = 30;
    }
    w.window.document().applyDesign(d);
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
        ratio = double(w.window.playback().playedNanoseconds()) / double(w.window.playback().plannedNanoseconds());
        late = double(w.window.playback().playedNanoseconds() - w.window.playback().plannedNanoseconds()) / 1e6;
        busy = (threadCpuSeconds() - cpu) / wall;
    }
    state.counters["played_to_planned"] = ratio;
    state.counters["late_ms"] = late;
    state.counters["window_busy"] = busy;
    state.counters["frame_points"] = w.window.document().frameOnShow()->pointCount();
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

// The classic floor: each line Bresenham's from its ends' pixels to each other, each dot a 3 x 3
// block, every pixel tested against the image's edges.
void bresenhamRasterise(QImage& image, const orvanta::engine::Frame& frame)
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
    auto line = [&](int x0, int y0, int x1, int y1, QRgb c) {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            put(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    };
    auto rgb = [](orvanta::engine::Rgb c) { return qRgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); };
    auto from = frame.curvePoint(0);
    for (std::int32_t k = 1; k <= frame.curvePoints; ++k) {
        const auto to = frame.curvePoint(k);
        if (frame.dots)
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    put(int(to.x) + i, int(to.y) + j, qRgb(255, 255, 255));
        line(int(from.x), int(from.y), int(to.x), int(to.y), rgb(frame.lineColor[std::size_t(k - 1)]));
        from = to;
    }
}

Design quellinDesign()
{
    Design d;
    for (const orvanta::envelope::Preset& p : orvanta::envelope::presets())
        if (p.name == "Quellin")
            d = orvanta::envelope::applyPreset(Design{}, p).design.design;
    d.pointStep = 1;
    d.showPoints = true;
    d.color = orvanta::engine::ColorChoice::Mixed;
    return d;
}

void BM_PreviewDrawing(benchmark::State& state)
{
    const Design design = state.range(0) == 0 ? heavyDesign() : quellinDesign();
    const auto frame = orvanta::sequence::frameAt(orvanta::envelope::sampled(design), 1);
    const int size = orvanta::engine::limits::kPreviewSize;
    if (state.range(1) == 0) {
        SurfaceWidget preview(QSize(size, size), Qt::black, SurfaceWidget::Border::Sunken);
        for (auto _ : state) {
            preview.showFrame(frame);
            benchmark::DoNotOptimize(preview.image().constBits());
        }
    } else {
        QImage image(size, size, QImage::Format_RGB32);
        for (auto _ : state) {
            if (state.range(1) == 1)
                minimalRasterise(image, *frame);
            else
                bresenhamRasterise(image, *frame);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["points"] = frame->pointCount();
}
BENCHMARK(BM_PreviewDrawing)->ArgNames({"frame", "painter"})->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

void BM_LaserView(benchmark::State& state)
{
    const auto frame = orvanta::sequence::frameAt(orvanta::envelope::sampled(heavyDesign()), 1);
    const int size = orvanta::engine::limits::kPreviewSize;
    SurfaceWidget preview(QSize(size, size), Qt::black, SurfaceWidget::Border::Sunken);
    const auto model = std::make_shared<const orvanta::sequence::ScanModel>(orvanta::sequence::scanner30K(), 30000);
    if (state.range(0) == 0) {
        for (auto _ : state) {
            const auto figures = orvanta::sequence::drawLaserView(*frame, *model, preview);
            benchmark::DoNotOptimize(figures.maxLitDeviation);
            benchmark::DoNotOptimize(preview.image().constBits());
        }
    } else {
        // As the window shows a frame with the laser view on: (2) its figures for the Points
        // tooltip, then (1, 2) the frame handed to the preview, drawn when looked at.
        const bool figured = state.range(0) == 2;
        for (auto _ : state) {
            if (figured) {
                const auto figures = orvanta::sequence::scanFigures(*frame, *model);
                benchmark::DoNotOptimize(figures.maxLitDeviation);
            }
            preview.showFrame(frame, orvanta::window::laserViewPainter(frame, model));
            benchmark::DoNotOptimize(preview.image().constBits());
        }
    }
    state.counters["points"] = frame->pointCount();
}
BENCHMARK(BM_LaserView)->ArgName("window")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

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
    w.window.document().applyDesign(d);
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
    state.counters["points"] = w.window.document().frameOnShow()->pointCount();
}
BENCHMARK(BM_KeyToFrameOnScreen)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// Times each press (a function of the row to press at that returns when the press was made) to
// the new heavy frame painted on the preview, alternating rows at the first column so that each
// press is a new frame of about 9,400 points; the 90th percentile goes in the counter named.
template <class Press>
void timePressesToPreview(benchmark::State& state, Window& w, Press press, const char* p90Counter)
{
    SurfaceWidget& preview = w.preview();
    QTest::qWait(50);
    int row = 0;
    std::vector<double> times;
    for (auto _ : state) {
        QTest::qWait(20);
        const int before = preview.paintCount();
        const auto pressed = press(50 + (++row % 2));
        if (!painted(preview, before)) {
            state.SkipWithError("the preview did not paint");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    state.counters["points"] = w.window.document().frameOnShow()->pointCount();
    if (!times.empty())
        state.counters[p90Counter] = times[(times.size() * 9 + 9) / 10 - 1] * 1000;
}

void BM_PressToPreviewOnScreen(benchmark::State& state)
{
    Window w;
    w.window.document().applyDesign(heavyDesign());
    auto* panel = w.window.findChild<SurfaceWidget*>(QStringLiteral("amplitudePanel"));
    timePressesToPreview(
        state, w,
        [panel](int row) {
            const auto started = std::chrono::steady_clock::now();
            QTest::mouseClick(panel, Qt::LeftButton, {}, panel->contentsRect().topLeft() + QPoint(2, row));
            return started;
        },
        "press_to_preview_p90_ms");
}
BENCHMARK(BM_PressToPreviewOnScreen)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// A laser server's socket on the loopback, as little as the bench needs: it puts the frames of
// the stream back together and tells when the first datagram of a frame with given samples came.
class LoopbackLaser {
public:
    LoopbackLaser()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        const int size = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    ~LoopbackLaser() { ::close(m_fd); }
    std::uint16_t port() const { return m_port; }

    // Reads until a whole frame with these samples has arrived; the arrival of its first
    // datagram, or nothing after 5 s. The window's events run meanwhile.
    std::optional<std::chrono::steady_clock::time_point> firstDatagramOf(const std::vector<std::uint8_t>& samples)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<std::uint8_t> d(65536);
        while (std::chrono::steady_clock::now() < limit) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 1) <= 0) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                continue;
            }
            const ssize_t got = ::recv(m_fd, d.data(), d.size(), 0);
            const auto arrived = std::chrono::steady_clock::now();
            if (got < 12)
                continue;
            const std::uint8_t* m = d.data() + 4;
            const bool cclf = (m[2] & 0x40) != 0;
            const std::uint8_t chunk = m[3];
            const std::uint8_t* q = m + 8;
            const std::uint8_t* end = d.data() + got;
            if (cclf && chunk != 0xC0) {
                if (chunk == 0x00)
                    continue; // the close
                q += 4 + 4 * std::size_t(q[0]); // the configuration and its dictionary
            }
            bool whole = false;
            if (chunk == 0x02 || chunk == 0x03) {
                m_frame.assign(q + 4, end);
                m_started = arrived;
                m_inFrame = chunk == 0x03;
                whole = chunk == 0x02;
            } else if (chunk == 0xC0 && m_inFrame) {
                m_frame.insert(m_frame.end(), q, end);
                m_inFrame = !cclf;
                whole = cclf;
            }
            if (whole && m_frame == samples)
                return m_started;
        }
        return std::nullopt;
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::vector<std::uint8_t> m_frame;
    bool m_inFrame = false;
    std::chrono::steady_clock::time_point m_started;
};

void BM_PressToLaserDatagram(benchmark::State& state)
{
    Window w;
    if (state.range(0) != 0)
        w.window.document().applyDesign(heavyDesign());
    LoopbackLaser laser;
    const int rate = 30000;
    w.window.startLaserOutput({QStringLiteral("127.0.0.1"), laser.port()}, rate);
    auto* panel = w.window.findChild<SurfaceWidget*>(QStringLiteral("amplitudePanel"));
    if (!laser.firstDatagramOf(orvanta::sequence::idnSamplesOf(*w.window.document().frameOnShow()).bytes)) {
        state.SkipWithError("the laser got no frame");
        return;
    }
    const auto frameTime = std::chrono::microseconds(
        orvanta::sequence::idnFrameMicroseconds(std::size_t(w.window.document().frameOnShow()->pointCount()), rate));
    const int iterations = int(state.max_iterations);
    int row = 0;
    double worst = 0;
    for (auto _ : state) {
        // The presses come at offsets spread evenly over a frame time from the boundary the last
        // frame arrived at, as a user's presses fall anywhere in a frame.
        const auto until = std::chrono::steady_clock::now() + frameTime * (row % iterations) / iterations;
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Alternating rows at the first column: each press a new frame.
        const QPoint at = panel->contentsRect().topLeft() + QPoint(2, 50 + (++row % 2));
        const auto before = w.window.document().frameOnShow();
        const auto pressed = std::chrono::steady_clock::now();
        QTest::mousePress(panel, Qt::LeftButton, {}, at);
        if (w.window.document().frameOnShow() == before) {
            state.SkipWithError("the press made no new frame");
            return;
        }
        const auto arrived = laser.firstDatagramOf(orvanta::sequence::idnSamplesOf(*w.window.document().frameOnShow()).bytes);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, at);
        if (!arrived) {
            state.SkipWithError("the new frame did not reach the laser");
            return;
        }
        const double seconds = std::chrono::duration<double>(*arrived - pressed).count();
        worst = std::max(worst, seconds * 1000);
        state.SetIterationTime(seconds);
    }
    const std::int32_t points = w.window.document().frameOnShow()->pointCount();
    state.counters["points"] = points;
    state.counters["frame_ms"] = double(frameTime.count()) / 1000;
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_PressToLaserDatagram)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// A controller's socket on the loopback that sends OSC messages to the window's remote control.
class OscController {
public:
    explicit OscController(std::uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        m_to.sin_family = AF_INET;
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_to.sin_port = htons(port);
    }
    ~OscController() { ::close(m_fd); }
    // A press on the amplitude panel at column 2 and the row; the time it went.
    std::chrono::steady_clock::time_point press(int row)
    {
        const auto bytes = orvanta::sequence::encodeOscMessage({"/orvanta/amplitude", {std::int32_t(2), std::int32_t(row)}});
        const auto sent = std::chrono::steady_clock::now();
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to);
        return sent;
    }

private:
    int m_fd = -1;
    sockaddr_in m_to{};
};

bool listening(MainWindow& window)
{
    return window.remoteControl().listen({"127.0.0.1", 0}).isEmpty();
}

void BM_OscToPreviewOnScreen(benchmark::State& state)
{
    Window w;
    w.window.document().applyDesign(heavyDesign());
    if (!listening(w.window)) {
        state.SkipWithError("the remote control does not listen");
        return;
    }
    OscController controller(w.window.remoteControl().port());
    timePressesToPreview(state, w, [&controller](int row) { return controller.press(row); }, "osc_to_preview_p90_ms");
}
BENCHMARK(BM_OscToPreviewOnScreen)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_OscToLaserDatagram(benchmark::State& state)
{
    Window w;
    if (state.range(0) != 0)
        w.window.document().applyDesign(heavyDesign());
    if (!listening(w.window)) {
        state.SkipWithError("the remote control does not listen");
        return;
    }
    OscController controller(w.window.remoteControl().port());
    LoopbackLaser laser;
    const int rate = 30000;
    w.window.startLaserOutput({QStringLiteral("127.0.0.1"), laser.port()}, rate);
    if (!laser.firstDatagramOf(orvanta::sequence::idnSamplesOf(*w.window.document().frameOnShow()).bytes)) {
        state.SkipWithError("the laser got no frame");
        return;
    }
    const auto frameTime = std::chrono::microseconds(
        orvanta::sequence::idnFrameMicroseconds(std::size_t(w.window.document().frameOnShow()->pointCount()), rate));
    const int iterations = int(state.max_iterations);
    int row = 0;
    double worst = 0;
    for (auto _ : state) {
        // The messages come at offsets spread evenly over a frame time, as a controller's do.
        const auto until = std::chrono::steady_clock::now() + frameTime * (row % iterations) / iterations;
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const auto before = w.window.document().frameOnShow();
        const auto sent = controller.press(50 + (++row % 2));
        QElapsedTimer limit;
        limit.start();
        while (w.window.document().frameOnShow() == before && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (w.window.document().frameOnShow() == before) {
            state.SkipWithError("the message made no new frame");
            return;
        }
        const auto arrived = laser.firstDatagramOf(orvanta::sequence::idnSamplesOf(*w.window.document().frameOnShow()).bytes);
        if (!arrived) {
            state.SkipWithError("the new frame did not reach the laser");
            return;
        }
        const double seconds = std::chrono::duration<double>(*arrived - sent).count();
        worst = std::max(worst, seconds * 1000);
        state.SetIterationTime(seconds);
    }
    state.counters["points"] = w.window.document().frameOnShow()->pointCount();
    state.counters["frame_ms"] = double(frameTime.count()) / 1000;
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_OscToLaserDatagram)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
