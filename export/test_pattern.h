#pragma once

// The frame a live output shows while a projector is set up: the output's whole square, its
// centre cross and the circle inscribed in the square, in white, with blanked moves between
// them. Sent through the projector profile like any frame, it shows the projection area, the
// keystone and the horizon as they are.

#include "export/laser_points.h"

namespace orvanta::sequence {

// The test pattern's points, in scan order; the frame starts and ends at the corner (−1, −1).
LaserPoints testPatternPoints();

} // namespace orvanta::sequence
