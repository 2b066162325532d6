#pragma once

#include <cstdint>

#include "engine/pattern_state.h"

namespace orvanta::sequence {

// Where frame i of the sequence reads the envelopes, and what it hands to the frame curve.
struct FrameArgs {
    std::int32_t column = 0;
    float amplitude = 0.0f;
    float complexity = 0.0f;
};

// The envelope column of frame i (1-based) of frameCount frames: Int((490 / N) x i) + 2.
std::int32_t frameColumn(std::int32_t i, float frameCount);

// Column, amplitude and complexity of frame i, read from the envelope samples as the state holds
// them now.
FrameArgs frameRule(const engine::PatternState& state, std::int32_t i);

} // namespace orvanta::sequence
