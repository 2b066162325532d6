#include "export/projector_profile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/numeric.h"

namespace orvanta::sequence {

namespace {

constexpr double kFullScale = 32768.0;

bool within(double v, double low, double high)
{
    return v >= low && v <= high; // false for NaN
}

std::optional<ProfileProblem> rangeProblem(const std::string& field, std::span<const double> values, double low,
                                           double high)
{
    for (const double v : values) {
        if (!within(v, low, high))
            return ProfileProblem{field,
                                  "each value must lie in " + std::to_string(int(low)) + ".."
                                      + std::to_string(int(high)),
                                  ProfileProblem::Kind::OutOfRange, low, high};
    }
    return std::nullopt;
}

// z of the cross product of the edges a→b and b→c: its sign is the turn at b.
double turn(const ProfilePoint& a, const ProfilePoint& b, const ProfilePoint& c)
{
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// Cosine and sine of a rotation in degrees, exact at the quarter turns so that a turn by 90°
// moves the points onto each other's places and not a rounding error beside them.
std::array<double, 2> cosSin(double degrees)
{
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0)
        r += 360.0;
    if (r == 0.0)
        return {1.0, 0.0};
    if (r == 90.0)
        return {0.0, 1.0};
    if (r == 180.0)
        return {-1.0, 0.0};
    if (r == 270.0)
        return {0.0, -1.0};
    const double radians = r * (std::numbers::pi / 180.0);
    return {std::cos(radians), std::sin(radians)};
}

// The projective map that takes the square −1..1 to the corners: x' = (m0 x + m1 y + m2) / w,
// y' = (m3 x + m4 y + m5) / w, w = m6 x + m7 y + m8. Made from the map of the unit square
// (Heckbert's), with u = (x + 1) / 2 and v = (y + 1) / 2; for the square itself it is exactly
// the identity.
std::array<double, 9> cornerPin(const ProfileCorners& q)
{
    const double sx = q[0].x - q[1].x + q[2].x - q[3].x;
    const double sy = q[0].y - q[1].y + q[2].y - q[3].y;
    double g = 0.0, h = 0.0;
    if (sx != 0.0 || sy != 0.0) {
        const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x;
        const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
        const double den = dx1 * dy2 - dx2 * dy1; // not 0 for a convex quadrilateral
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
    }
    const double a = q[1].x - q[0].x + g * q[1].x, b = q[3].x - q[0].x + h * q[3].x, c = q[0].x;
    const double d = q[1].y - q[0].y + g * q[1].y, e = q[3].y - q[0].y + h * q[3].y, f = q[0].y;
    return {a / 2, b / 2, c + a / 2 + b / 2, d / 2, e / 2, f + d / 2 + e / 2, g / 2, h / 2, 1.0 + g / 2 + h / 2};
}

// A coordinate of −1..1 to nearest, ties to even; 1 itself is held at the largest one.
std::int16_t toCoordinate(double v)
{
    return engine::toNearest<std::int16_t>(std::min(v * kFullScale, 32767.0));
}

// A colour times its gain (0..1), to nearest, ties to even.
std::uint8_t scaled(std::uint8_t value, double gain)
{
    return engine::toNearest<std::uint8_t>(double(value) * gain);
}

} // namespace

std::optional<ProfileProblem> findProfileProblem(const ProjectorProfile& p)
{
    if (auto problem = rangeProblem("size", p.size, 0.0, 1.0))
        return problem;
    if (!std::isfinite(p.rotation))
        return ProfileProblem{"rotation", "must be a finite number of degrees", ProfileProblem::Kind::NotFinite};
    if (auto problem = rangeProblem("offset", p.offset, -1.0, 1.0))
        return problem;
    for (const ProfilePoint& c : p.corners) {
        const double xy[] = {c.x, c.y};
        if (auto problem = rangeProblem("corners", xy, -1.0, 1.0))
            return problem;
    }
    bool left = true, right = true;
    for (std::size_t i = 0; i < 4; ++i) {
        const double t = turn(p.corners[i], p.corners[(i + 1) % 4], p.corners[(i + 2) % 4]);
        left = left && t > 0.0;
        right = right && t < 0.0;
    }
    // Four corners that all turn the same way strictly make a convex quadrilateral: with four
    // turns of less than a half turn each, they can go round only once.
    if (!left && !right)
        return ProfileProblem{"corners", "the four corners must make a convex quadrilateral",
                              ProfileProblem::Kind::NotConvex};
    const double horizon[] = {p.horizon};
    if (auto problem = rangeProblem("horizon", horizon, -1.0, 1.0))
        return problem;
    if (auto problem = rangeProblem("brightness", p.brightness, 0.0, 1.0))
        return problem;
    if (p.colorShift < 0)
        return ProfileProblem{"colorShift", "must be 0 or more", ProfileProblem::Kind::Negative};
    return std::nullopt;
}

// Flattened: it runs once for every point of every new frame.
[[gnu::flatten]] void projectPoints(std::span<const LaserPoint> points, const ProjectorProfile& profile,
                                    LaserPoints& out)
{
    if (const auto problem = findProfileProblem(profile))
        throw std::invalid_argument("projector profile: " + problem->field + " " + problem->message);
    const std::size_t count = points.size();
    out.resize(count);
    if (count == 0)
        return;
    const double flipX = profile.flip[0] ? -1.0 : 1.0, flipY = profile.flip[1] ? -1.0 : 1.0;
    const double scaleX = flipX * profile.size[0], scaleY = flipY * profile.size[1];
    const auto [cosine, sine] = cosSin(profile.rotation);
    const std::array<double, 9> m = cornerPin(profile.corners);
    const std::size_t shift = std::size_t(std::uint64_t(profile.colorShift) % count);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = points[i].x / kFullScale * scaleX, y = points[i].y / kFullScale * scaleY;
        const double rx = x * cosine - y * sine + profile.offset[0];
        const double ry = x * sine + y * cosine + profile.offset[1];
        // A point pushed beyond the square (by the offset, say) can fall past the line the pin
        // sends to infinity: it goes to the edge it heads for, never through infinity to the other side.
        const double w = std::max(m[6] * rx + m[7] * ry + m[8], 1e-9);
        const double px = std::clamp((m[0] * rx + m[1] * ry + m[2]) / w, -1.0, 1.0);
        const double py = std::clamp((m[3] * rx + m[4] * ry + m[5]) / w, -1.0, 1.0);
        LaserPoint& sent = out[i];
        sent.x = toCoordinate(px);
        sent.y = toCoordinate(py);
        if (py < profile.horizon) {
            sent.red = sent.green = sent.blue = 0;
            continue;
        }
        const LaserPoint& source = points[i >= shift ? i - shift : i + count - shift];
        sent.red = scaled(source.red, profile.brightness[0]);
        sent.green = scaled(source.green, profile.brightness[1]);
        sent.blue = scaled(source.blue, profile.brightness[2]);
    }
}

LaserPoints projectPoints(std::span<const LaserPoint> points, const ProjectorProfile& profile)
{
    LaserPoints out;
    projectPoints(points, profile, out);
    return out;
}

} // namespace orvanta::sequence
