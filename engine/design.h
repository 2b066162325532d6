#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/choices.h"
#include "engine/frame.h"
#include "engine/limits.h"

namespace orvanta::engine {

// One breakpoint of an envelope, in panel pixels (column 0 at the left, row 0 at the top).
struct Breakpoint {
    std::int16_t column = 0;
    std::int16_t row = 0;

    bool operator==(const Breakpoint&) const = default;
};

// An envelope's breakpoints from left to right, columns strictly increasing.
using Breakpoints = std::vector<Breakpoint>;

// A flat envelope from the first to the last column, as a new design and a reset have it.
Breakpoints flatEnvelope();

// Everything a figure is made of: both envelopes and the value of every parameter. The frames of
// the sequence, the preview and the files are computed from it; one undo step restores it and a
// design file keeps it.
struct Design {
    Breakpoints amplitude = flatEnvelope();
    Breakpoints complexity = flatEnvelope();
    // The division factors in fiftieths (the scroll bars' values); factor1() is the factor.
    std::int16_t factor1Scroll = limits::kFactorScrollStart;
    std::int16_t factor2Scroll = limits::kFactorScrollStart;
    std::uint8_t pointStep = limits::kStartPointStep; // degrees
    Algorithm algorithm = Algorithm::Float;
    ColorChoice color = ColorChoice::Red;
    bool showPoints = false;
    std::int32_t frameCount = limits::kStartFrames; // 10..90 in tens, 100..32000 in hundreds

    double factor1() const { return factor1Scroll / double(limits::kFactorScale); }
    double factor2() const { return factor2Scroll / double(limits::kFactorScale); }

    bool operator==(const Design&) const = default;
};

// What a frame computation reads of a design besides its amplitude, complexity and step.
FrameParameters frameParameters(const Design& design);

// The frame of the design for one amplitude and complexity, at the design's point step; null for
// a complexity that gives no frame. Throws ConversionOverflow as computeFrame does.
std::shared_ptr<const Frame> frameOf(const Design& design, float amplitude, float complexity);

// The frame count after a click on the "+" (more) or "--" (fewer) button, or nothing when the
// step would leave 10..32000. "+" steps by 100 from 100 on, "--" only above 100, so 100 goes up
// to 200 and down to 90.
enum class FrameCountStep { More, Fewer };
std::optional<std::int32_t> frameCountAfter(std::int32_t frameCount, FrameCountStep step);

// True when the frame-count buttons reach the count from the start value.
bool isReachableFrameCount(std::int32_t frameCount);

} // namespace orvanta::engine
