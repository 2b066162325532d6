#include "export/laser_view.h"

#include <algorithm>
#include <cmath>

#include "engine/colors.h"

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

} // namespace

void drawLaserView(const engine::Frame& frame, const ScanPath& path, engine::Surface& surface)
{
    if (path.ideal) {
        engine::drawFrame(frame, surface);
        return;
    }
    surface.clear();
    surface.setDrawWidth(kLineWidth);
    const auto s = std::size_t(path.subSamples);
    const double sampleSeconds = path.holdSeconds / double(s);
    BeamLines lines(surface);
    double atX = path.startX;
    double atY = path.startY;
    lines.moveTo(previewPointOf(atX, atY));
    for (std::size_t k = 0; k < path.points.size(); ++k) {
        const IldaPoint& p = path.points[k];
        const float* sx = &path.sampleX[k * s];
        const float* sy = &path.sampleY[k * s];
        if (!p.isLit()) {
            atX = sx[s - 1];
            atY = sy[s - 1];
            lines.moveTo(previewPointOf(atX, atY));
            continue;
        }
        if (frame.dots) {
            lines.flush();
            surface.setForeColor(engine::kWhite);
            surface.setDrawWidth(kDotWidth);
            const engine::FramePoint at = previewPointOf(path.x[k], path.y[k]);
            surface.point(at.x, at.y);
            surface.setDrawWidth(kLineWidth);
        }
        const engine::Rgb color = engine::colorOfIldaIndex(p.colorIndex);
        for (std::size_t j = 0; j < s; ++j) {
            const double speed = std::hypot(double(sx[j]) - atX, double(sy[j]) - atY) / sampleSeconds;
            atX = sx[j];
            atY = sy[j];
            lines.sweepTo(previewPointOf(atX, atY), dimmed(color, beamBrightness(speed)));
        }
    }
    lines.flush();
}

} // namespace orvanta::sequence
