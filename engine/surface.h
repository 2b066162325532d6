#pragma once

#include "engine/color.h"

namespace orvanta::engine {

// Pointer shapes a surface shows while the mouse is over it.
enum class Pointer : int { Arrow = 0, Cross = 2 };

// A persistent pixel canvas: origin top-left, x to the right, y downwards, coordinates in
// pixels as floats. Everything drawn stays until the next clear; drawing outside the client
// area is clipped. The window implements it on an image; tests implement it in memory.
class Surface {
public:
    virtual ~Surface() = default;

    // Client size in pixels.
    virtual float clientWidth() const = 0;
    virtual float clientHeight() const = 0;

    // Fills the image with the background colour, then copies the kept background picture over it.
    virtual void clear() = 0;
    // Pen colour of later lines and points that carry no colour of their own.
    virtual void setForeColor(Rgb color) = 0;
    // Pen width in pixels of later lines and points.
    virtual void setDrawWidth(int width) = 0;
    // Straight line in the fore colour.
    virtual void line(float x1, float y1, float x2, float y2) = 0;
    // Straight line in the given colour; the fore colour is unchanged.
    virtual void lineWithColor(float x1, float y1, float x2, float y2, Rgb color) = 0;
    // Filled round dot in the fore colour, the drawing width as diameter, one pixel at width 1.
    virtual void point(float x, float y) = 0;
    // The current image becomes the background picture that clear restores.
    virtual void keepImageAsBackground() = 0;
    // Pointer shown while the mouse is over the surface.
    virtual void setPointer(Pointer shape) = 0;
};

} // namespace orvanta::engine
