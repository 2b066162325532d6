/*
 * Pins the byte layout of the Ether Dream messages in both directions: commands and point data are
 * encoded and compared with literal bytes, while answers and broadcasts are parsed from literal
 * bytes and compared with structs. Both parser tests share one status block, which ends either
 * message. The last test turns a frame into samples and then into points of the type that the data
 * command takes.
 */
#include "export/ether_dream_protocol.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "export/idn_packets.h"
#include "idn_frames.h"
#include "idn_receiver.h"

namespace orvanta::sequence {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a fixed-size command into a vector, so that commands of different lengths compare as one
// type and a wrong length shows as a mismatch.
template <std::size_t N>
Bytes bytesOf(const std::array<std::uint8_t, N>& a)
{
    return Bytes(a.begin(), a.end());
}

TEST(EtherDreamProtocol, CommandsAreTheDocumentedBytes)
{
    EXPECT_EQ(bytesOf(etherDreamCommand(kEtherDreamPrepare)), Bytes{0x70});
    EXPECT_EQ(bytesOf(etherDreamCommand(kEtherDreamStop)), Bytes{0x73});
    EXPECT_EQ(bytesOf(etherDreamCommand(kEtherDreamEmergencyStop)), Bytes{0xff});
    EXPECT_EQ(bytesOf(etherDreamCommand(kEtherDreamClearEmergencyStop)), Bytes{0x63});
    EXPECT_EQ(bytesOf(etherDreamCommand(kEtherDreamPing)), Bytes{0x3f});
    // 'b', low-water mark 0x0102, rate 30000 = 0x00007530, little-endian.
    EXPECT_EQ(bytesOf(etherDreamBegin(0x0102, 30000)), (Bytes{0x62, 0x02, 0x01, 0x30, 0x75, 0x00, 0x00}));
    // The parentheses around the expected bytes keep the commas of the braced list from splitting
    // the macro's arguments.
    EXPECT_EQ(bytesOf(etherDreamQueueRate(0x01020304)), (Bytes{0x71, 0x04, 0x03, 0x02, 0x01}));
}

TEST(EtherDreamProtocol, DataCommandCarriesTheCountAndEighteenBytesAPoint)
{
    // The first point holds the ends of the signed range (-32768 is 00 80, 32767 is ff 7f); the
    // second gives each field its own value, so swapped fields show.
    const std::vector<EtherDreamPoint> points{
        {0x8000, -32768, 32767, 0xffff, 0x0101, 0x0000, 0xffff, 0x1234, 0xabcd},
        {0, -1, 1, 2, 3, 4, 5, 6, 7},
    };
    Bytes out{0xee}; // appended after what is there
    appendEtherDreamData(out, points);
    const Bytes expected{
        0xee, 0x64, 0x02, 0x00,
        0x00, 0x80, 0x00, 0x80, 0xff, 0x7f, 0xff, 0xff, 0x01, 0x01, 0x00, 0x00, 0xff, 0xff, 0x34, 0x12, 0xcd, 0xab,
        0x00, 0x00, 0xff, 0xff, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00,
    };
    EXPECT_EQ(out, expected);

    // No points still give a whole header, with a count of 0.
    Bytes empty;
    appendEtherDreamData(empty, {});
    EXPECT_EQ(empty, (Bytes{0x64, 0x00, 0x00}));
    // The count field has two bytes and holds at most 65535; 65536 would wrap to 0.
    const std::vector<EtherDreamPoint> tooMany(65536);
    EXPECT_THROW(appendEtherDreamData(empty, tooMany), std::length_error);
}

// The status of the DAC's answers and broadcasts: each field a different value, so that a field
// read from the wrong place shows.
const Bytes kStatus{0x01, 0x03, 0x02, 0x04, 0x11, 0x22, 0x06, 0x00, 0x33, 0x44,
                    0x08, 0x07, 0x30, 0x75, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
// The first four fields are single bytes and the rest are little-endian: 11 22 reads as 0x2211, 30
// 75 00 00 as 30000.
const EtherDreamStatus kStatusRead{1, 3, 2, 4, 0x2211, 0x0006, 0x4433, 0x0708, 30000, 0x12345678};

TEST(EtherDreamProtocol, AnswerIsTheResponseTheCommandAndTheStatus)
{
    Bytes answer{'F', 'd'};
    answer.insert(answer.end(), kStatus.begin(), kStatus.end());
    ASSERT_EQ(answer.size(), kEtherDreamAnswerSize);
    EXPECT_EQ(parseEtherDreamAnswer(answer), (EtherDreamAnswer{'F', 'd', kStatusRead}));

    // The size must match exactly: 21 bytes are one too few, and the two added next make 23, one
    // too many.
    answer.pop_back();
    EXPECT_FALSE(parseEtherDreamAnswer(answer));
    answer.insert(answer.end(), 2, 0);
    EXPECT_FALSE(parseEtherDreamAnswer(answer));
}

TEST(EtherDreamProtocol, BroadcastIsMacRevisionsCapacityRateAndStatus)
{
    Bytes broadcast{0x00, 0x04, 0xa3, 0x0b, 0xcd, 0xef, 0x02, 0x00, 0x1e, 0x00, 0x08, 0x07, 0xa0, 0x86, 0x01, 0x00};
    // Sixteen bytes come before the status, which makes 36 in all.
    broadcast.insert(broadcast.end(), kStatus.begin(), kStatus.end());
    ASSERT_EQ(broadcast.size(), kEtherDreamBroadcastSize);
    const EtherDreamBroadcast expected{{0x00, 0x04, 0xa3, 0x0b, 0xcd, 0xef}, 2, 30, 1800, 100000, kStatusRead};
    EXPECT_EQ(parseEtherDreamBroadcast(broadcast), expected);
    EXPECT_EQ(etherDreamMacText(expected.mac), "00:04:a3:0b:cd:ef");

    broadcast.push_back(0);
    EXPECT_FALSE(parseEtherDreamBroadcast(broadcast));
}

TEST(EtherDreamProtocol, PointColoursAreTheEightBitColoursTimes257WithTheLargestAsIntensity)
{
    EXPECT_EQ(etherDreamPointOf(-32768, 32767, 255, 1, 0),
              (EtherDreamPoint{0, -32768, 32767, 65535, 257, 0, 65535, 0, 0}));
    // 16 * 257 = 4112, and green, the largest at 128 * 257 = 32896, is repeated as the intensity.
    EXPECT_EQ(etherDreamPointOf(5, -5, 16, 128, 64), (EtherDreamPoint{0, 5, -5, 4112, 32896, 16448, 32896, 0, 0}));
    EXPECT_EQ(etherDreamPointOf(7, 9, 0, 0, 0), (EtherDreamPoint{0, 7, 9, 0, 0, 0, 0, 0, 0}));

    // A frame's points keep its coordinates and its colours, a blanked point dark.
    const engine::Frame frame = testing::smallFrame();
    const std::vector<testing::Sample> samples = testing::expectedSamples(frame);
    const std::vector<EtherDreamPoint> points = etherDreamPointsOf(idnSamplesOf(frame));
    ASSERT_EQ(points.size(), samples.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        const testing::Sample& s = samples[k];
        EXPECT_EQ(points[k], etherDreamPointOf(s.x, s.y, s.red, s.green, s.blue)) << "point " << k;
    }
    // The loop would also pass for a frame that is dark throughout, so these two checks need one
    // lit and one blanked point.
    EXPECT_GT(points[0].g, 0) << "the lit green point";
    EXPECT_EQ(points[1].i, 0) << "a blanked point";
}

} // namespace
} // namespace orvanta::sequence
