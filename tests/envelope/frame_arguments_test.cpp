#include "envelope/frame_arguments.h"

#include <cstdint>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "envelope/envelope_model.h"

namespace orvanta::envelope {
namespace {

// The rule as each caller used to work it out on its own: in float for a pressed row, in double
// for a sample. One function must give all of them bit for bit.
TEST(FrameArguments, EveryFormerWayOfWorkingItOutGivesTheSameBits)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> anyRow(-2.0f, 106.0f);
    for (int k = 0; k < 200000; ++k) {
        const float a = k < 107 ? float(k) : anyRow(random);
        const float c = k < 107 ? float(106 - k) : anyRow(random);
        const FrameArguments args = frameArguments(a, c);
        ASSERT_EQ(args.amplitude, 104.0f - a) << a;
        ASSERT_EQ(args.amplitude, float(104.0 - double(a))) << a;
        ASSERT_EQ(args.complexity, float((104.0 - double(c)) / 2.0)) << c;
        ASSERT_EQ(args.complexity, float(double(104.0f - c) / 2.0)) << c;
        ASSERT_EQ(valueOfRow(a), 104.0f - a) << a;
        ASSERT_EQ(valueOfRow(double(a)), 104.0 - double(a)) << a;
    }
}

TEST(FrameArguments, AtAColumnReadsBothEnvelopesThere)
{
    SampledDesign state;
    state.amplitude[7] = 30.0f;
    state.complexity[7] = 50.5f;
    const FrameArguments args = frameArgumentsAt(state, 7);
    EXPECT_EQ(args.amplitude, 74.0f);
    EXPECT_EQ(args.complexity, 26.75f);
    EXPECT_THROW(frameArgumentsAt(state, engine::limits::kMaxColumn + 1), std::out_of_range);
}

} // namespace
} // namespace orvanta::envelope
