#include "export/laser_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/colors.h"
#include "export/scan_steps.h"

namespace orvanta::sequence {

namespace {

// The file's coordinates are the preview's pixels, to nearest, moved to the centre 127 and
// scaled by 256, with Y turned over (ILDA's Y grows upwards, the preview's rows downwards).
constexpr double kPreviewCentre = 127.0;
constexpr double kUnitsPerPixel = 256.0;

constexpr int kDotWidth = 3;
constexpr int kLineWidth = 1;

// Sub-samples are joined into one line while it stays shorter than this, in pixels: along a
// line this short the path cannot bend by a visible amount.
constexpr float kLongestJoinedLine = 1.5f;

} // namespace

engine::FramePoint previewPointOf(double ildaX, double ildaY)
{
    return {float(kPreviewCentre + ildaX / kUnitsPerPixel), float(kPreviewCentre - ildaY / kUnitsPerPixel)};
}

double beamBrightness(double speed)
{
    return speed <= kFullBrightnessSpeed ? 1.0 : kFullBrightnessSpeed / speed;
}

engine::Rgb dimmed(engine::Rgb color, double brightness)
{
    if (brightness >= 1.0)
        return color;
    const auto channel = [&](std::uint8_t c) { return std::uint8_t(std::lround(double(c) * brightness)); };
    return engine::rgb(channel(engine::redOf(color)), channel(engine::greenOf(color)), channel(engine::blueOf(color)));
}

namespace {

// Joins consecutive lit sub-segments of one colour into lines up to kLongestJoinedLine long.
class BeamLines {
public:
    explicit BeamLines(engine::Surface& surface) : m_surface(surface) {}

    // The beam moved on to `to` with the beam off.
    void moveTo(engine::FramePoint to)
    {
        flush();
        m_from = to;
    }
    // The beam swept from where it was to `to` in `color`.
    void sweepTo(engine::FramePoint to, engine::Rgb color)
    {
        if (m_pending) {
            const float dx = to.x - m_from.x;
            const float dy = to.y - m_from.y;
            if (color == m_color && dx * dx + dy * dy <= kLongestJoinedLine * kLongestJoinedLine) {
                m_to = to;
                return;
            }
            flush();
        }
        m_pending = true;
        m_to = to;
        m_color = color;
    }
    void flush()
    {
        if (!m_pending)
            return;
        m_surface.lineWithColor(m_from.x, m_from.y, m_to.x, m_to.y, m_color);
        m_from = m_to;
        m_pending = false;
    }

private:
    engine::Surface& m_surface;
    engine::FramePoint m_from;
    engine::FramePoint m_to;
    engine::Rgb m_color = 0;
    bool m_pending = false;
};

// Draws a path hold by hold, as the laser view shows it.
class BeamPainter {
public:
    BeamPainter(const engine::Frame& frame, int subSamples, double holdSeconds, double startX, double startY,
                engine::Surface& surface)
        : m_surface(surface)
        , m_lines(surface)
        , m_subSamples(std::size_t(subSamples))
        , m_dots(frame.dots)
    {
        // v0 as pixels a sub-sample, squared: a step no longer than that is drawn in full
        // colour, a longer one of d pixels at v0 / v = sqrt(fullStep / d^2).
        const double fullStepPixels = kFullBrightnessSpeed * holdSeconds / double(subSamples) / kUnitsPerPixel;
        m_fullStep = float(fullStepPixels * fullStepPixels);
        surface.clear();
        surface.setDrawWidth(kLineWidth);
        m_at = previewPointOf(startX, startY);
        m_lines.moveTo(m_at);
    }

    // The hold of point p: where the beam is at its sub-samples, and at its end (x, y).
    void hold(const IldaPoint& p, const float* sx, const float* sy, double x, double y)
    {
        const std::size_t s = m_subSamples;
        if (!p.isLit()) {
            m_at = previewPointOf(sx[s - 1], sy[s - 1]);
            m_lines.moveTo(m_at);
            return;
        }
        if (m_dots) {
            m_lines.flush();
            m_surface.setForeColor(engine::kWhite);
            m_surface.setDrawWidth(kDotWidth);
            const engine::FramePoint dot = previewPointOf(x, y);
            m_surface.point(dot.x, dot.y);
            m_surface.setDrawWidth(kLineWidth);
        }
        const engine::Rgb color = engine::colorOfIldaIndex(p.colorIndex);
        for (std::size_t j = 0; j < s; ++j) {
            // As previewPointOf, in floats: the sum rounds once either way.
            const engine::FramePoint to{float(kPreviewCentre) + sx[j] / float(kUnitsPerPixel),
                                        float(kPreviewCentre) - sy[j] / float(kUnitsPerPixel)};
            const float dx = to.x - m_at.x;
            const float dy = to.y - m_at.y;
            const float step = dx * dx + dy * dy;
            m_lines.sweepTo(to, step <= m_fullStep ? color : dimmed(color, std::sqrt(double(m_fullStep) / double(step))));
            m_at = to;
        }
    }

    void finish() { m_lines.flush(); }

private:
    engine::Surface& m_surface;
    BeamLines m_lines;
    const std::size_t m_subSamples;
    const bool m_dots;
    float m_fullStep = 0;
    engine::FramePoint m_at;
};

} // namespace

void drawLaserView(const engine::Frame& frame, const ScanPath& path, engine::Surface& surface)
{
    if (path.ideal) {
        engine::drawFrame(frame, surface);
        return;
    }
    BeamPainter painter(frame, path.subSamples, path.holdSeconds, path.startX, path.startY, surface);
    const auto s = std::size_t(path.subSamples);
    for (std::size_t k = 0; k < path.points.size(); ++k)
        painter.hold(path.points[k], &path.sampleX[k * s], &path.sampleY[k * s], path.x[k], path.y[k]);
    painter.finish();
}

ScanFigures drawLaserView(const engine::Frame& frame, const ScanModel& model, engine::Surface& surface)
{
    if (model.scanner().ideal) {
        engine::drawFrame(frame, surface);
        return scanFigures(frame, model);
    }
    using scan_steps::Axis;
    std::vector<IldaPoint> points;
    ildaPointsOf(frame, points);
    scan_steps::FiguresSum sum;
    const int s = model.subSamples();
    std::array<float, ScanModel::kMostSubSamples> sx{};
    std::array<float, ScanModel::kMostSubSamples> sy{};
    std::optional<BeamPainter> painter;
    scan_steps::runScan(points, model, [&](std::size_t k, double x, double y, const Axis& ax, const Axis& ay) {
        const IldaPoint& p = points[k];
        if (!painter)
            painter.emplace(frame, s, model.holdSeconds(), double(p.x) + ax.error, double(p.y) + ay.error, surface);
        // Computed as simulateScan computes them, so that the picture is the path's.
        for (int j = 0; j + 1 < s; ++j) {
            sx[std::size_t(j)] = scan_steps::subSampleAt(model, j, p.x, ax);
            sy[std::size_t(j)] = scan_steps::subSampleAt(model, j, p.y, ay);
        }
        sx[std::size_t(s - 1)] = float(x);
        sy[std::size_t(s - 1)] = float(y);
        painter->hold(p, sx.data(), sy.data(), x, y);
        sum.add(p, x, y);
    });
    if (painter) {
        painter->finish();
    } else {
        // A frame without points: a cleared preview, as from a path without points.
        surface.clear();
        surface.setDrawWidth(kLineWidth);
    }
    return sum.figures();
}

} // namespace orvanta::sequence
