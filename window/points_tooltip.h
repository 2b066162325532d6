#pragma once

#include <QLocale>
#include <QString>

namespace orvanta::window {

// The tooltip of the "Points" read-out: the frame's point count and how often a second a laser
// scanner shows the frame at the common scan rates, with the numbers written as `locale` writes
// them, for example "633 points: 19, 32 and 47 frames per second at 12, 20 and 30 kpps".
QString pointsToolTip(int pointCount, const QLocale& locale);

} // namespace orvanta::window
