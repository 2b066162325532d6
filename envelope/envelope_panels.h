#pragma once

#include <cstdint>
#include <string>

#include "engine/form_view.h"
#include "engine/pattern_state.h"

namespace orvanta::envelope {

using engine::FormView;
using engine::PatternState;
using engine::Surface;

// Panel drawing constants.
inline constexpr engine::Rgb kGridColor = engine::rgb(200, 200, 255);
inline constexpr int kGridSpacing = 20;

// Draws the grid on both panels and keeps it as their background.
void DrawGrids(Surface& picAmplitude, Surface& picComplex);

// Redraws a panel from its envelope: the black polyline, a dot on each breakpoint,
// the first one green and the last one red.
void DrawAmplitude(const PatternState& state, Surface& picAmplitude);
void DrawComplex(const PatternState& state, Surface& picComplex);

// Mouse-move over a panel: the pointer read-out ("X: 120  Y: 52") and the cross pointer over
// breakpoint columns. Never changes the envelope.
void picAmplitudeMouseMove(const PatternState& state, FormView& view,
                           std::int16_t button, std::int16_t shift, float x, float y);
void picComplexMouseMove(const PatternState& state, FormView& view,
                         std::int16_t button, std::int16_t shift, float x, float y);

// The read-out text for a pointer at (x, y): "X:" number(x) "  Y:" number(104 - y), each number
// led by a space when zero or positive and by "-" when negative, whole numbers without a point.
std::string readoutText(float x, float y);

} // namespace orvanta::envelope
