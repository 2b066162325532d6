#include "envelope/envelope_panels.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/color.h"
#include "engine/numeric.h"
#include "envelope/frame_arguments.h"

namespace orvanta::envelope {

namespace {

using engine::Envelope;
using engine::Pointer;
using Breakpoints = std::array<std::int16_t, engine::kMaxBreakpoint + 1>;

constexpr int kLineWidth = 1;
constexpr int kDotWidth = 5;
constexpr int kFirstGridRow = 1;

int usedCount(std::int16_t count)
{
    return std::clamp<int>(count, 0, engine::kMaxBreakpoint);
}

void drawGrid(Surface& panel)
{
    panel.setForeColor(kGridColor);
    const float width = panel.clientWidth();
    const float height = panel.clientHeight();
    const int w = engine::toNearest<int>(width);
    const int h = engine::toNearest<int>(height);
    for (int x = 0; x <= w; x += kGridSpacing)
        panel.line(float(x), 0.0f, float(x), height);
    for (int y = kFirstGridRow; y <= h; y += kGridSpacing)
        panel.line(0.0f, float(y), width, float(y));
}

void dot(Surface& panel, float x, float y)
{
    panel.setDrawWidth(kDotWidth);
    panel.point(x, y);
    panel.setDrawWidth(kLineWidth);
}

void coloredDot(Surface& panel, engine::Rgb color, float x, float y)
{
    panel.setForeColor(color);
    panel.setDrawWidth(kDotWidth);
    panel.point(x, y);
    panel.setForeColor(engine::kBlack);
    panel.setDrawWidth(kLineWidth);
}

// The polyline through the breakpoints with their dots. The fore colour is deliberately not set
// before the loop: the first line has length zero and the first plain dot is covered by the
// green one, after which everything is black.
void drawEnvelope(Surface& panel, const Breakpoints& columns, const Breakpoints& rows, std::int16_t count)
{
    const int n = usedCount(count);
    float px = columns[1];
    float py = rows[1];
    panel.clear();
    for (int i = 1; i <= n; ++i) {
        const float x = columns[i];
        const float y = rows[i];
        panel.line(px, py, x, y);
        dot(panel, x, y);
        if (i == 1)
            coloredDot(panel, engine::kGreen, x, y);
        else if (i == n)
            coloredDot(panel, engine::kRed, x, y);
        px = x;
        py = y;
    }
}

bool onBreakpointColumn(const Breakpoints& columns, std::int16_t count, float x)
{
    const int n = usedCount(count);
    for (int i = 1; i <= n; ++i)
        if (float(columns[i]) == x)
            return true;
    return false;
}

// A sign character (space or "-") and the magnitude: whole numbers without a decimal point,
// others with the fewest decimals that read back as the same float. to_chars is locale-free.
std::string number(float v)
{
    std::string text(1, v < 0.0f ? '-' : ' ');
    // Fixed notation of any float, the smallest subnormal included, takes under 50 characters.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(v),
                                      std::chars_format::fixed);
    text.append(buffer.data(), result.ptr);
    return text;
}

void mouseMove(Surface& panel, engine::Form& form, Envelope envelope,
               const Breakpoints& columns, std::int16_t count, float x, float y)
{
    form.showPointerReadout(envelope, readoutText(x, y));
    panel.setPointer(onBreakpointColumn(columns, count, x) ? Pointer::Cross : Pointer::Arrow);
}

} // namespace

void DrawGrids(Surface& picAmplitude, Surface& picComplex)
{
    drawGrid(picAmplitude);
    drawGrid(picComplex);
    picAmplitude.keepImageAsBackground();
    picComplex.keepImageAsBackground();
}

void DrawAmplitude(const PatternState& state, Surface& picAmplitude)
{
    drawEnvelope(picAmplitude, state.AmpX, state.AmpY, state.AmpCount);
}

void DrawComplex(const PatternState& state, Surface& picComplex)
{
    drawEnvelope(picComplex, state.CmpX, state.CmpY, state.CmpCount);
}

std::string readoutText(float x, float y)
{
    return "X:" + number(x) + "  Y:" + number(valueOfRow(y));
}

void picAmplitudeMouseMove(const PatternState& state, FormView& view,
                           std::int16_t /*button*/, std::int16_t /*shift*/, float x, float y)
{
    mouseMove(view.picAmplitude, view.form, Envelope::Amplitude, state.AmpX, state.AmpCount, x, y);
}

void picComplexMouseMove(const PatternState& state, FormView& view,
                         std::int16_t /*button*/, std::int16_t /*shift*/, float x, float y)
{
    mouseMove(view.picComplex, view.form, Envelope::Complexity, state.CmpX, state.CmpCount, x, y);
}

} // namespace orvanta::envelope
