#include "envelope/envelope_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/numeric.h"

namespace orvanta::envelope {

namespace {

namespace limits = engine::limits;
using engine::toNearest;

// The panel row that stands for the value 0 (valueOfRow); rows below it would give negative values.
constexpr float kValueOrigin = 104.0f;

// Amplitude samples are limited to what a byte-sized amplitude row can hold.
double clampAmplitude(double v)
{
    if (v < 0.0)
        return 0.0;
    if (v < 256.0)
        return v;
    return 255.0;
}

// The byte a last-press value keeps for a panel value.
std::uint8_t lastPressValue(double value)
{
    return toNearest<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// A press position as the envelope takes it: x goes to the nearest whole column, so that a
// fractional press meets an existing breakpoint instead of sharing its column; y is kept within
// the panel's rows (a row from outside, such as one from a drag past the edge, is taken at the
// nearest edge row).
struct PressAt {
    float x;
    float y;
};

PressAt pressAt(float x, float y)
{
    const float lastRow = std::min(float(limits::kBottomRow), kValueOrigin);
    float row = y;
    if (!(row >= 0.0f)) // also catches NaN
        row = 0.0f;
    if (row > lastRow)
        row = lastRow;
    return {float(std::nearbyint(double(x))), row};
}

// The range guard: a press counts only between the first and the last breakpoint's column.
bool withinEnvelope(const Breakpoints& breakpoints, float x)
{
    return !breakpoints.empty() && x >= float(breakpoints.front().column) && x <= float(breakpoints.back().column);
}

// Moves the breakpoint on column x to row y, or adds (x, y) in column order. False when the
// envelope is full; with unique columns 2..492 that cannot happen.
bool moveOrInsert(Breakpoints& breakpoints, float x, float y)
{
    for (engine::Breakpoint& b : breakpoints) {
        if (float(b.column) == x) {
            b.row = toNearest<std::int16_t>(y);
            return true;
        }
    }
    if (breakpoints.size() >= std::size_t(limits::kMaxBreakpoints))
        return false;
    const engine::Breakpoint added{toNearest<std::int16_t>(x), toNearest<std::int16_t>(y)};
    // After every breakpoint of a smaller or equal column.
    const auto at = std::upper_bound(breakpoints.begin(), breakpoints.end(), added,
                                     [](const engine::Breakpoint& a, const engine::Breakpoint& b) {
                                         return a.column < b.column;
                                     });
    breakpoints.insert(at, added);
    return true;
}

// The sample column of a press that passed the range guard; the clamp only keeps a damaged
// envelope from reading past the samples.
std::size_t sampleIndex(float x)
{
    return std::size_t(std::clamp(toNearest<std::int32_t>(x), 0, limits::kMaxColumn));
}

} // namespace

Samples sampleEnvelope(const Breakpoints& breakpoints, Envelope envelope)
{
    Samples samples{};
    const bool clamp = envelope == Envelope::Amplitude;
    for (std::size_t i = 0; i + 1 < breakpoints.size(); ++i) {
        const engine::Breakpoint from = breakpoints[i];
        const engine::Breakpoint to = breakpoints[i + 1];
        const int rowDiff = to.row - from.row;
        const int colDiff = to.column - from.column;
        // Columns are strictly increasing, so colDiff is never zero for a valid envelope; the
        // test only keeps a damaged one from dividing by zero.
        const double slope = (rowDiff != 0 && colDiff != 0) ? double(rowDiff) / double(colDiff) : 0.0;
        double v = from.row;
        for (int c = from.column; c <= to.column; ++c) {
            if (c >= 0 && c <= limits::kMaxColumn)
                samples[std::size_t(c)] = float(clamp ? clampAmplitude(v) : v);
            // Repeated addition, not row + (c - column) * slope: the saved frames read these
            // samples, and the accumulated rounding of the sums is part of their values (the
            // last column of a segment differs from its row in the last bits).
            v += slope;
        }
    }
    return samples;
}

SampledDesign sampled(Design design)
{
    SampledDesign s{std::move(design), {}, {}};
    s.amplitude = sampleEnvelope(s.design.amplitude, Envelope::Amplitude);
    s.complexity = sampleEnvelope(s.design.complexity, Envelope::Complexity);
    return s;
}

FrameArguments frameArgumentsAt(const SampledDesign& sampled, std::size_t column)
{
    return frameArguments(sampled.amplitude.at(column), sampled.complexity.at(column));
}

FrameArguments redrawArguments(LastPress lastPress)
{
    return {float(lastPress.amplitude), float(lastPress.complexity / 2.0)};
}

LastPress lastPressAt(const SampledDesign& sampled, std::size_t column)
{
    return {lastPressValue(valueOfRow(double(sampled.amplitude.at(column)))),
            lastPressValue(valueOfRow(double(sampled.complexity.at(column))))};
}

std::optional<Pressed> press(const SampledDesign& design, LastPress lastPress, Envelope envelope, float x, float y)
{
    const PressAt p = pressAt(x, y);
    const bool amplitude = envelope == Envelope::Amplitude;
    Design edited = design.design;
    Breakpoints& breakpoints = amplitude ? edited.amplitude : edited.complexity;
    if (!withinEnvelope(breakpoints, p.x) || !moveOrInsert(breakpoints, p.x, p.y))
        return std::nullopt;
    Pressed r{sampled(std::move(edited)), lastPress, {}};
    const std::uint8_t value = toNearest<std::uint8_t>(valueOfRow(p.y));
    const std::size_t column = sampleIndex(p.x);
    if (amplitude) {
        r.lastPress.amplitude = value;
        r.frame = frameArguments(p.y, r.design.complexity[column]);
    } else {
        r.lastPress.complexity = value;
        r.frame = frameArguments(r.design.amplitude[column], p.y);
    }
    return r;
}

bool onBreakpointColumn(const Breakpoints& breakpoints, float x)
{
    return std::any_of(breakpoints.begin(), breakpoints.end(),
                       [x](const engine::Breakpoint& b) { return float(b.column) == x; });
}

Reset resetEnvelopes(Design design)
{
    design.amplitude = engine::flatEnvelope();
    design.complexity = engine::flatEnvelope();
    Reset r{sampled(std::move(design)), {}};
    r.lastPress = lastPressAt(r.design, std::size_t(limits::kFirstColumn));
    return r;
}

} // namespace orvanta::envelope
