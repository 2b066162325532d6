#pragma once

#include <QIcon>
#include <QImage>

namespace orvanta::window {

// The application icon drawn at one size: a laser curve figure on a dark tile.
QImage appIconImage(int size);

// Starts drawing the icon at its sizes on threads of their own, off the window's start-up; the
// first appIcon() takes the pictures, drawing what is not started yet itself.
void startDrawingAppIcon();

// The icon with the sizes a desktop asks for, 16 x 16 first. Its pictures are drawn once.
QIcon appIcon();

} // namespace orvanta::window
