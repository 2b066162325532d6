#pragma once

#include <array>
#include <cstdint>

namespace orvanta::sequence {

// The scan rates, in points per second, that laser scanners commonly draw at.
inline constexpr std::array<std::int32_t, 3> kCommonScanRates{12000, 20000, 30000};

// How often a second a scanner drawing `pointsPerSecond` shows a frame of `pointCount` points,
// to the nearest whole number (halves to even); 0 for a frame without points.
std::int32_t framesPerSecond(std::int32_t pointCount, std::int32_t pointsPerSecond);

} // namespace orvanta::sequence
