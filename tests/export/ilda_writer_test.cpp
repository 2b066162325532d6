#include "export/ilda_writer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/frame.h"
#include "engine/numeric.h"
#include "engine/pattern_state.h"

namespace orvanta::sequence {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::int8_t asSigned(std::uint8_t byte)
{
    return std::int8_t(byte);
}

TEST(ConvertValue, XIsCentredOn127WithoutAJump)
{
    struct Case {
        std::uint8_t value, result;
    };
    constexpr std::array<Case, 10> kTable{{
        {0, 129}, {1, 130}, {12, 141}, {126, 255}, {127, 0},
        {128, 1}, {129, 2}, {200, 73}, {254, 127}, {255, 127},
    }};
    for (const Case& c : kTable)
        EXPECT_EQ(ConvertValue(c.value), c.result) << int(c.value);

    // Every step of the coordinate is one step of the signed coordinate, also across the centre.
    for (int v = 1; v <= 254; ++v)
        ASSERT_EQ(asSigned(ConvertValue(std::uint8_t(v))) - asSigned(ConvertValue(std::uint8_t(v - 1))), 1) << v;
}

TEST(ConvertValue, YIsTurnedOverAroundRow127)
{
    struct Case {
        std::uint8_t value, result;
    };
    constexpr std::array<Case, 8> kTable{{
        {0, 127}, {12, 115}, {126, 1}, {127, 0}, {128, 255}, {129, 254}, {242, 141}, {255, 128},
    }};
    for (const Case& c : kTable)
        EXPECT_EQ(ConvertValueY(c.value), c.result) << int(c.value);

    for (int v = 1; v <= 255; ++v)
        ASSERT_EQ(asSigned(ConvertValueY(std::uint8_t(v))) - asSigned(ConvertValueY(std::uint8_t(v - 1))), -1) << v;
}

TEST(IldaHeaders, FrameAndEndHeadersByteForByte)
{
    Bytes out{0xAA}; // appended after what the buffer already holds
    appendFrameHeader(out, 300, 7, 32000);
    const Bytes frame{0xAA,
                      'I', 'L', 'D', 'A', 0, 0, 0, 0,
                      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                      'V', 'o', 'r', 't', 'e', 'l', 'i', 'x',
                      1, 44,       // 300 records
                      0, 7,        // frame number
                      0x7d, 0x00,  // 32000 frames
                      0, 0};
    EXPECT_EQ(out, frame);

    out.clear();
    appendEndHeader(out);
    const Bytes end{'I', 'L', 'D', 'A', 0, 0, 0, 0,
                    'E', 'n', 'd', ' ', 'O', 'f', ' ', 'F', 'i', 'l', 'e', ' ', ' ', ' ', ' ', ' ',
                    0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(out, end);
    EXPECT_EQ(end.size(), kIldaHeaderSize);
}

class FrameRecords : public ::testing::Test {
protected:
    void setPoints(std::initializer_list<std::array<float, 3>> points)
    {
        int j = 0;
        for (const auto& p : points) {
            ++j;
            state->PointX[std::size_t(j)] = p[0];
            state->PointY[std::size_t(j)] = p[1];
            state->PointStatus[std::size_t(j)] = std::uint8_t(p[2]);
        }
        state->PointCount = std::int16_t(j);
    }

    std::unique_ptr<engine::PatternState> state = std::make_unique<engine::PatternState>();
};

TEST_F(FrameRecords, CoordinatesRoundToNearestWithTiesToEven)
{
    // Index 0, the curve's start point, is not written: out of range it would throw.
    state->PointX[0] = 300.0f;
    state->PointY[0] = -5.0f;
    setPoints({{127.4f, 127.5f, 0}, {128.5f, 126.5f, 64}, {11.5f, 242.5f, 192}});
    Bytes out;
    appendFrameRecords(out, engine::frameOfPointList(*state));
    const Bytes expected{
        0, 0, 255, 0, 0, 0, 0, 0,      // 127 and 128
        1, 0, 1, 0, 0, 0, 64, 0,       // 128 and 126
        141, 0, 141, 0, 0, 0, 192, 0,  // 12 (-115) and 242 (-115)
    };
    EXPECT_EQ(out, expected);
}

TEST_F(FrameRecords, MixedColoursStartAtRedInEveryFrame)
{
    setPoints({{127, 127, 0}, {127, 127, 0}, {127, 127, 0}, {127, 127, 0},
               {127, 127, 0}, {127, 127, 0}, {127, 127, 0}, {127, 127, 192}});
    state->ColorSel = 6;
    for (std::uint8_t leftOver : {std::uint8_t(4), std::uint8_t(2)}) {
        state->CurColor = leftOver;
        Bytes out;
        appendFrameRecords(out, engine::frameOfPointList(*state));
        ASSERT_EQ(out.size(), 8 * kIldaRecordSize);
        const std::array<std::uint8_t, 8> colours{0, 24, 40, 56, 16, 48, 0, 24};
        for (std::size_t j = 0; j < colours.size(); ++j)
            EXPECT_EQ(out[j * kIldaRecordSize + 7], colours[j]) << "record " << j;
        // Writing touches no state.
        EXPECT_EQ(state->CurColor, leftOver);
    }

    state->ColorSel = 2;
    Bytes out;
    appendFrameRecords(out, engine::frameOfPointList(*state));
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ(out[j * kIldaRecordSize + 7], 40);
}

TEST_F(FrameRecords, ACoordinateOutsideTheByteRangeThrowsAndAppendsNothing)
{
    for (const auto& bad : {std::array<float, 2>{300.0f, 127.0f}, {127.0f, -0.6f}, {255.5f, 127.0f},
                            {127.0f, 1e9f}}) {
        SCOPED_TRACE(::testing::Message() << bad[0] << ", " << bad[1]);
        setPoints({{127, 127, 0}, {bad[0], bad[1], 0}, {127, 127, 192}});
        Bytes out{1, 2, 3};
        EXPECT_THROW(appendFrameRecords(out, engine::frameOfPointList(*state)), engine::ConversionOverflow);
        EXPECT_EQ(out, (Bytes{1, 2, 3}));
    }
    // The edges themselves are fine.
    setPoints({{255.4f, -0.5f, 192}});
    Bytes out;
    appendFrameRecords(out, engine::frameOfPointList(*state));
    EXPECT_EQ(out, (Bytes{127, 0, 127, 0, 0, 0, 192, 0}));
}

} // namespace
} // namespace orvanta::sequence
