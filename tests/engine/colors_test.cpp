#include "engine/colors.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/pattern_state.h"

namespace orvanta::engine {
namespace {

struct Expected {
    Rgb color;
    std::uint8_t index;
};

constexpr std::array<Expected, 6> kTable{{
    {kRed, 0},
    {kGreen, 24},
    {kBlue, 40},
    {kWhite, 56},
    {kYellow, 16},
    {kMagenta, 48},
}};

TEST(IldaColor, FixedCodesSetTheirColourAndLeaveTheCycleAlone)
{
    for (std::uint8_t code = 0; code < kTable.size(); ++code) {
        SCOPED_TRACE(int(code));
        PatternState state;
        state.CurColor = 3;
        state.DrawColor = rgb(1, 2, 3);
        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(ILDACOLOR(state, code), kTable[code].index);
            EXPECT_EQ(state.DrawColor, kTable[code].color);
            EXPECT_EQ(state.CurColor, 3);
        }
    }
}

TEST(IldaColor, MixedCycleRunsRedToMagentaAndWraps)
{
    PatternState state;
    state.CurColor = 0;
    const std::array<std::size_t, 7> order{0, 1, 2, 3, 4, 5, 0};
    for (std::size_t k = 0; k < order.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ILDACOLOR(state, kColorMixed), kTable[order[k]].index);
        EXPECT_EQ(state.DrawColor, kTable[order[k]].color);
    }
    EXPECT_EQ(state.CurColor, 1);
}

TEST(IldaColor, MixedCycleTreatsAnyPositionFromFiveOnAsMagenta)
{
    for (std::uint8_t position : {std::uint8_t(5), std::uint8_t(6), std::uint8_t(200), std::uint8_t(255)}) {
        SCOPED_TRACE(int(position));
        PatternState state;
        state.CurColor = position;
        EXPECT_EQ(ILDACOLOR(state, kColorMixed), 48);
        EXPECT_EQ(state.DrawColor, kMagenta);
        EXPECT_EQ(state.CurColor, 0);
    }
}

TEST(IldaColor, UnknownCodesReturnZeroAndChangeNothing)
{
    for (int code : {7, 8, 100, 255}) {
        SCOPED_TRACE(code);
        PatternState state;
        state.DrawColor = kBlue;
        state.CurColor = 2;
        EXPECT_EQ(ILDACOLOR(state, std::uint8_t(code)), 0);
        EXPECT_EQ(state.DrawColor, kBlue);
        EXPECT_EQ(state.CurColor, 2);
    }
}

TEST(IldaColor, EveryIndexToThePreviewColourThatGivesIt)
{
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
