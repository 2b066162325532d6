/*
 * Turns a colour choice into one point's ILDA index and preview colour; the caller keeps the cycle
 * position, so each call in Mixed moves it on.
 */
#include "engine/colors.h"

#include <array>
#include <cstddef>

#include "engine/color.h"

namespace orvanta::engine {

namespace {

// Must stay the last index of kFixedColors, which position 5 reads directly.
constexpr std::uint8_t kLastCyclePosition = 5;

} // namespace

std::uint8_t nextColor(ColorChoice choice, std::uint8_t& cyclePosition, Rgb& previewColor)
{
    // The choice is itself the table index: Yellow, 4, returns 16, while Mixed, 6, equals the
    // table's size and falls through.
    if (const auto fixed = std::size_t(choice); fixed < kFixedColors.size()) {
        const ColorEntry& entry = kFixedColors[fixed];
        previewColor = entry.preview;
        return entry.ildaIndex;
    }
    if (choice == ColorChoice::Mixed) {
        // Any position outside 0..4 counts as the cycle's last colour, magenta, and wraps to red.
        if (cyclePosition < kLastCyclePosition) {
            const ColorEntry& entry = kFixedColors[cyclePosition];
            previewColor = entry.preview;
            ++cyclePosition;
            return entry.ildaIndex;
        }
        const ColorEntry& entry = kFixedColors[kLastCyclePosition];
        previewColor = entry.preview;
        cyclePosition = 0;
        return entry.ildaIndex;
    }
    return 0;
}

} // namespace orvanta::engine
