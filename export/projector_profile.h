#pragma once

// The projector profile: how the frames of a live output are fitted to one projector and the
// screen it throws at (flip, size, rotation, offset, a four-corner pin for the keystone), how its
// diodes are balanced and how far their colours lag the galvos, and a horizon that no lit point
// goes below. It belongs to the projector, not to the design: the saved ILDA file never sees it.
//
// Each output sends its frame's points through projectPoints(); with the default profile every
// point goes out as the frame holds it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "export/laser_points.h"

namespace orvanta::sequence {

// A point of the output's square, −1..1 on each axis.
struct ProfilePoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const ProfilePoint&) const = default;
};

// Where a four-corner pin leaves the square's corners (−1, −1), (1, −1), (1, 1), (−1, 1).
using ProfileCorners = std::array<ProfilePoint, 4>;
inline constexpr ProfileCorners kSquareCorners{{{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}};

struct ProjectorProfile {
    std::array<bool, 2> flip{false, false};  // mirror x, mirror y
    std::array<double, 2> size{1.0, 1.0};    // fractions 0..1 of the square
    double rotation = 0.0;                   // degrees counter-clockwise about the centre
    std::array<double, 2> offset{0.0, 0.0};  // −1..1 each
    ProfileCorners corners = kSquareCorners; // each −1..1, a convex quadrilateral
    double horizon = -1.0;                   // −1..1: no lit point below it; −1 lets all through
    std::array<double, 3> brightness{1.0, 1.0, 1.0}; // red, green, blue gains 0..1
    std::int64_t colorShift = 0;             // points by which the colours come after the positions, 0 or more

    bool operator==(const ProjectorProfile&) const = default;
};

// What is wrong with a profile: the field, by its name in the profile's file, and why.
struct ProfileProblem {
    // Why, so that the window can tell it in the user's language.
    enum class Kind {
        OutOfRange, // a value outside low..high
        NotFinite,  // the rotation is not a finite number
        NotConvex,  // the corners make no convex quadrilateral
        Negative,   // the colour shift is below 0
    };
    std::string field;
    std::string message; // in English
    Kind kind = Kind::OutOfRange;
    double low = 0.0; // OutOfRange: the range
    double high = 0.0;

    bool operator==(const ProfileProblem&) const = default;
};

// The first problem of the profile, or nothing when it can be used: a value that is not finite
// or is out of its range, a negative colour shift, or corners that are not a convex
// quadrilateral (in either turning sense: a mirrored pin is one).
std::optional<ProfileProblem> findProfileProblem(const ProjectorProfile& profile);

// The points a projector with this profile is sent for a frame's points. A point (x, y)/32768
// is flipped, scaled, rotated, offset, mapped through the corner pin, clamped to −1..1 and sent
// as v × 32768 to nearest (ties to even), held to −32768..32767. A point whose clamped y is
// below the horizon is sent dark. Point i takes the colour of point i − colorShift (round the
// frame), times the gains, to nearest. Throws std::invalid_argument for a profile with a problem.
LaserPoints projectPoints(std::span<const LaserPoint> points, const ProjectorProfile& profile);

// The same into `out` (not `points` itself), which keeps its storage from frame to frame.
void projectPoints(std::span<const LaserPoint> points, const ProjectorProfile& profile, LaserPoints& out);

} // namespace orvanta::sequence
