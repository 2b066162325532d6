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


constexpr int kLineWidth = 1;
constexpr int kDotWidth = 5;
constexpr int kFirstGridRow = 1;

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

} // namespace

void drawPanelGrids(Surface& amplitudePanel, Surface& complexityPanel)
{
    drawGrid(amplitudePanel);
    drawGrid(complexityPanel);
    amplitudePanel.keepImageAsBackground();
    complexityPanel.keepImageAsBackground();
}

// The fore colour is deliberately not set before the loop: the first line has length zero and
// the first plain dot is covered by the green one, after which everything is black.
void drawEnvelope(const engine::Breakpoints& breakpoints, Surface& panel)
{
    const std::size_t n = breakpoints.size();
    if (n == 0) {
        panel.clear();
        return;
    }
    float px = breakpoints.front().column;
    float py = breakpoints.front().row;
    panel.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const float x = breakpoints[i].column;
        const float y = breakpoints[i].row;
        panel.line(px, py, x, y);
        dot(panel, x, y);
        if (i == 0)
            coloredDot(panel, engine::kGreen, x, y);
        else if (i + 1 == n)
            coloredDot(panel, engine::kRed, x, y);
        px = x;
        py = y;
    }
}

std::string readoutText(float x, float y)
{
    return "X:" + number(x) + "  Y:" + number(valueOfRow(y));
}

} // namespace orvanta::envelope
