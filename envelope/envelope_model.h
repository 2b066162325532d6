#pragma once

// The envelopes as values: their samples per panel column, and the edits a press on a panel
// makes, each a function from a design to a design.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/design.h"
#include "envelope/frame_arguments.h"

namespace orvanta::envelope {

using engine::Breakpoints;
using engine::Design;

// The two envelopes.
enum class Envelope { Amplitude, Complexity };

// An envelope's row at every panel column 0..500; columns outside the envelope hold 0.
using Samples = std::array<float, engine::limits::kMaxColumn + 1>;

// Samples an envelope once per column, segment by segment from left to right. Amplitude samples
// are limited to 0..255, what a byte-sized amplitude row can hold; complexity samples are not.
Samples sampleEnvelope(const Breakpoints& breakpoints, Envelope envelope);

// A design with the samples of both envelopes, computed once: what the frames of a sequence read.
struct SampledDesign {
    Design design;
    Samples amplitude{};
    Samples complexity{};
};

// The design with its envelopes sampled.
SampledDesign sampled(Design design);

// A frame's arguments from both envelopes' samples at a column; throws std::out_of_range for a
// column outside the sample arrays.
FrameArguments frameArgumentsAt(const SampledDesign& sampled, std::size_t column);

// The values (104 - row) of the last press on each panel, from which the preview's frame is
// redrawn when a factor, the point step or a preset changes: the amplitude from the amplitude
// panel's last press, the complexity from the complexity panel's (halved).
struct LastPress {
    std::uint8_t amplitude = 52;
    std::uint8_t complexity = 52;

    bool operator==(const LastPress&) const = default;
};

// The arguments of the frame redrawn from the last press values.
FrameArguments redrawArguments(LastPress lastPress);

// The last press values that stand for the envelopes at a column: a redraw then shows the frame
// of that column.
LastPress lastPressAt(const SampledDesign& sampled, std::size_t column);

// What a press on a panel makes of a design: the design with the breakpoint moved or added, the
// last press values, and the frame the press shows (the pressed row with the other envelope's
// sample at the pressed column).
struct Pressed {
    SampledDesign design;
    LastPress lastPress;
    FrameArguments frame;
};

// A press at (x, y) on an envelope's panel: moves the breakpoint on the column nearest to x to
// row y, or adds one there in column order. y is kept within the panel's rows. A press outside
// the first..last breakpoint's columns, or on a full envelope, gives nothing.
std::optional<Pressed> press(const SampledDesign& design, LastPress lastPress, Envelope envelope, float x, float y);

// True when x is the column of one of the envelope's breakpoints (the pointer shows a cross there).
bool onBreakpointColumn(const Breakpoints& breakpoints, float x);

// Both envelopes of the design back to two flat breakpoints; the last press values become the
// flat envelopes' values, so that a redraw shows their frame.
struct Reset {
    SampledDesign design;
    LastPress lastPress;
};
Reset resetEnvelopes(Design design);

} // namespace orvanta::envelope
