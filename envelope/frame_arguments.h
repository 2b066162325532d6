#pragma once

namespace orvanta::envelope {

// The value a panel row stands for: 104 - row, so that the panels' rows 0..102 give 104..2;
// rounded once to float, or exact in double.
float valueOfRow(float row);
double valueOfRow(double row);

// What a frame is computed from.
struct FrameArguments {
    float amplitude = 0.0f;
    float complexity = 0.0f;

    bool operator==(const FrameArguments&) const = default;
};

// A frame's arguments from the rows of the two envelopes: the amplitude is the value of the
// amplitude row, the complexity half the value of the complexity row.
FrameArguments frameArguments(float amplitudeRow, float complexityRow);

} // namespace orvanta::envelope
