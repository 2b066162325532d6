/*
 * Turns a colour choice into a point's palette index and its line's preview colour, both from one
 * table entry; the caller keeps the cycle position between calls.
 */
#include "engine/colors.h"

#include <array>

#include "engine/color.h"

namespace orvanta::engine {

namespace {

// Must stay within kFixedColors, which is indexed with it unchecked.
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
            // Position 4 gives yellow and becomes 5; the next call gives magenta and returns to 0.
            ++curColor;
            return entry.ildaIndex;
        }
        const ColorEntry& entry = kFixedColors[kLastCyclePosition];
        drawColor = entry.preview;
        curColor = 0;
        return entry.ildaIndex;
    }
    // This equals red's index, so the result alone does not reveal an unknown code.
    return 0;
}

} // namespace orvanta::engine
