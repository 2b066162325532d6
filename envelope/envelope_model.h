#pragma once

#include <cstdint>

#include "engine/form_view.h"
#include "engine/pattern_state.h"

namespace orvanta::envelope {

using engine::FormView;
using engine::PatternState;

// Both envelopes to two flat breakpoints at the ends of their panels, without drawing anything.
void setDefaultEnvelopes(PatternState& state, const engine::Surface& picAmplitude, const engine::Surface& picComplex);

// Both envelopes back to two flat breakpoints, both panels redrawn, both envelopes resampled
// and both count labels rewritten, so the frames always follow what the panels show. The last
// press values go back to the flat envelopes' values too, so that a redraw shows their frame.
void ResetDefaults(PatternState& state, FormView& view);

// Samples both envelopes once per column into AmpSamples and CmpSamples.
void MakeArrays(PatternState& state);

// Mouse-down on the amplitude panel: moves or adds a breakpoint, resamples and draws the frame.
// A press outside the first..last breakpoint columns changes nothing.
void picAmplitudeMouseDown(PatternState& state, FormView& view,
                           std::int16_t button, std::int16_t shift, float x, float y);

// Mouse-down on the complexity panel, the mirror of picAmplitudeMouseDown.
void picComplexMouseDown(PatternState& state, FormView& view,
                         std::int16_t button, std::int16_t shift, float x, float y);

} // namespace orvanta::envelope
