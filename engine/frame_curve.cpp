#include "engine/frame_curve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/color.h"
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

constexpr int kPointDotWidth = 3;
constexpr int kLineWidth = 1;
constexpr int kReturnSteps = 10;

} // namespace

std::int32_t fittingStep(std::int32_t L, std::int32_t step, std::uint8_t algMode)
{
    if (L < 1)
        return step; // no curve points at all: the closing alone always fits
    const std::int32_t closing = algMode == kAlgInteger ? kIntegerClosing : kFloatClosing;
    const std::int32_t maxCurvePoints = kMaxPoint - closing;
    // floor((L - 1) / s) + 1 <= maxCurvePoints  <=>  s >= floor((L - 1) / maxCurvePoints) + 1
    const std::int32_t leastStep = (L - 1) / maxCurvePoints + 1;
    return std::max(step, leastStep);
}

void ClickVortelDraw(PatternState& state, Surface& preview, Captions& captions,
                     float ClickSAmplitude, float ClickSComplex, std::uint8_t ClickSStep)
{
    const bool integerAlg = state.AlgMode == kAlgInteger;
    const float A = ClickSAmplitude;
    float C = ClickSComplex;
    if (integerAlg)
        C = float(integerPart<std::int32_t>(C));
    if (C == 0.0f)
        return;

    // Both the degree count and the step are settled before anything changes, so a complexity
    // too large for the degree count throws ConversionOverflow with the previous frame intact.
    // The product of a float and 360 is exact in double.
    const std::int32_t L = toNearest<std::int32_t>(double(C) * 360.0);
    const std::int32_t step = fittingStep(L, ClickSStep, state.AlgMode);

    state.PointCount = 0;

    const float R = 127.0f - A;
    const double r = R;
    const double a = A;
    const double c = C;

    double px = (r * std::cos(0.0) + a * std::cos(0.0)) / 1.1 + 127.0;
    double py = (r * std::sin(0.0) + a * std::sin(0.0)) / 1.1 + 127.0;
    state.PointX[0] = float(px);
    state.PointY[0] = float(py);

    preview.clear();
    state.CurColor = 0;

    for (std::int32_t d = 1; d <= L;) {
        ILDACOLOR(state, state.ColorSel);
        const double t = d * kRadiansPerDegree;
        // The first term divides the angle by C before applying a factor, and the factors cross
        // over between x and y; both are part of the figure's shape.
        const double x = (r * std::cos((t / c) * state.Factor1) + a * std::cos(t * state.Factor2)) / 1.1 + 127.0;
        const double y = (r * std::sin((t / c) * state.Factor2) + a * std::sin(t * state.Factor1)) / 1.1 + 127.0;
        if (state.ShowPoints != kFalse) {
            preview.setForeColor(kWhite);
            preview.setDrawWidth(kPointDotWidth);
            preview.point(float(x), float(y));
        }
        preview.setDrawWidth(kLineWidth);
        preview.lineWithColor(float(px), float(py), float(x), float(y), state.DrawColor);
        px = x;
        py = y;

        ++state.PointCount;
        state.PointX[state.PointCount] = float(x);
        state.PointY[state.PointCount] = float(y);
        state.PointStatus[state.PointCount] = kStatusLit;

        if (d > L - step)
            break; // the next angle would pass L (and might not fit the 32-bit counter)
        d += step;
    }

    const std::int16_t n = state.PointCount;
    if (integerAlg) {
        state.PointCount = std::int16_t(n + 1);
        state.PointX[n + 1] = state.PointX[1];
        state.PointY[n + 1] = state.PointY[1];
        // The closing line keeps the last curve line's colour and width.
        preview.lineWithColor(state.PointX[n], state.PointY[n], state.PointX[1], state.PointY[1], state.DrawColor);
        state.PointStatus[n + 1] = kStatusLit;
        state.PointCount = std::int16_t(n + 2);
        state.PointX[n + 2] = state.PointX[1];
        state.PointY[n + 2] = state.PointY[1];
    } else {
        // A blanked return path of ten steps back to point 1; its first step replaces the last
        // curve point. It is not drawn on the preview.
        const float dX = float((double(state.PointX[1]) - double(state.PointX[n])) / kReturnSteps);
        const float dY = float((double(state.PointY[1]) - double(state.PointY[n])) / kReturnSteps);
        double cx = state.PointX[n];
        double cy = state.PointY[n];
        for (int i = n; i <= n + kReturnSteps - 1; ++i) {
            cx += dX;
            state.PointX[i] = float(cx);
            cy += dY;
            state.PointY[i] = float(cy);
            state.PointStatus[i] = kStatusBlanked;
        }
        state.PointCount = std::int16_t(n + kFloatClosing);
    }

    state.PointStatus[state.PointCount] = kStatusLast;
    captions.setCaption(Caption::Label9, std::to_string(state.PointCount));
}

} // namespace orvanta::engine
