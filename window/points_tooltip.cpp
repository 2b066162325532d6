/*
 * Builds a tooltip from a point count and the frame rates it gives at the first three common scan
 * rates.
 */
#include "window/points_tooltip.h"

#include "export/frame_rate.h"

namespace orvanta::window {

QString pointsToolTip(int pointCount, const QLocale& locale)
{
    const QString count = locale.toString(pointCount);
    const QString points = pointCount == 1 ? QStringLiteral("%1 point").arg(count)
                                           : QStringLiteral("%1 points").arg(count);
    // Without points there is no frame rate to work out, so a count of 0 gives just "0 points".
    if (pointCount <= 0)
        return points;
    const auto& rates = sequence::kCommonScanRates;
    auto fps = [&](std::size_t k) { return locale.toString(sequence::framesPerSecond(pointCount, rates[k])); };
    auto kpps = [&](std::size_t k) { return locale.toString(rates[k] / 1000); };
    return QStringLiteral("%1: %2, %3 and %4 frames per second at %5, %6 and %7 kpps")
        .arg(points, fps(0), fps(1), fps(2), kpps(0), kpps(1), kpps(2));
}

} // namespace orvanta::window
