/*
 * Checks playback timing with plain nanosecond numbers in place of a clock. A frame lasts its
 * point count over the scan rate; start() sets the first due time, shown() moves it on by one
 * frame, and waitFrom() gives what remains until then.
 */
#include "export/playback_schedule.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace orvanta::sequence {
namespace {

TEST(FrameTime, PointCountOverTheScanRate)
{
    struct Case {
        std::int32_t points, rate;
        std::int64_t ns;
    };
    // Results round to the nearest nanosecond: two points at 30000 take 66666.7, so 66667. A zero
    // rate or a negative count gives 0.
    const Case cases[] = {
        {30000, 30000, 1000000000}, {633, 30000, 21100000}, {9369, 12000, 780750000},
        {1, 30000, 33333},          {2, 30000, 66667},      {0, 30000, 0},
        {633, 0, 0},                {-5, 30000, 0},         {10000, 100000, 100000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameNanoseconds(c.points, c.rate), c.ns) << c.points << " at " << c.rate;
}

TEST(PlaybackSchedule, LateTicksDelayOneFrameNotTheRest)
{
    PlaybackSchedule schedule(30000);
    schedule.start(1000);
    EXPECT_EQ(schedule.waitFrom(1000), 0) << "the first frame is due at once";
    schedule.shown(300); // 10 ms
    EXPECT_EQ(schedule.due(), 1000 + 10000000);
    EXPECT_EQ(schedule.waitFrom(1000 + 4000000), 6000000);
    // The tick comes 7 ms late: the next frame still falls due 10 ms after this one was due.
    schedule.shown(300);
    EXPECT_EQ(schedule.waitFrom(1000 + 17000000), 3000000);
    // 600 points add 20 ms, so the next frame is due at 40 ms; asked at 90 ms, the wait is 0, not
    // negative.
    schedule.shown(600);
    EXPECT_EQ(schedule.planned(), 40000000) << "the sum of the frames' times";
    EXPECT_EQ(schedule.waitFrom(1000 + 90000000), 0) << "late frames are shown at once, none skipped";
}

TEST(PlaybackSchedule, AsFastAsPossibleIsAlwaysDue)
{
    PlaybackSchedule schedule(0);
    schedule.start(5);
    for (int k = 0; k < 3; ++k)
        schedule.shown(9369);
    EXPECT_EQ(schedule.waitFrom(5), 0);
    EXPECT_EQ(schedule.planned(), 0);
}

} // namespace
} // namespace orvanta::sequence
