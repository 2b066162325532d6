#pragma once

// Pattern states the export tests start from.

#include <memory>
#include <string_view>

#include "engine/form_view.h"
#include "engine/frame_curve.h"
#include "engine/pattern_state.h"
#include "envelope/envelope_model.h"
#include "export/frame_rule.h"
#include "tests/support/fakes.h"

namespace orvanta::testing {

// The start-up envelopes: flat, every frame gets amplitude 52 and complexity 26.
inline std::unique_ptr<engine::PatternState> flatState(engine::FormView& view)
{
    auto state = std::make_unique<engine::PatternState>();
    envelope::ResetDefaults(*state, view);
    return state;
}

// Samples that differ from column to column, so that neighbouring frames differ:
// amplitudes 8..104, complexities 2..32.
inline std::unique_ptr<engine::PatternState> shapedState()
{
    auto state = std::make_unique<engine::PatternState>();
    for (int c = 0; c <= engine::kMaxColumn; ++c) {
        state->AmpSamples[std::size_t(c)] = float(c % 97);
        state->CmpSamples[std::size_t(c)] = float(40 + c % 61);
    }
    return state;
}

// The point list that frame i of `state` has, computed directly on a copy.
inline std::unique_ptr<engine::PatternState> frameOf(const engine::PatternState& state, int i)
{
    auto copy = std::make_unique<engine::PatternState>(state);
    RecordingPreview preview;
    const auto args = sequence::frameRule(*copy, i);
    engine::ClickVortelDraw(*copy, preview, args.amplitude, args.complexity, copy->PointStep);
    return copy;
}

} // namespace orvanta::testing
