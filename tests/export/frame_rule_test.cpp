/*
 * Follows frame i of N on its way to a picture: the frame number picks a column of the envelope
 * samples, the samples there give amplitude and complexity, and these two give the frame. The
 * tests take the steps in that order and end with frameAt, which must match the steps done by
 * hand. A design has to be sampled before the rule can read it.
 */
#include "export/frame_rule.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/design.h"
#include "engine/numeric.h"
#include "envelope/envelope_model.h"

namespace orvanta::sequence {
namespace {

TEST(FrameRule, ColumnsOfFirstSecondMiddleAndLastFrames)
{
    struct Row {
        std::int32_t frames;
        std::array<std::int32_t, 5> columns; // i = 1, 2, N/2, N-1, N
    };
    // The columns fit 2 plus the whole part of 490 * i / N: frame 2 of 30 gives 32.67, so column
    // 34. Frame 30 of 30 reads 491 and not 492, because the computed product ends just under 490;
    // exact integer arithmetic would change that column.
    constexpr std::array<Row, 5> kTable{{
        {10, {51, 100, 247, 443, 492}},
        {30, {18, 34, 246, 475, 491}},
        {100, {6, 11, 247, 487, 492}},
        {1000, {2, 2, 247, 491, 492}},
        {32000, {2, 2, 247, 491, 492}},
    }};
    for (const Row& row : kTable) {
        const std::int32_t n = row.frames;
        const std::array<std::int32_t, 5> frames{1, 2, n / 2, n - 1, n};
        for (std::size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "N " << n << " frame " << frames[k]);
            EXPECT_EQ(frameColumn(frames[k], row.frames), row.columns[k]);
        }
    }
    // The double-precision product falls just below the multiple at these.
    EXPECT_EQ(frameColumn(15, 30), 246);
    EXPECT_EQ(frameColumn(998, 1000), 491);
    // 490 * 999 / 1000 is 489.51, cut to 489; rounding to nearest would give column 492.
    EXPECT_EQ(frameColumn(999, 1000), 491);
}

TEST(FrameRule, EveryFrameOfEveryFrameCountReadsTheSampledColumns)
{
    // Counts go up by tens to 100, then by hundreds. That makes over five million frames, so the
    // assertions stop at the first bad one.
    for (int n = 10; n <= 32000; n += n < 100 ? 10 : 100) {
        for (int i = 1; i <= n; ++i) {
            const auto column = frameColumn(i, n);
            ASSERT_GE(column, 2) << n << " " << i;
            ASSERT_LE(column, 492) << n << " " << i;
        }
    }
}

TEST(FrameRule, AmplitudeAndComplexityComeFromTheSamplesAtTheColumn)
{
    envelope::SampledDesign state;
    state.design.frameCount = 10;
    state.amplitude.fill(999.0f); // any other column would give nonsense
    state.complexity.fill(999.0f);
    state.amplitude[247] = 30.5f;
    state.complexity[247] = 51.0f;
    state.amplitude[492] = 0.0f;
    state.complexity[492] = 102.0f;

    // Frame 5 of 10 reads column 247: 104 - 30.5 = 73.5 and (104 - 51) / 2 = 26.5. These values
    // are exact in binary, so plain equality holds.
    const FrameArgs middle = frameRule(state, 5);
    EXPECT_EQ(middle.column, 247);
    EXPECT_EQ(middle.amplitude, 73.5f);
    EXPECT_EQ(middle.complexity, 26.5f);

    const FrameArgs last = frameRule(state, 10);
    EXPECT_EQ(last.column, 492);
    EXPECT_EQ(last.amplitude, 104.0f);
    EXPECT_EQ(last.complexity, 1.0f);

    // The rule reads the samples it is given.
    state.complexity[247] = 0.0f;
    // (104 - 0) / 2 = 52, from the sample changed by hand without sampling the design again.
    EXPECT_EQ(frameRule(state, 5).complexity, 52.0f);
}

TEST(FrameRule, FlatStartUpEnvelopesGiveTheStartUpFrameEverywhere)
{
    for (float n : {10.0f, 30.0f, 700.0f, 32000.0f}) {
        engine::Design design;
        design.frameCount = n;
        const envelope::SampledDesign state = envelope::sampled(design);
        for (int i = 1; i <= int(n); ++i) {
            const FrameArgs args = frameRule(state, i);
            ASSERT_EQ(args.amplitude, 52.0f) << n << " " << i;
            ASSERT_EQ(args.complexity, 26.0f) << n << " " << i;
        }
    }
}

TEST(FrameRule, SequenceLengthIsTheFrameCountWithinASixteenBitCount)
{
    engine::Design design;
    for (std::int32_t n : {10, 100, 32000}) {
        design.frameCount = n;
        EXPECT_EQ(sequenceLength(design), n);
    }
    // 40000 is above 32767, the largest signed 16-bit value, and must throw rather than wrap.
    design.frameCount = 40000;
    EXPECT_THROW(sequenceLength(design), engine::ConversionOverflow);
}

TEST(FrameRule, FrameAtIsTheDesignsFrameForTheRulesArguments)
{
    engine::Design design;
    // The row jumps from 52 to 100 at column 247, which frame 5 reads, so its complexity is 2; one
    // column earlier would give 26.
    design.complexity = {{2, 52}, {246, 52}, {247, 100}, {492, 30}};
    design.amplitude = {{2, 10}, {492, 90}};
    design.frameCount = 10;
    design.showPoints = true;
    const envelope::SampledDesign sampled = envelope::sampled(design);
    for (std::int32_t i : {1, 5, 10}) {
        SCOPED_TRACE(i);
        const FrameArgs args = frameRule(sampled, i);
        const auto expected = engine::frameOf(design, args.amplitude, args.complexity);
        const auto frame = frameAt(sampled, i);
        // Both results are dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(frame && expected);
        EXPECT_EQ(frame->x, expected->x);
        EXPECT_EQ(frame->y, expected->y);
        EXPECT_EQ(frame->status, expected->status);
        EXPECT_EQ(frame->color, expected->color);
        EXPECT_TRUE(frame->dots);
    }
    // Complexity 0 gives no frame.
    design.complexity = {{2, 52}, {246, 52}, {247, 104}, {248, 52}, {492, 52}};
    // Only column 247 holds row 104, giving (104 - 104) / 2 = 0 for frame 5; the call throws
    // instead of returning an empty result.
    EXPECT_THROW(frameAt(envelope::sampled(design), 5), std::domain_error);
}

} // namespace
} // namespace orvanta::sequence
