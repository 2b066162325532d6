/*
 * Pins down the bytes of the ILDA export: the conversion of coordinates to a signed byte around
 * 127, the 32-byte headers, and the 8-byte point records with a colour index or with true colour.
 * The record tests share a fixture whose points are turned into a frame, appended to a byte buffer
 * and compared with bytes worked out by hand. The true-colour tests extend that fixture and use
 * the indexed output as the reference where both formats must agree. The append functions write
 * behind what the buffer already holds, and a coordinate out of range must leave the buffer as it
 * was.
 */
#include "export/ilda_writer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/colors.h"
#include "engine/frame.h"
#include "engine/numeric.h"
#include "tests/export/given_points.h"

namespace orvanta::sequence {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the byte as two's complement, so 129 becomes -127 and neighbouring coordinates can be
// subtracted across the wrap from 255 to 0.
std::int8_t asSigned(std::uint8_t byte)
{
    return std::int8_t(byte);
}

TEST(IldaCoordinates, XIsCentredOn127WithoutAJump)
{
    struct Case {
        std::uint8_t value, result;
    };
    // The result is value - 127 as a signed byte: 12 gives -115, stored as 141. 255 would give
    // 128, which does not fit, so it shares 127 with 254; that is why the step check below stops
    // at 254.
    constexpr std::array<Case, 10> kTable{{
        {0, 129}, {1, 130}, {12, 141}, {126, 255}, {127, 0},
        {128, 1}, {129, 2}, {200, 73}, {254, 127}, {255, 127},
    }};
    for (const Case& c : kTable)
        EXPECT_EQ(toIldaX(c.value), c.result) << int(c.value);

    // Every step of the coordinate is one step of the signed coordinate, also across the centre.
    for (int v = 1; v <= 254; ++v)
        ASSERT_EQ(asSigned(toIldaX(std::uint8_t(v))) - asSigned(toIldaX(std::uint8_t(v - 1))), 1) << v;
}

TEST(IldaCoordinates, YIsTurnedOverAroundRow127)
{
    struct Case {
        std::uint8_t value, result;
    };
    // The result is 127 - value: 12 gives 115 and 242 gives -115, stored as 141. Here 255 gives
    // -128, which still fits, so no value has to be held at the edge.
    constexpr std::array<Case, 8> kTable{{
        {0, 127}, {12, 115}, {126, 1}, {127, 0}, {128, 255}, {129, 254}, {242, 141}, {255, 128},
    }};
    for (const Case& c : kTable)
        EXPECT_EQ(toIldaY(c.value), c.result) << int(c.value);

    // Unlike X, the whole range up to 255 is checked, since no two rows share a result. Each step
    // down the picture lowers the signed coordinate by one.
    for (int v = 1; v <= 255; ++v)
        ASSERT_EQ(asSigned(toIldaY(std::uint8_t(v))) - asSigned(toIldaY(std::uint8_t(v - 1))), -1) << v;
}

TEST(IldaHeaders, FrameAndEndHeadersByteForByte)
{
    Bytes out{0xAA}; // appended after what the buffer already holds
    appendFrameHeader(out, 300, 7, 32000);
    // Numbers are stored high byte first: 300 is 1 * 256 + 44. The leading 0xAA would be lost if
    // the function cleared or overwrote the buffer.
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
    // The end header has the same layout with a record count of zero, and its text is padded with
    // spaces to fill both eight-character name fields.
    const Bytes end{'I', 'L', 'D', 'A', 0, 0, 0, 0,
                    'E', 'n', 'd', ' ', 'O', 'f', ' ', 'F', 'i', 'l', 'e', ' ', ' ', ' ', ' ', ' ',
                    0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(out, end);
    EXPECT_EQ(end.size(), kIldaHeaderSize);
}

// Holds the points of a test. Each call of frame() builds a frame from their current state, so a
// change to the points or to colorChoice shows in the next frame() and not in one already taken.
class FrameRecords : public ::testing::Test {
protected:
    // Each triple is x, y and the status byte: 0 for a lit point, 64 for a blanked one, 192 for
    // the last point, which is blanked too.
    void setPoints(std::initializer_list<std::array<float, 3>> given) { points.set(given); }
    engine::Frame frame() const { return testing::frameOf(points); }

    testing::GivenPoints points;
};

TEST_F(FrameRecords, CoordinatesRoundToNearestWithTiesToEven)
{
    // Index 0, the curve's start point, is not written: out of range it would throw.
    points.x[0] = 300.0f;
    points.y[0] = -5.0f;
    // All but the first coordinate are ties, which go to the even neighbour: 127.5 to 128, but
    // 126.5 to 126 and 242.5 to 242. Rounding halves up would give 127 and 243 for the last two
    // and fail here.
    setPoints({{127.4f, 127.5f, 0}, {128.5f, 126.5f, 64}, {11.5f, 242.5f, 192}});
    Bytes out;
    appendFrameRecords(out, frame());
    // A record is x, y and z in two bytes each, then status and colour index. The converted
    // coordinate is the high byte of its pair and the low byte stays 0.
    const Bytes expected{
        0, 0, 255, 0, 0, 0, 0, 0,      // 127 and 128
        1, 0, 1, 0, 0, 0, 64, 0,       // 128 and 126
        141, 0, 141, 0, 0, 0, 192, 0,  // 12 (-115) and 242 (-115)
    };
    EXPECT_EQ(out, expected);
}

TEST_F(FrameRecords, MixedColoursStartAtRedInEveryFrame)
{
    // Eight points are two more than the six colours of the cycle, so the wrap back to the first
    // colour is covered as well.
    setPoints({{127, 127, 0}, {127, 127, 0}, {127, 127, 0}, {127, 127, 0},
               {127, 127, 0}, {127, 127, 0}, {127, 127, 0}, {127, 127, 192}});
    points.colorChoice = engine::ColorChoice::Mixed;
    // Twice: a frame written before leaves nothing behind for the next.
    for (int k = 0; k < 2; ++k) {
        Bytes out;
        appendFrameRecords(out, frame());
        ASSERT_EQ(out.size(), 8 * kIldaRecordSize);
        // After 48 the cycle starts again at 0. The last point takes its turn too and gets 24
        // although it is blanked.
        const std::array<std::uint8_t, 8> colours{0, 24, 40, 56, 16, 48, 0, 24};
        for (std::size_t j = 0; j < colours.size(); ++j)
            EXPECT_EQ(out[j * kIldaRecordSize + 7], colours[j]) << "record " << j;
    }

    points.colorChoice = engine::ColorChoice::Blue;
    Bytes out;
    appendFrameRecords(out, frame());
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ(out[j * kIldaRecordSize + 7], 40);
}

TEST_F(FrameRecords, ACoordinateOutsideTheByteRangeThrowsAndAppendsNothing)
{
    // The values fail after rounding: -0.6 becomes -1 and 255.5 becomes 256.
    for (const auto& bad : {std::array<float, 2>{300.0f, 127.0f}, {127.0f, -0.6f}, {255.5f, 127.0f},
                            {127.0f, 1e9f}}) {
        SCOPED_TRACE(::testing::Message() << bad[0] << ", " << bad[1]);
        // The bad point stands behind a good one, so a writer that appended record by record would
        // leave eight extra bytes in the buffer before it threw.
        setPoints({{127, 127, 0}, {bad[0], bad[1], 0}, {127, 127, 192}});
        Bytes out{1, 2, 3};
        EXPECT_THROW(appendFrameRecords(out, frame()), engine::ConversionOverflow);
        EXPECT_EQ(out, (Bytes{1, 2, 3}));
    }
    // The edges themselves are fine.
    setPoints({{255.4f, -0.5f, 192}});
    // 255.4 rounds down to 255, and -0.5 is a tie that goes to 0; both then convert to 127.
    Bytes out;
    appendFrameRecords(out, frame());
    EXPECT_EQ(out, (Bytes{127, 0, 127, 0, 0, 0, 192, 0}));
}

TEST(IldaHeaders, TrueColourHeadersDifferOnlyInTheFormatCode)
{
    for (const bool end : {false, true}) {
        SCOPED_TRACE(end ? "end header" : "frame header");
        Bytes indexed;
        Bytes trueColour;
        if (end) {
            appendEndHeader(indexed);
            appendEndHeader(trueColour, IldaFormat::TrueColor);
        } else {
            appendFrameHeader(indexed, 300, 7, 32000);
            appendFrameHeader(trueColour, 300, 7, 32000, IldaFormat::TrueColor);
        }
        ASSERT_EQ(trueColour.size(), kIldaHeaderSize);
        EXPECT_EQ(trueColour[7], 5);
        // With the format code set back to 0, one comparison covers the other 31 bytes.
        trueColour[7] = 0;
        EXPECT_EQ(trueColour, indexed);
    }
}

TEST(TrueColorRecord, ByteForByte)
{
    std::array<std::uint8_t, kIldaRecordSize> record{};
    // The filler shows up in the comparison if the function leaves a byte of the record unwritten.
    record.fill(0xAA);
    putTrueColorRecord(record, 127, 127, 0, engine::rgb(1, 2, 3));
    EXPECT_EQ(record, (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 3, 2, 1})); // blue, green, red
    putTrueColorRecord(record, 12, 242, 0, engine::kYellow);
    EXPECT_EQ(record, (std::array<std::uint8_t, 8>{141, 0, 141, 0, 0, 0, 255, 255}));
    // The blanking bit alone and with the last-point bit: the colour given is dropped.
    putTrueColorRecord(record, 200, 0, 64, engine::kWhite);
    EXPECT_EQ(record, (std::array<std::uint8_t, 8>{73, 0, 127, 0, 64, 0, 0, 0}));
    putTrueColorRecord(record, 255, 255, 192, engine::kWhite);
    EXPECT_EQ(record, (std::array<std::uint8_t, 8>{127, 0, 128, 0, 192, 0, 0, 0}));
}

// Adds the reading of true-colour records, which hold x and y in four bytes, the status at offset
// 4 and then blue, green and red.
class TrueColorRecords : public FrameRecords {
protected:
    // Records of the points set, as red, green and blue.
    std::vector<std::array<int, 3>> colours()
    {
        Bytes out;
        appendTrueColorFrameRecords(out, frame());
        // A non-fatal check, because ASSERT macros need a function that returns void. The loop
        // bound therefore keeps the reads inside the buffer even when the size is wrong.
        EXPECT_EQ(out.size(), std::size_t(frame().pointCount()) * kIldaRecordSize);
        std::vector<std::array<int, 3>> rgb;
        for (std::size_t at = 0; at + kIldaRecordSize <= out.size(); at += kIldaRecordSize)
            rgb.push_back({out[at + 7], out[at + 6], out[at + 5]});
        return rgb;
    }
};

TEST_F(TrueColorRecords, EveryColourModeAgainstItsRecords)
{
    // Four lit points, two blanked return points and the last point.
    setPoints({{127, 127, 0}, {127, 127, 0}, {127, 127, 0}, {127, 127, 0},
               {127, 127, 64}, {127, 127, 64}, {127, 127, 192}});
    using Rgb3 = std::array<int, 3>;
    constexpr Rgb3 red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
        yellow{255, 255, 0}, magenta{255, 0, 255}, black{0, 0, 0};
    struct Case {
        engine::ColorChoice mode;
        std::array<Rgb3, 4> lit;
    };
    const std::array<Case, 8> kTable{{
        {engine::ColorChoice::Red, {red, red, red, red}},
        {engine::ColorChoice::Green, {green, green, green, green}},
        {engine::ColorChoice::Blue, {blue, blue, blue, blue}},
        {engine::ColorChoice::White, {white, white, white, white}},
        {engine::ColorChoice::Yellow, {yellow, yellow, yellow, yellow}},
        {engine::ColorChoice::Magenta, {magenta, magenta, magenta, magenta}},
        {engine::ColorChoice::Mixed, {red, green, blue, white}}, // the mixed cycle from red in every frame
        {engine::ColorChoice(7), {red, red, red, red}}, // no such choice: palette index 0, as format 0 writes
    }};
    for (const Case& c : kTable) {
        SCOPED_TRACE(int(c.mode));
        points.colorChoice = c.mode;
        const auto rgb = colours();
        ASSERT_EQ(rgb.size(), 7u);
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(rgb[j], c.lit[j]) << "record " << j;
        // Blanked points come out black in every mode, whatever colour the mode would give them.
        for (std::size_t j = 4; j < 7; ++j)
            EXPECT_EQ(rgb[j], black) << "record " << j;
    }
    // The blanked points take their turns in the cycle, as in format 0.
    points.colorChoice = engine::ColorChoice::Mixed;
    // The first entry belongs to the start point, which gets no record. The seven records follow:
    // the two blanked points use up 16 and 48, so the last point is back at 0.
    EXPECT_EQ(frame().color, (std::vector<std::uint8_t>{0, 0, 24, 40, 56, 16, 48, 0}));
}

TEST_F(TrueColorRecords, SamePointsAndStatusAsFormat0)
{
    setPoints({{127.4f, 127.5f, 0}, {128.5f, 126.5f, 64}, {11.5f, 242.5f, 0}, {255.4f, -0.5f, 192}});
    points.colorChoice = engine::ColorChoice::Mixed;
    Bytes indexed;
    Bytes trueColour;
    appendFrameRecords(indexed, frame());
    appendTrueColorFrameRecords(trueColour, frame());
    // Fatal, because the loop uses one offset for both buffers.
    ASSERT_EQ(trueColour.size(), indexed.size());
    for (std::size_t at = 0; at < indexed.size(); at += kIldaRecordSize) {
        SCOPED_TRACE(at / kIldaRecordSize);
        EXPECT_EQ(Bytes(trueColour.begin() + long(at), trueColour.begin() + long(at) + 4),
                  Bytes(indexed.begin() + long(at), indexed.begin() + long(at) + 4));
        // The indexed record has two bytes of z before the status, so the status sits at 6 there
        // and at 4 here.
        EXPECT_EQ(trueColour[at + 4], indexed[at + 6]);
        // The colour must be the one the palette gives for the index, or black when the blanking
        // bit 64 is set. The second point is blanked but still takes 24, so the third is expected
        // in the colour of index 40.
        EXPECT_EQ(engine::rgb(trueColour[at + 7], trueColour[at + 6], trueColour[at + 5]),
                  (indexed[at + 6] & 64) ? engine::kBlack : engine::colorOfIldaIndex(indexed[at + 7]));
    }
}

TEST_F(TrueColorRecords, ACoordinateOutsideTheByteRangeThrowsAndAppendsNothing)
{
    // 256 is the first whole number past the range, and again a good point comes before it.
    setPoints({{127, 127, 0}, {127.0f, 256.0f, 0}, {127, 127, 192}});
    Bytes out{1, 2, 3};
    EXPECT_THROW(appendTrueColorFrameRecords(out, frame()), engine::ConversionOverflow);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

} // namespace
} // namespace orvanta::sequence
