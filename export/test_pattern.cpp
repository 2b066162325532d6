#include "export/test_pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/numeric.h"

namespace orvanta::sequence {

namespace {

// Points on each stroke: enough that the galvos draw straight edges and a round circle at the
// usual scan rates, few enough that the pattern repeats well above the eye's flicker.
constexpr int kEdgePoints = 48;
constexpr int kCrossPoints = 64;
constexpr int kCirclePoints = 192;
// A blanked move: the beam waits dark at its start, travels and waits at its end.
constexpr int kMovePoints = 10;

struct Point {
    double x;
    double y;
};

class PatternBuilder {
public:
    // A point of the square −1..1 as the output sends it.
    void add(Point p, bool lit)
    {
        const auto coordinate = [](double v) {
            return engine::toNearest<std::int16_t>(std::min(v * 32768.0, 32767.0));
        };
        const std::uint8_t level = lit ? 255 : 0;
        m_points.push_back({coordinate(p.x), coordinate(p.y), level, level, level});
        m_at = p;
    }
    // A lit line from where the beam is to `to`, its first point one step along.
    void line(Point to, int steps)
    {
        const Point from = m_at;
        for (int k = 1; k <= steps; ++k) {
            const double t = double(k) / steps;
            add({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, true);
        }
    }
    // A dark move from where the beam is to `to`, waiting at both ends.
    void move(Point to)
    {
        const Point from = m_at;
        for (int k = 0; k < kMovePoints; ++k) {
            const double t = std::clamp(double(k - 2) / (kMovePoints - 5), 0.0, 1.0);
            add({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, false);
        }
    }
    LaserPoints take() { return std::move(m_points); }

private:
    LaserPoints m_points;
    Point m_at{-1.0, -1.0};
};

} // namespace

LaserPoints testPatternPoints()
{
    PatternBuilder pattern;
    pattern.move({-1.0, -1.0});
    // The square, counter-clockwise from the bottom left.
    pattern.line({1.0, -1.0}, kEdgePoints);
    pattern.line({1.0, 1.0}, kEdgePoints);
    pattern.line({-1.0, 1.0}, kEdgePoints);
    pattern.line({-1.0, -1.0}, kEdgePoints);
    // The cross through the centre.
    pattern.move({-1.0, 0.0});
    pattern.line({1.0, 0.0}, kCrossPoints);
    pattern.move({0.0, -1.0});
    pattern.line({0.0, 1.0}, kCrossPoints);
    // The inscribed circle, from its rightmost point round to it again.
    pattern.move({1.0, 0.0});
    for (int k = 1; k <= kCirclePoints; ++k) {
        const double a = 2.0 * std::numbers::pi * k / kCirclePoints;
        pattern.add({std::cos(a), std::sin(a)}, true);
    }
    pattern.move({-1.0, -1.0});
    return pattern.take();
}

} // namespace orvanta::sequence
