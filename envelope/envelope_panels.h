#pragma once

#include <cstdint>
#include <string>

#include "engine/design.h"
#include "engine/surface.h"

namespace orvanta::envelope {

using engine::Surface;

// Panel drawing constants.
inline constexpr engine::Rgb kGridColor = engine::rgb(200, 200, 255);
inline constexpr int kGridSpacing = 20;

// Draws the grid on both panels and keeps it as their background.
void drawPanelGrids(Surface& amplitudePanel, Surface& complexityPanel);

// Redraws a panel from its envelope: the black polyline, a dot on each breakpoint,
// the first one green and the last one red.
void drawEnvelope(const engine::Breakpoints& breakpoints, Surface& panel);

// The read-out text for a pointer at (x, y): "X:" number(x) "  Y:" number(104 - y), each number
// led by a space when zero or positive and by "-" when negative, whole numbers without a point.
std::string readoutText(float x, float y);

} // namespace orvanta::envelope
