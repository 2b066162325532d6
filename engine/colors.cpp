#include "engine/colors.h"

#include <array>

#include "engine/color.h"

namespace orvanta::engine {

namespace {

constexpr std::uint8_t kLastCyclePosition = 5;

} // namespace

std::uint8_t ILDACOLOR(PatternState& state, const std::uint8_t& ColorMode)
{
    if (ColorMode < kFixedColors.size()) {
        const ColorEntry& entry = kFixedColors[ColorMode];
        state.DrawColor = entry.preview;
        return entry.ildaIndex;
    }
    if (ColorMode == kColorMixed) {
        // Any position outside 0..4 counts as the cycle's last colour, magenta, and wraps to red.
        if (state.CurColor < kLastCyclePosition) {
            const ColorEntry& entry = kFixedColors[state.CurColor];
            state.DrawColor = entry.preview;
            ++state.CurColor;
            return entry.ildaIndex;
        }
        const ColorEntry& entry = kFixedColors[kLastCyclePosition];
        state.DrawColor = entry.preview;
        state.CurColor = 0;
        return entry.ildaIndex;
    }
    return 0;
}

} // namespace orvanta::engine
