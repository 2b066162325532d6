/*
 * Packs three 8-bit channels into one integer and takes them apart again, usable in constant
 * expressions.
 */
#pragma once

#include <cstdint>

namespace orvanta::engine {

// A colour as red + 256 x green + 65536 x blue.
using Rgb = std::uint32_t;

constexpr Rgb rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Widening first keeps the sum in unsigned 32 bits; its maximum, white, is 16777215, so the
    // top byte stays 0.
    return Rgb(red) + 256u * Rgb(green) + 65536u * Rgb(blue);
}
constexpr std::uint8_t redOf(Rgb c) { return std::uint8_t(c & 0xffu); }
constexpr std::uint8_t greenOf(Rgb c) { return std::uint8_t((c >> 8) & 0xffu); }
constexpr std::uint8_t blueOf(Rgb c) { return std::uint8_t((c >> 16) & 0xffu); }

inline constexpr Rgb kBlack = rgb(0, 0, 0);
inline constexpr Rgb kRed = rgb(255, 0, 0);
inline constexpr Rgb kGreen = rgb(0, 255, 0);
inline constexpr Rgb kBlue = rgb(0, 0, 255);
inline constexpr Rgb kWhite = rgb(255, 255, 255);
inline constexpr Rgb kYellow = rgb(255, 255, 0);
inline constexpr Rgb kMagenta = rgb(255, 0, 255);

} // namespace orvanta::engine
