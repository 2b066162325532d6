#pragma once

#include <QFont>

namespace orvanta::window {

// The window's sans-serif font at a point size, with the families that look like it on Linux.
QFont sansFont(double points, bool bold = false);
// The serif font of the "?" label.
QFont serifFont(double points, bool bold = false);

} // namespace orvanta::window
