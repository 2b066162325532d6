#pragma once

#include <cstdint>

#include "engine/color.h"
#include "engine/pattern_state.h"

namespace orvanta::engine {

// Colour choice codes, the positions in the colour list.
inline constexpr std::uint8_t kColorMixed = 6;

// Sets DrawColor for the next preview line and returns the ILDA colour index of the next point.
// Codes 0..5 are fixed colours, 6 steps through the mixed cycle kept in CurColor,
// any other code returns 0 and changes nothing.
std::uint8_t ILDACOLOR(PatternState& state, const std::uint8_t& ColorMode);

// The preview colour of an ILDA colour index that ILDACOLOR returns; black for any other index.
Rgb colorOfIldaIndex(std::uint8_t index);

} // namespace orvanta::engine
