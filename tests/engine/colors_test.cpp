/*
 * Checks how the next colour is chosen for a line and how an ILDA index maps back to a preview
 * colour. Each call takes a colour choice, returns an index, and may change two values the caller
 * keeps: the cycle position and the preview colour. One table of colours and indices serves the
 * tests in both directions.
 */
#include "engine/colors.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/color.h"

namespace orvanta::engine {
namespace {

// The two values a frame's colours run through: the mixed cycle's position and the preview colour.
struct ColorState {
    std::uint8_t cyclePosition = 0;
    Rgb previewColor = kRed;
};

std::uint8_t nextColorOf(ColorState& state, ColorChoice choice)
{
    return nextColor(choice, state.cyclePosition, state.previewColor);
}

struct Expected {
    Rgb color;
    std::uint8_t index;
};

// An entry's place is both its fixed colour code and its position in the mixed cycle, so the order
// matters. The indices do not rise with it: yellow, entry 4, has 16.
constexpr std::array<Expected, 6> kTable{{
    {kRed, 0},
    {kGreen, 24},
    {kBlue, 40},
    {kWhite, 56},
    {kYellow, 16},
    {kMagenta, 48},
}};

TEST(NextColor, FixedCodesSetTheirColourAndLeaveTheCycleAlone)
{
    for (std::uint8_t code = 0; code < kTable.size(); ++code) {
        SCOPED_TRACE(int(code));
        ColorState state;
        state.cyclePosition = 3;
        // Matches no table colour, so the preview colour can only become right through the call.
        state.previewColor = rgb(1, 2, 3);
        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(nextColorOf(state, ColorChoice(code)), kTable[code].index);
            EXPECT_EQ(state.previewColor, kTable[code].color);
            EXPECT_EQ(state.cyclePosition, 3);
        }
    }
}

TEST(NextColor, MixedCycleRunsRedToMagentaAndWraps)
{
    ColorState state;
    state.cyclePosition = 0;
    const std::array<std::size_t, 7> order{0, 1, 2, 3, 4, 5, 0};
    for (std::size_t k = 0; k < order.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(nextColorOf(state, ColorChoice::Mixed), kTable[order[k]].index);
        EXPECT_EQ(state.previewColor, kTable[order[k]].color);
    }
    // Six calls bring the position from 0 back to 0; the seventh gives red again and leaves 1.
    EXPECT_EQ(state.cyclePosition, 1);
}

TEST(NextColor, MixedCycleTreatsAnyPositionFromFiveOnAsMagenta)
{
    for (std::uint8_t position : {std::uint8_t(5), std::uint8_t(6), std::uint8_t(200), std::uint8_t(255)}) {
        SCOPED_TRACE(int(position));
        ColorState state;
        state.cyclePosition = position;
        EXPECT_EQ(nextColorOf(state, ColorChoice::Mixed), 48);
        EXPECT_EQ(state.previewColor, kMagenta);
        EXPECT_EQ(state.cyclePosition, 0);
    }
}

TEST(NextColor, UnknownCodesReturnZeroAndChangeNothing)
{
    for (int code : {7, 8, 100, 255}) {
        SCOPED_TRACE(code);
        ColorState state;
        state.previewColor = kBlue;
        state.cyclePosition = 2;
        // 0 is also red's index, so the return value alone cannot tell an unknown code from red;
        // the unchanged preview colour does.
        EXPECT_EQ(nextColorOf(state, ColorChoice(code)), 0);
        EXPECT_EQ(state.previewColor, kBlue);
        EXPECT_EQ(state.cyclePosition, 2);
    }
}

TEST(NextColor, EveryIndexToThePreviewColourThatGivesIt)
{
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end. The 250 indices outside the table must give black.
    for (int index = 0; index <= 255; ++index) {
        Rgb expected = kBlack;
        for (const Expected& e : kTable)
            if (e.index == index)
                expected = e.color;
        EXPECT_EQ(colorOfIldaIndex(std::uint8_t(index)), expected) << index;
    }
}

} // namespace
} // namespace orvanta::engine
