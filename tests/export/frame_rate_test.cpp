#include "export/frame_rate.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace orvanta::sequence {
namespace {

TEST(FramesPerSecond, PointCountsAtTheCommonScanRates)
{
    struct Case {
        std::int32_t points;
        std::array<std::int32_t, 3> fps; // at 12, 20 and 30 kpps
    };
    constexpr std::array<Case, 7> kTable{{
        {633, {19, 32, 47}},       // 18.96, 31.6, 47.39
        {9369, {1, 2, 3}},         // 1.28, 2.13, 3.2
        {10000, {1, 2, 3}},        // the largest frame
        {8000, {2, 2, 4}},         // 1.5 and 2.5 go to the even neighbour, 3.75
        {1, {12000, 20000, 30000}},
        {0, {0, 0, 0}},            // no frame to show
        {-3, {0, 0, 0}},
    }};
    for (const Case& c : kTable)
        for (std::size_t k = 0; k < kCommonScanRates.size(); ++k)
            EXPECT_EQ(framesPerSecond(c.points, kCommonScanRates[k]), c.fps[k]) << c.points << " at " << k;
    EXPECT_EQ(kCommonScanRates, (std::array<std::int32_t, 3>{12000, 20000, 30000}));
}

} // namespace
} // namespace orvanta::sequence
