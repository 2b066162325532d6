#pragma once

#include <cstdint>
#include <memory>

#include "engine/frame.h"
#include "envelope/envelope_model.h"

namespace orvanta::sequence {

// Where frame i of the sequence reads the envelopes, and what it hands to the frame curve.
struct FrameArgs {
    std::int32_t column = 0;
    float amplitude = 0.0f;
    float complexity = 0.0f;
};

// The envelope column of frame i (1-based) of frameCount frames: Int((490 / N) x i) + 2.
std::int32_t frameColumn(std::int32_t i, std::int32_t frameCount);

// Column, amplitude and complexity of frame i of the design's sequence.
FrameArgs frameRule(const envelope::SampledDesign& design, std::int32_t i);

// The number of frames of the design's sequence; throws engine::ConversionOverflow when the
// frame count does not fit.
std::int32_t sequenceLength(const engine::Design& design);

// Frame i (1-based) of the design's sequence: the frame a playback shows and a save writes as
// frame i. Throws engine::ConversionOverflow when it cannot be computed, std::domain_error when
// its complexity gives no frame (no design's envelopes give such a complexity).
std::shared_ptr<const engine::Frame> frameAt(const envelope::SampledDesign& design, std::int32_t i);

} // namespace orvanta::sequence
