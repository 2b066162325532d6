/*
 * Checks how a LaserFeed passes frames, arming, profile and content on to the LaserPasses that
 * shares it. Changes to the feed show in the pass that next() returns afterwards, while
 * mustEndPass() tells whether the pass already running has to be cut short. The tests make these
 * calls in turn, so their order in a test is the order of events. The last test looks at the
 * points of the test pattern without a feed.
 */
#include "export/laser_feed.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "export/test_pattern.h"
#include "idn_frames.h"

namespace orvanta::sequence {
namespace {

// Takes the points by value, so the caller's lit path stays intact for later comparisons. The
// positions are kept: a dark pass still moves the beam along the frame's path.
LaserPoints darkened(LaserPoints points)
{
    for (LaserPoint& p : points)
        p.red = p.green = p.blue = 0;
    return points;
}

// Gives frames that differ in a single coordinate, enough to tell from a pass which frame it
// shows.
std::shared_ptr<const engine::Frame> movedFrame(float x)
{
    engine::Frame frame = testing::smallFrame();
    frame.x[1] = x;
    return std::make_shared<const engine::Frame>(std::move(frame));
}

class Feed : public ::testing::Test {
protected:
    // Must stay declared before passes, which is initialised from it.
    std::shared_ptr<LaserFeed> feed = std::make_shared<LaserFeed>();
    LaserPasses passes{feed};

