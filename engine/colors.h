#pragma once

#include <array>
#include <cstdint>

#include "engine/choices.h"
#include "engine/color.h"

namespace orvanta::engine {

// A fixed colour: how the preview draws it and its index in the ILDA default palette.
struct ColorEntry {
    Rgb preview;
    std::uint8_t ildaIndex;
};

// Red..Magenta in the order of the colour list. The mixed cycle runs through the same table in
// the same order.
inline constexpr std::array<ColorEntry, 6> kFixedColors{{
    {kRed, 0},
    {kGreen, 24},
    {kBlue, 40},
    {kWhite, 56},
    {kYellow, 16},
    {kMagenta, 48},
}};

// The colour of the next point of a frame: sets previewColor, the colour of the next preview
// line, and returns the ILDA colour index of the next point. Red..Magenta are fixed colours, Mixed
// steps through the mixed cycle from cyclePosition, and any other value (7..255) returns 0 and
// changes nothing.
std::uint8_t nextColor(ColorChoice choice, std::uint8_t& cyclePosition, Rgb& previewColor);

// The preview colour of an ILDA colour index that nextColor returns; black for any other index.
// Inline: the true-colour writer looks it up for every point it writes.
inline Rgb colorOfIldaIndex(std::uint8_t index)
{
    static constexpr std::array<Rgb, 256> kColorOfIndex = [] {
        std::array<Rgb, 256> table{};
        table.fill(kBlack);
        for (const ColorEntry& entry : kFixedColors)
            table[entry.ildaIndex] = entry.preview;
        return table;
    }();
    return kColorOfIndex[index];
}

} // namespace orvanta::engine
