/*
 * Checks how a projector profile changes a frame's points before they go out, and which profiles
 * are refused. Coordinates are signed 16-bit with 32768 standing for 1, so the expected points can
 * be worked out by hand from a profile's fractions. Most tests start from the default profile,
 * which must change nothing, and alter one setting so that its effect stands alone. A profile is
 * meant to pass findProfileProblem first, and projectPoints throws on one that does not.
 */
#include "export/projector_profile.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/idn_packets.h"
#include "export/laser_points.h"
#include "idn_frames.h"
#include "idn_receiver.h"

namespace orvanta::sequence {

// GoogleTest prints points through this operator when a comparison fails. It stands outside the
// unnamed namespace, beside the type, where argument-dependent lookup finds it. The casts make the
// colours print as numbers, since byte-sized values would print as characters.
std::ostream& operator<<(std::ostream& os, const LaserPoint& p)
{
    return os << '(' << p.x << ", " << p.y << " | " << int(p.red) << ' ' << int(p.green) << ' ' << int(p.blue) << ')';
}

namespace {

// Full white lets a comparison of whole points also catch a colour that a placement step changed
// by mistake.
LaserPoint white(std::int16_t x, std::int16_t y)
{
    return {x, y, 255, 255, 255};
}

TEST(ProjectorProfile, TheDefaultSendsEveryFrameAsTheIdnOutputDidBefore)
{
    const ProjectorProfile profile;
    EXPECT_FALSE(findProfileProblem(profile));
    const std::shared_ptr<const engine::Frame> frames[] = {
        testing::typicalFrame(), testing::heavyFrame(), testing::frameAtStep(5),
        std::make_shared<const engine::Frame>(testing::smallFrame())};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame->pointCount());
        const LaserPoints points = laserPointsOf(*frame);
        const LaserPoints sent = projectPoints(points, profile);
        // The comparison is exact, not within a tolerance: with default settings even a rounding
        // difference of one unit would fail.
        EXPECT_EQ(sent, points);
        // The samples as a server reads them, from the ILDA records on their own.
        const IdnSamples samples = idnSamplesOf(sent);
        EXPECT_EQ(testing::parseSamples(samples.bytes.data(), samples.bytes.size()), testing::expectedSamples(*frame));
    }
    // Every coordinate the file can hold, and those beside the edges.
    LaserPoints edges;
    // -32768 is the value at risk, as it has no positive counterpart in 16 bits: a path that
    // mirrors twice or clamps evenly would bring it back as -32767.
    for (const int x : {-32768, -32767, -256, -1, 0, 1, 255, 32512, 32767})
        for (const int y : {-32768, -1, 0, 32767})
            edges.push_back({std::int16_t(x), std::int16_t(y), 1, 2, 3});
    EXPECT_EQ(projectPoints(edges, profile), edges);
    EXPECT_EQ(projectPoints(blankLaserPoints(), profile), blankLaserPoints());
}