    // Returns a copy of the points, so a result does not depend on later passes.
    LaserPoints next() { return *passes.next().points; }
};

TEST_F(Feed, DarkUntilArmedLitFromTheNextPassAndDarkAtOnceOnDisarm)
{
    // Before any frame: nothing lit at the centre, built once.
    LaserPass pass = passes.next();
    EXPECT_EQ(*pass.points, blankLaserPoints());
    // The first pass counts as changed because there was none before it; the second repeats the
    // same points and does not.
    EXPECT_TRUE(pass.changed);
    EXPECT_FALSE(passes.next().changed);

    const auto frame = testing::typicalFrame();
    const LaserPoints lit = laserPointsOf(*frame);
    feed->setFrame(frame);
    pass = passes.next();
    EXPECT_FALSE(pass.lit);
    EXPECT_EQ(*pass.points, darkened(lit)) << "the frame's path, dark";
    EXPECT_FALSE(passes.mustEndPass());

    feed->arm();
    // Arming does not interrupt the dark pass that is running; the light comes on with the next
    // one.
    EXPECT_FALSE(passes.mustEndPass());
    pass = passes.next();
    EXPECT_TRUE(pass.lit);
    EXPECT_TRUE(pass.changed);
    EXPECT_EQ(*pass.points, lit);
    EXPECT_FALSE(passes.mustEndPass());

    feed->disarm();
    EXPECT_TRUE(passes.mustEndPass()) << "a lit pass gives way at once";
    EXPECT_EQ(next(), darkened(lit));
    EXPECT_FALSE(passes.mustEndPass());
    feed->disarm();
    EXPECT_FALSE(passes.mustEndPass()) << "a dark pass has nothing to darken";
}

TEST_F(Feed, TheProfileAndTheContentComeInAtTheNextPass)
{
    const auto frame = testing::typicalFrame();
    feed->setFrame(frame);
    feed->arm();
    EXPECT_EQ(next(), laserPointsOf(*frame));

    ProjectorProfile profile;
    profile.rotation = 90;
    profile.brightness = {0.5, 0.5, 0.5};
    profile.horizon = 0;
    feed->setProfile(profile);
    EXPECT_EQ(feed->profile(), profile);
    EXPECT_EQ(next(), projectPoints(laserPointsOf(*frame), profile));

    // A rejected profile must leave no trace: the feed keeps the one before, and the next pass is
    // not even marked as changed.
    ProjectorProfile bad = profile;
    bad.corners[1] = {-1, 1};
    EXPECT_THROW(feed->setProfile(bad), std::invalid_argument);
    EXPECT_EQ(feed->profile(), profile);
    EXPECT_FALSE(passes.next().changed);

    feed->setContent(LaserContent::TestPattern);
    feed->queueFrame(movedFrame(10));
    feed->queueFrame(movedFrame(20));
    // The frame part is hidden, yet each of these two passes takes one frame from the queue, first
    // 10 and then 20.
    EXPECT_EQ(next(), projectPoints(testPatternPoints(), profile));
    EXPECT_EQ(next(), projectPoints(testPatternPoints(), profile));
    // The queue went on under the pattern: its last frame is on when the frames come back.
    feed->setContent(LaserContent::Frames);
    EXPECT_EQ(next(), projectPoints(laserPointsOf(*movedFrame(20)), profile));
}

TEST_F(Feed, QueuedFramesInTurnAndABadFrameLeavesTheOneBefore)
{
    feed->arm();
    feed->setFrame(movedFrame(1));
    feed->queueFrame(movedFrame(2));
    // An empty frame takes its turn in the queue like the others and gives a blank pass.
    feed->queueFrame(nullptr);
    feed->queueFrame(movedFrame(3));
    EXPECT_EQ(next(), laserPointsOf(*movedFrame(1)));
    EXPECT_EQ(next(), laserPointsOf(*movedFrame(2)));
    EXPECT_EQ(next(), blankLaserPoints());
    EXPECT_EQ(next(), laserPointsOf(*movedFrame(3)));
    // With the queue empty, the last frame is repeated.
    EXPECT_EQ(next(), laserPointsOf(*movedFrame(3)));

    feed->setFrame(movedFrame(400)); // no ILDA coordinate
    // 400 is outside the byte range, so the conversion fails. The error is reported in the pass,
    // which goes on with the points of frame 3 and is not marked as changed.
    const LaserPass pass = passes.next();
    ASSERT_TRUE(pass.frameError);
    EXPECT_FALSE(pass.changed);
    EXPECT_EQ(*pass.points, laserPointsOf(*movedFrame(3)));

    // A new start begins with the last frame handed over.
    feed->setFrame(movedFrame(5));
    LaserPasses restarted(feed);
    EXPECT_EQ(*restarted.next().points, laserPointsOf(*movedFrame(5)));
    feed->rewind();
    LaserPasses again(feed);
    EXPECT_EQ(*again.next().points, laserPointsOf(*movedFrame(5)));
}

TEST(TestPattern, TheSquareItsCrossAndItsCircleJoinedByDarkMoves)
{
    const LaserPoints pattern = testPatternPoints();
    ASSERT_FALSE(pattern.empty());
    // The corner of the signed 16-bit range, with no colour: the pattern starts and ends there
    // dark.
    const LaserPoint corner{-32768, -32768, 0, 0, 0};
    EXPECT_EQ(pattern.front(), corner);
    EXPECT_EQ(pattern.back(), corner);

    bool corners[4] = {}, centre = false;
    int strokes = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const LaserPoint& p = pattern[i];
        if (isDark(p))
            continue;
        EXPECT_TRUE(p.red == 255 && p.green == 255 && p.blue == 255) << i;
        const bool onSquare = p.x == -32768 || p.x == 32767 || p.y == -32768 || p.y == 32767;
        const bool onCross = p.x == 0 || p.y == 0;
        // The tolerance leaves room for whole-number coordinates and for the positive edge, which
        // ends at 32767 and not at 32768.
        const bool onCircle = std::abs(std::hypot(double(p.x), double(p.y)) - 32768.0) < 2.0;
        EXPECT_TRUE(onSquare || onCross || onCircle) << i << ": " << p.x << ", " << p.y;
        corners[0] |= p.x == -32768 && p.y == -32768;
        corners[1] |= p.x == 32767 && p.y == -32768;
        corners[2] |= p.x == 32767 && p.y == 32767;
        corners[3] |= p.x == -32768 && p.y == 32767;
        centre |= p.x == 0 && p.y == 0;
        // Relies on the dark first point: the loop skips it, so a lit point has one before it. A
        // lit point behind a dark one begins a new stroke.
        const LaserPoint& before = pattern[i - 1];
        if (isDark(before)) {
            ++strokes;
        } else {
            // Along a stroke the beam moves in short steps: no lit jump across the picture.
            EXPECT_LT(std::hypot(double(p.x - before.x), double(p.y - before.y)), 2000.0) << i;
        }
    }
    EXPECT_TRUE(corners[0] && corners[1] && corners[2] && corners[3]);
    EXPECT_TRUE(centre);
    EXPECT_EQ(strokes, 4) << "the square, the two strokes of the cross and the circle";

    // Through a profile, as every frame.
    ProjectorProfile half;
    // Half size brings the outermost coordinate from 32768 down to 16384, the bound checked below.
    half.size = {0.5, 0.5};
    for (const LaserPoint& p : projectPoints(pattern, half)) {
        EXPECT_LE(std::abs(int(p.x)), 16384);
        EXPECT_LE(std::abs(int(p.y)), 16384);
    }
}

} // namespace
} // namespace orvanta::sequence
