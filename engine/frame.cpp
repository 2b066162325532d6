#include "engine/frame.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/colors.h"
#include "engine/numeric.h"

namespace orvanta::engine {

namespace {

// Radians per degree as the curve has always used it. It is deliberately the decimal 0.0174533
// and not pi/180: 360 steps of one degree overshoot a full turn by about 0.0000027 rad, and the
// saved figures depend on exactly these angles, so it must not be "corrected".
constexpr double kRadiansPerDegree = 0.0174533;

// Entries the two closings add after the last curve point (Float: the return path overwrites the
// last curve point and adds nine more; Integer: two copies of point 1).
constexpr std::int32_t kIntegerClosing = 2;
constexpr std::int32_t kFloatClosing = 9;

constexpr int kReturnSteps = 10;

// The complexity the curve uses: the Integer algorithm takes its integer part.
float effectiveComplexity(const FrameParameters& parameters, float complexity)
{
    if (parameters.algorithm == Algorithm::Integer)
        return float(integerPart<std::int32_t>(complexity));
    return complexity;
}

// The frame's degree count; the product of a float and 360 is exact in double.
std::int32_t degreeCount(float complexity)
{
    return toNearest<std::int32_t>(double(complexity) * 360.0);
}

} // namespace

std::int32_t fittingStep(std::int32_t degrees, std::int32_t step, Algorithm algorithm)
{
    if (degrees < 1)
        return step; // no curve points at all: the closing alone always fits
    const std::int32_t closing = algorithm == Algorithm::Integer ? kIntegerClosing : kFloatClosing;
    const std::int32_t maxCurvePoints = kMaxPoint - closing;
    // floor((degrees - 1) / s) + 1 <= maxCurvePoints  <=>  s >= floor((degrees - 1) / maxCurvePoints) + 1
    const std::int32_t leastStep = (degrees - 1) / maxCurvePoints + 1;
    return std::max(step, leastStep);
}

bool readsPreviousFrame(const FrameParameters& parameters, float complexity)
{
    const float used = effectiveComplexity(parameters, complexity);
    return used != 0.0f && degreeCount(used) < 1;
}

namespace {

// The curve's points 1..n with their colours and lines, from its start point at index 0. The mixed
// colour cycle starts at red for every frame; line k and point record k take the k-th colour of
// the choice, and the records after the curve points continue the cycle.
void putCurvePoints(Frame& f, const FrameParameters& parameters, float amplitude, float complexity,
                    std::int32_t step)
{
    const std::int32_t n = f.curvePoints;
    // The two rotating terms: one whose angle is divided by the complexity, on a radius of
    // 127 - amplitude held as a 32-bit float, and one on a radius of the amplitude. Both radii
    // enter the products as their exact double values.
    const double dividedRadius = float(127.0f - amplitude);
    const double amplitudeRadius = amplitude;
    const double divisor = complexity;

    const double px = (dividedRadius * std::cos(0.0) + amplitudeRadius * std::cos(0.0)) / 1.1 + 127.0;
    const double py = (dividedRadius * std::sin(0.0) + amplitudeRadius * std::sin(0.0)) / 1.1 + 127.0;
    f.x[0] = float(px);
    f.y[0] = float(py);

    std::uint8_t cycle = 0;
    Rgb previewColor = parameters.previewColor;
    const double factor1 = parameters.factor1;
    const double factor2 = parameters.factor2;
    for (std::int32_t k = 1; k <= n; ++k) {
        const auto at = std::size_t(k);
        f.color[at] = nextColor(parameters.color, cycle, previewColor);
        f.lineColor[at - 1] = previewColor;
        const double t = double(1 + std::int64_t(k - 1) * step) * kRadiansPerDegree;
        // The first term divides the angle by the complexity before applying a factor, and the
        // factors cross over between x and y; both are part of the figure's shape.
        const double x =
            (dividedRadius * std::cos((t / divisor) * factor1) + amplitudeRadius * std::cos(t * factor2)) / 1.1 + 127.0;
        const double y =
            (dividedRadius * std::sin((t / divisor) * factor2) + amplitudeRadius * std::sin(t * factor1)) / 1.1 + 127.0;
        f.x[at] = float(x);
        f.y[at] = float(y);
        f.status[at] = kStatusLit;
    }
    f.cyclePositionAfter = cycle;
    f.previewColorAfter = previewColor;
    f.lastCurvePoint = {f.x[std::size_t(n)], f.y[std::size_t(n)]};
    for (std::size_t j = std::size_t(n) + 1; j < f.color.size(); ++j)
        f.color[j] = nextColor(parameters.color, cycle, previewColor);
}

// The Integer closing: two copies of point 1, and a closing line in the last curve line's colour.
void closeOnPointOne(Frame& f)
{
    const auto last = std::size_t(f.curvePoints);
    f.x[last + 1] = f.x[1];
    f.y[last + 1] = f.y[1];
    f.status[last + 1] = kStatusLit;
    f.x[last + 2] = f.x[1];
    f.y[last + 2] = f.y[1];
    f.closingLine = true;
    f.closingColor = f.previewColorAfter;
}

// The Float closing: a blanked return path of ten steps back to point 1; its first step replaces
// the last curve point. It is not drawn on the preview.
void returnToPointOne(Frame& f)
{
    const auto last = std::size_t(f.curvePoints);
    const float dX = float((double(f.x[1]) - double(f.x[last])) / kReturnSteps);
    const float dY = float((double(f.y[1]) - double(f.y[last])) / kReturnSteps);
    double cx = f.x[last];
    double cy = f.y[last];
    for (std::size_t i = last; i <= last + kReturnSteps - 1; ++i) {
        cx += dX;
        f.x[i] = float(cx);
        cy += dY;
        f.y[i] = float(cy);
        f.status[i] = kStatusBlanked;
    }
    f.writesStartStatus = f.curvePoints == 0;
}

} // namespace

std::optional<Frame> computeFrame(const FrameParameters& parameters, float amplitude, float complexity,
                                  std::uint8_t pointStep, FramePoint previousFirst)
{
    const bool integerAlg = parameters.algorithm == Algorithm::Integer;
    const float used = effectiveComplexity(parameters, complexity);
    if (used == 0.0f)
        return std::nullopt;

    // Both the degree count and the step are settled before anything is computed, so a complexity
    // too large for the degree count throws ConversionOverflow.
    const std::int32_t degrees = degreeCount(used);
    const std::int32_t step = fittingStep(degrees, pointStep, parameters.algorithm);
    const std::int32_t n = degrees >= 1 ? (degrees - 1) / step + 1 : 0;
    const std::int32_t count = n + (integerAlg ? kIntegerClosing : kFloatClosing);

    Frame f;
    const auto entries = std::size_t(count) + 1;
    f.x.resize(entries);
    f.y.resize(entries);
    f.status.resize(entries);
    f.color.resize(entries);
    f.lineColor.resize(std::size_t(n));
    f.curvePoints = n;
    f.dots = parameters.showPoints;
    // Where point 1 stands when the frame has no curve point of its own.
    f.x[1] = previousFirst.x;
    f.y[1] = previousFirst.y;

    putCurvePoints(f, parameters, amplitude, used, step);
    if (integerAlg)
        closeOnPointOne(f);
    else
        returnToPointOne(f);
    f.status[std::size_t(count)] = kStatusLast;
    return f;
}

void drawFrame(const Frame& frame, Surface& surface)
{
    surface.clear();
    FramePoint from = frame.curvePoint(0);
    for (std::int32_t k = 1; k <= frame.curvePoints; ++k) {
        const FramePoint to = frame.curvePoint(k);
        if (frame.dots) {
            surface.setForeColor(kFrameDotColor);
            surface.setDrawWidth(kFrameDotWidth);
            surface.point(to.x, to.y);
        }
        surface.setDrawWidth(kFrameLineWidth);
        surface.lineWithColor(from.x, from.y, to.x, to.y, frame.lineColor[std::size_t(k - 1)]);
        from = to;
    }
    if (frame.closingLine)
        surface.lineWithColor(from.x, from.y, frame.x[1], frame.y[1], frame.closingColor);
}

} // namespace orvanta::engine