TEST(ProjectorProfile, PlacesThePointsInTheOrderFlipScaleRotateOffset)
{
    struct Case {
        const char* what;
        ProjectorProfile profile;
        LaserPoint from;
        LaserPoint to;
    };
    const auto with = [](auto change) {
        ProjectorProfile p;
        change(p);
        return p;
    };
    // Rotation is counterclockwise with y upwards, so 90 degrees takes (x, y) to (-y, x). Results
    // are rounded with ties to even, as in 0.5 to 0 and 1.5 to 2, and clamped: flipping -32768
    // gives 32768, which is held at 32767. In the last case (0.5, 0) is flipped to (-0.5, 0),
    // sized to (-0.25, 0), rotated to (0, -0.25) and offset to (0.25, -0.25), that is (8192,
    // -8192); another order would land elsewhere.
    const Case cases[] = {
        {"flip x", with([](auto& p) { p.flip = {true, false}; }), white(16384, 8192), white(-16384, 8192)},
        {"flip y", with([](auto& p) { p.flip = {false, true}; }), white(16384, 8192), white(16384, -8192)},
        {"flip x at the edge", with([](auto& p) { p.flip = {true, true}; }), white(-32768, 32767),
         white(32767, -32767)},
        {"size", with([](auto& p) { p.size = {0.5, 0.25}; }), white(16384, -16384), white(8192, -4096)},
        {"size, a tie to even below", with([](auto& p) { p.size = {0.5, 0.5}; }), white(1, -1), white(0, 0)},
        {"size, a tie to even above", with([](auto& p) { p.size = {0.5, 0.5}; }), white(3, -3), white(2, -2)},
        {"rotation 90", with([](auto& p) { p.rotation = 90; }), white(16384, 0), white(0, 16384)},
        {"rotation 90, y", with([](auto& p) { p.rotation = 90; }), white(0, 16384), white(-16384, 0)},
        {"rotation -270", with([](auto& p) { p.rotation = -270; }), white(8192, 4096), white(-4096, 8192)},
        {"rotation 180", with([](auto& p) { p.rotation = 180; }), white(8192, 4096), white(-8192, -4096)},
        {"rotation 30", with([](auto& p) { p.rotation = 30; }), white(16384, 0), white(14189, 8192)},
        {"offset", with([](auto& p) { p.offset = {0.5, -0.25}; }), white(0, 0), white(16384, -8192)},
        {"offset, clamped", with([](auto& p) { p.offset = {1, -1}; }), white(32767, -32768), white(32767, -32768)},
        {"all in order", with([](auto& p) {
             p.flip = {true, false};
             p.size = {0.5, 1};
             p.rotation = 90;
             p.offset = {0.25, 0};
         }),
         white(16384, 0), white(8192, -8192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(findProfileProblem(c.profile));
        EXPECT_EQ(projectPoints(std::vector<LaserPoint>{c.from}, c.profile), std::vector<LaserPoint>{c.to});
    }
}

TEST(ProjectorProfile, TheCornerPinTakesEachCornerOfTheSquareWhereItIsTold)
{
    // The corners go round the square in the same order as profile.corners, from (-1, -1) by way
    // of (1, -1). The index i relies on this to match a sent point with its target.
    const LaserPoints squareCorners = {white(-32768, -32768), white(32767, -32768), white(32767, 32767),
                                       white(-32768, 32767)};
    // Each point moves its own corner inwards but keeps the four-sided figure convex, which
    // findProfileProblem demands.
    const ProfilePoint inward[] = {{-0.5, -0.75}, {0.25, -0.5}, {0.75, 0.5}, {-0.25, 0.625}};
    for (std::size_t moved = 0; moved < 4; ++moved) {
        SCOPED_TRACE(moved);
        ProjectorProfile profile;
        profile.corners[moved] = inward[moved];
        ASSERT_FALSE(findProfileProblem(profile));
        const LaserPoints sent = projectPoints(squareCorners, profile);
        for (std::size_t i = 0; i < 4; ++i) {
            // 32767 stands for 1 less 1/32768: the corner lands within a unit of where it goes.
            const ProfilePoint target = profile.corners[i];
            EXPECT_NEAR(sent[i].x, std::clamp(target.x * 32768, -32768.0, 32767.0), 1.0) << "corner " << i;
            EXPECT_NEAR(sent[i].y, std::clamp(target.y * 32768, -32768.0, 32767.0), 1.0) << "corner " << i;
        }
    }
    // A keystone: the projective map sends the square's centre, where its diagonals cross, to
    // where the trapezoid's diagonals cross, (0, 1/3), not to the middle of its corners.
    ProjectorProfile keystone;
    // The diagonal from (-1, -1) to (0.5, 1) reaches x = 0 two thirds of the way, at y = -1 + 4/3
    // = 1/3; times 32768 that is 10922.67, rounded to 10923. A bilinear blend of the corners would
    // give 0 instead.
    keystone.corners = {{{-1, -1}, {1, -1}, {0.5, 1}, {-0.5, 1}}};
    EXPECT_EQ(projectPoints(std::vector<LaserPoint>{white(0, 0)}, keystone),
              std::vector<LaserPoint>{white(0, 10923)});
    // A mirrored pin is a pin too.
    ProjectorProfile mirrored;
    // Left and right corners trade places, which reverses the direction round the figure. The
    // convexity check has to accept both directions as long as all turns agree.
    mirrored.corners = {{{1, -1}, {-1, -1}, {-1, 1}, {1, 1}}};
    EXPECT_EQ(projectPoints(std::vector<LaserPoint>{white(16384, 8192)}, mirrored),
              std::vector<LaserPoint>{white(-16384, 8192)});
}

TEST(ProjectorProfile, PointsBelowTheHorizonGoOutDarkWhereTheyAre)
{
    ProjectorProfile profile;
    profile.horizon = 0;
    const LaserPoints points = {white(100, -1), white(100, 0), white(100, 1), white(-5, -32768)};
    const LaserPoints sent = projectPoints(points, profile);
    // A point exactly on the horizon stays lit. Dark points keep their coordinates and their place
    // in the list, so the count of points and the path of the beam do not change.
    const LaserPoints expected = {{100, -1, 0, 0, 0}, white(100, 0), white(100, 1), {-5, -32768, 0, 0, 0}};
    EXPECT_EQ(sent, expected);
    // The horizon is the projector's: a flip that turns the figure over cuts its other half.
    profile.flip = {false, true};
    // The cut looks at y after the flip: the point from y = -1 arrives at 1 and stays lit, while
    // the one from y = 1 arrives at -1 and goes dark.
    EXPECT_EQ(projectPoints(LaserPoints{white(100, -1), white(100, 0), white(100, 1), white(5, 32767)}, profile),
              (LaserPoints{white(100, 1), white(100, 0), {100, -1, 0, 0, 0}, {5, -32767, 0, 0, 0}}));
}

TEST(ProjectorProfile, ColoursComeColorShiftPointsLateRoundTheFrameTimesTheGains)
{
    const LaserPoints points = {{0, 0, 10, 20, 30}, {1, 0, 0, 0, 0}, {2, 0, 255, 3, 5}, {3, 0, 7, 9, 11}};
    const auto shifted = [&](std::int64_t shift) {
        ProjectorProfile profile;
        profile.colorShift = shift;
        return projectPoints(points, profile);
    };
    // Positions stay and colours move: point i takes the colour of point i - 1, and point 0 wraps
    // round to that of the last, point 3.
    const LaserPoints byOne = {{0, 0, 7, 9, 11}, {1, 0, 10, 20, 30}, {2, 0, 0, 0, 0}, {3, 0, 255, 3, 5}};
    EXPECT_EQ(shifted(1), byOne);
    EXPECT_EQ(shifted(5), byOne) << "modulo the frame's points";
    EXPECT_EQ(shifted(4), points);
    // This shift is beyond 32 bits, so it has to be reduced modulo the frame's points in 64 bits;
    // narrowing it first could give another remainder than 1.
    EXPECT_EQ(shifted(4 * 1000000007LL + 1), byOne);

    ProjectorProfile gains;
    gains.brightness = {0.5, 0.5, 0};
    // 10 × 0.5 = 5, 255 × 0.5 = 127.5 → 128, 3 × 0.5 = 1.5 → 2, 9 × 0.5 = 4.5 → 4: ties to even.
    const LaserPoints dimmed = {{0, 0, 5, 10, 0}, {1, 0, 0, 0, 0}, {2, 0, 128, 2, 0}, {3, 0, 4, 4, 0}};
    EXPECT_EQ(projectPoints(points, gains), dimmed);
    gains.colorShift = 1;
    // Point 0 now has point 3's colour halved: 7 becomes 3.5 and then 4, 9 becomes 4.5 and then 4,
    // and blue is off.
    EXPECT_EQ(projectPoints(points, gains),
              (LaserPoints{{0, 0, 4, 4, 0}, {1, 0, 5, 10, 0}, {2, 0, 0, 0, 0}, {3, 0, 128, 2, 0}}));
    // With a shift set and no points, the remainder by the point count must not be taken, since
    // dividing by zero is undefined.
    EXPECT_TRUE(projectPoints(LaserPoints{}, gains).empty());
}

TEST(ProjectorProfile, AProblemNamesItsField)
{
    struct Case {
        const char* field;
        void (*change)(ProjectorProfile&);
    };
    // NaN compares false with everything, so a check that only asks whether a value is too small
    // or too large would let it through. For the corners it is the shape that counts as well as
    // the range: with the others in place, (-0.5, -0.5) lies inside the line from (1, -1) to (-1,
    // 1) and dents the figure, and (0, 0) lies on that line.
    const Case cases[] = {
        {"size", [](auto& p) { p.size = {1.01, 1}; }},
        {"size", [](auto& p) { p.size = {1, -0.01}; }},
        {"size", [](auto& p) { p.size = {std::numeric_limits<double>::quiet_NaN(), 1}; }},
        {"rotation", [](auto& p) { p.rotation = std::numeric_limits<double>::infinity(); }},
        {"offset", [](auto& p) { p.offset = {0, -1.5}; }},
        {"corners", [](auto& p) { p.corners[2] = {1.25, 1}; }},
        {"corners", [](auto& p) { p.corners[2] = {-0.5, -0.5}; }},                       // concave
        {"corners", [](auto& p) { p.corners = {{{-1, -1}, {1, 1}, {1, -1}, {-1, 1}}}; }}, // crossed
        {"corners", [](auto& p) { p.corners[2] = {0, 0}; }},                             // three in a line
        {"corners", [](auto& p) { p.corners[3] = p.corners[0]; }},
        {"horizon", [](auto& p) { p.horizon = 1.5; }},
        {"brightness", [](auto& p) { p.brightness = {1, 1, 2}; }},
        {"colorShift", [](auto& p) { p.colorShift = -1; }},
    };
    for (const Case& c : cases) {
        ProjectorProfile profile;
        c.change(profile);
        const auto problem = findProfileProblem(profile);
        ASSERT_TRUE(problem) << c.field;
        EXPECT_EQ(problem->field, c.field);
        EXPECT_FALSE(problem->message.empty());
        // projectPoints refuses the profile on its own account, so a caller that left out the
        // check gets an exception rather than misplaced points.
        EXPECT_THROW(projectPoints(blankLaserPoints(), profile), std::invalid_argument);
    }
    // The far ends of each range are fine.
    ProjectorProfile edges;
    // A size of 0 is allowed although it flattens the figure to a line. Rotation has no range to
    // be at the end of: more than a full turn passes, and only a value that is not finite is
    // refused above.
    edges.size = {0, 1};
    edges.offset = {-1, 1};
    edges.horizon = 1;
    edges.brightness = {0, 1, 0};
    edges.rotation = -720;
    EXPECT_FALSE(findProfileProblem(edges));
}

} // namespace
} // namespace orvanta::sequence
