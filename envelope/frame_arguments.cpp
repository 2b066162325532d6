#include "envelope/frame_arguments.h"

namespace orvanta::envelope {

namespace {

// The panel row that stands for the value 0.
constexpr double kValueOrigin = 104.0;

} // namespace

float valueOfRow(float row)
{
    return float(valueOfRow(double(row)));
}

double valueOfRow(double row)
{
    return kValueOrigin - row;
}

FrameArguments frameArguments(float amplitudeRow, float complexityRow)
{
    // Both are worked out in double and rounded once to float.
    return {valueOfRow(amplitudeRow), float(valueOfRow(double(complexityRow)) / 2.0)};
}

} // namespace orvanta::envelope
