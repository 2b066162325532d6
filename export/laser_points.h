#pragma once

// A frame as every live output sends it, whatever the wire: its points in scan order, each with
// the 16-bit signed X and Y that the ILDA file holds and 8-bit red, green and blue. The projector
// profile (projector_profile.h) maps these points to the ones a projector is sent.

#include <cstdint>
#include <vector>

#include "engine/frame.h"

namespace orvanta::sequence {

// One point of a live output's frame.
struct LaserPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const LaserPoint&) const = default;
};

using LaserPoints = std::vector<LaserPoint>;

// The frame's points 1..pointCount(): X and Y the 16-bit values the ILDA file holds for them,
// red, green and blue those of the format-5 record (black for a blanked point). Throws
// engine::ConversionOverflow where the ILDA writer does.
LaserPoints laserPointsOf(const engine::Frame& frame);

// A frame with no lit point: two black points at the centre.
LaserPoints blankLaserPoints();

// True when the point shows nothing.
constexpr bool isDark(const LaserPoint& p)
{
    return p.red == 0 && p.green == 0 && p.blue == 0;
}

} // namespace orvanta::sequence
