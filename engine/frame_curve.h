#pragma once

#include <cstdint>

#include "engine/captions.h"
#include "engine/pattern_state.h"
#include "engine/surface.h"

namespace orvanta::engine {

// Computes the frame for one amplitude, complexity and point step into the point list and
// draws it on the preview; Label9 shows the point count. A complexity of zero (after the
// Integer algorithm's truncation) changes nothing. A frame too large for the point arrays is
// thinned: its step is raised until the whole frame, closing included, fits.
void ClickVortelDraw(PatternState& state, Surface& preview, Captions& captions,
                     float ClickSAmplitude, float ClickSComplex, std::uint8_t ClickSStep);

// The point step ClickVortelDraw actually uses for a frame of L degrees: the smallest step
// not below `step` at which the frame fits indices 1..10000.
std::int32_t fittingStep(std::int32_t L, std::int32_t step, std::uint8_t algMode);

} // namespace orvanta::engine
