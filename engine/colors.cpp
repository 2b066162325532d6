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

// Every colour index to the colour it stands for, black where no colour has the index.
constexpr std::array<Rgb, 256> kColorOfIndex = [] {
    std::array<Rgb, 256> table{};
    table.fill(kBlack);
    for (const ColorEntry& entry : kFixedColors)
        table[entry.ildaIndex] = entry.preview;
    return table;
}();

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

Rgb colorOfIldaIndex(std::uint8_t index)
{
    return kColorOfIndex[index];
}

} // namespace orvanta::engine
