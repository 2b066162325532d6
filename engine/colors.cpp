#include "engine/colors.h"

#include <array>

#include "engine/color.h"

namespace orvanta::engine {

namespace {

struct ColorEntry {
    Rgb preview;
    std::uint8_t ildaIndex;
};

// Codes 0..5 in the order of the colour list; the indices are those colours' entries in the
// ILDA default palette. The mixed cycle runs through the same table in the same order.
constexpr std::array<ColorEntry, 6> kFixedColors{{
    {kRed, 0},
    {kGreen, 24},
    {kBlue, 40},
    {kWhite, 56},
    {kYellow, 16},
    {kMagenta, 48},
}};

constexpr std::uint8_t kLastCyclePosition = 5;

} // namespace

std::uint8_t nextColor(std::uint8_t ColorMode, std::uint8_t& curColor, Rgb& drawColor)
{
    if (ColorMode < kFixedColors.size()) {
        const ColorEntry& entry = kFixedColors[ColorMode];
        drawColor = entry.preview;
        return entry.ildaIndex;
    }
    if (ColorMode == kColorMixed) {
        // Any position outside 0..4 counts as the cycle's last colour, magenta, and wraps to red.
        if (curColor < kLastCyclePosition) {
            const ColorEntry& entry = kFixedColors[curColor];
            drawColor = entry.preview;
            ++curColor;
            return entry.ildaIndex;
        }
        const ColorEntry& entry = kFixedColors[kLastCyclePosition];
        drawColor = entry.preview;
        curColor = 0;
        return entry.ildaIndex;
    }
    return 0;
}

std::uint8_t ILDACOLOR(PatternState& state, const std::uint8_t& ColorMode)
{
    return nextColor(ColorMode, state.CurColor, state.DrawColor);
}

} // namespace orvanta::engine
