/*
 * Checks the frame counts the buttons can reach, the values a new design starts with, and how a
 * design becomes the parameters of a frame. A design keeps its factors as whole scroll positions,
 * which are turned into real factors only when they are read. The last test computes one frame
 * through the design and one directly, and expects the same points.
 */
#include "engine/design.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

namespace orvanta::engine {
namespace {

TEST(FrameCountButtons, WalkThroughTheReachableCounts)
{
    using S = FrameCountStep;
    struct Step {
        std::int32_t from;
        S step;
        std::optional<std::int32_t> to;
    };
    // 100 is where the stride changes: going up from it adds 100, going down takes 10. At the
    // ends, 10 and 32000, there is no next count and the result is empty, not clamped.
    const Step steps[] = {
        {100, S::More, 200},   {100, S::Fewer, 90},  {90, S::More, 100},           {200, S::Fewer, 100},
        {10, S::Fewer, std::nullopt}, {20, S::Fewer, 10}, {31900, S::More, 32000}, {32000, S::More, std::nullopt},
        {10, S::More, 20},     {32000, S::Fewer, 31900},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.from << (s.step == S::More ? " +" : " --"));
        EXPECT_EQ(frameCountAfter(s.from, s.step), s.to);
    }
}

TEST(FrameCountButtons, ReachTensBelowAHundredAndHundredsAbove)
{
    for (std::int32_t f : {10, 90, 100, 200, 31900, 32000})
        EXPECT_TRUE(isReachableFrameCount(f)) << f;
    // 95 is no multiple of ten, 150 no multiple of a hundred, and 32100 is past the upper end.
    for (std::int32_t f : {0, 5, 95, 150, 32100, 101, -100})
        EXPECT_FALSE(isReachableFrameCount(f)) << f;
}

TEST(Design, ANewDesignIsTheStartUpDesign)
{
    const Design d;
    EXPECT_EQ(d.amplitude, (Breakpoints{{2, 52}, {492, 52}}));
    EXPECT_EQ(d.complexity, d.amplitude);
    EXPECT_EQ(d.factor1(), 1.0);
    EXPECT_EQ(d.factor2(), 1.0);
    EXPECT_EQ(d.pointStep, 15);
    EXPECT_EQ(d.frameCount, 100);
    EXPECT_EQ(d.algorithm, Algorithm::Float);
    EXPECT_EQ(d.color, ColorChoice::Red);
}

TEST(Design, FramesReadTheFactorsInFiftiethsAndEveryParameter)
{
    Design d;
    d.factor1Scroll = -75;
    d.factor2Scroll = 76;
    d.algorithm = Algorithm::Integer;
    d.color = engine::ColorChoice::Mixed;
    d.showPoints = true;
    d.pointStep = 2;
    const FrameParameters p = frameParameters(d);
    // -75 / 50 = -1.5 and 76 / 50 = 1.52. The comparison is exact, so the conversion must not add
    // a rounding error of its own.
    EXPECT_EQ(p.factor1, -1.5);
    EXPECT_EQ(p.factor2, 1.52);
    EXPECT_EQ(p.algorithm, Algorithm::Integer);
    EXPECT_EQ(p.color, engine::ColorChoice::Mixed);
    EXPECT_TRUE(p.showPoints);

    const auto frame = frameOf(d, 52, 26);
    ASSERT_TRUE(frame);
    // The point step is not among the frame parameters checked above; it is handed over
    // separately, here as the design's 2.
    const auto direct = computeFrame(p, 52, 26, 2, {});
    ASSERT_TRUE(direct);
    EXPECT_EQ(frame->x, direct->x);
    EXPECT_EQ(frame->color, direct->color);
    EXPECT_TRUE(frame->dots);
    EXPECT_EQ(frameOf(d, 52, 0.5f), nullptr) << "the Integer algorithm truncates 0.5 to no frame";
}

} // namespace
} // namespace orvanta::engine
