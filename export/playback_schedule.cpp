/*
 * Keeps a running due time that start() sets, shown() moves on by each frame's duration and
 * waitFrom() compares with the caller's clock.
 */
#include "export/playback_schedule.h"

#include <cmath>

namespace orvanta::sequence {

std::int64_t frameNanoseconds(std::int32_t pointCount, std::int32_t pointsPerSecond)
{
    if (pointCount <= 0 || pointsPerSecond <= 0)
        return 0;
    // 600 points at 30000 per second give 20000000 ns.
    return std::llround(double(pointCount) * 1e9 / double(pointsPerSecond));
}

void PlaybackSchedule::start(std::int64_t now)
{
    m_start = now;
    m_due = now;
}

void PlaybackSchedule::shown(std::int32_t pointCount)
{
    // Counts from the previous due time, not from the clock, so lateness does not add up.
    m_due += frameNanoseconds(pointCount, m_pointsPerSecond);
}

std::int64_t PlaybackSchedule::waitFrom(std::int64_t now) const
{
    return m_due > now ? m_due - now : 0;
}

} // namespace orvanta::sequence
