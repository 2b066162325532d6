#pragma once

#include <QIcon>
#include <QImage>

namespace orvanta::window {

// The application icon drawn at one size: a laser curve figure on a dark tile.
QImage appIconImage(int size);

// The icon with the sizes a desktop asks for, 16 x 16 first.
QIcon appIcon();

} // namespace orvanta::window
