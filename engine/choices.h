#pragma once

#include <cstdint>

namespace orvanta::engine {

// How a frame is computed, by its position in the algorithm list: Float keeps the complexity as
// it is and returns to point 1 along a blanked path; Integer takes the complexity's integer part
// and closes on point 1 with two copies of it.
enum class Algorithm : std::uint8_t { Float = 0, Integer = 1 };

// The colour choice, by its position in the colour list: six fixed colours, then the mixed cycle.
// Every other value of the byte (7..255) is a choice as well, one that gives the ILDA colour
// index 0 and leaves the preview colour and the cycle as they were (see nextColor).
enum class ColorChoice : std::uint8_t { Red = 0, Green = 1, Blue = 2, White = 3, Yellow = 4, Magenta = 5, Mixed = 6 };

} // namespace orvanta::engine
