#pragma once

#include <cstdint>

#include "engine/frame.h"
#include "engine/pattern_state.h"

namespace orvanta::engine {

// Computes the frame for one amplitude, complexity and point step from the state's parameters,
// makes it the state's point list and shows it (the preview and the point count). A complexity
// of zero (after the Integer algorithm's truncation) changes nothing.
void ClickVortelDraw(PatternState& state, FrameDisplay& preview, float ClickSAmplitude, float ClickSComplex,
                     std::uint8_t ClickSStep);

} // namespace orvanta::engine
