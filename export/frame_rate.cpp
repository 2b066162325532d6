/*
 * Divides the scan rate by the point count, giving 0 when either is not positive.
 */
#include "export/frame_rate.h"

#include "engine/numeric.h"

namespace orvanta::sequence {

std::int32_t framesPerSecond(std::int32_t pointCount, std::int32_t pointsPerSecond)
{
    if (pointCount <= 0 || pointsPerSecond <= 0)
        return 0;
    // 12000 / 4800 = 2.5 gives 2.
    return engine::toNearest<std::int32_t>(double(pointsPerSecond) / double(pointCount));
}

} // namespace orvanta::sequence
