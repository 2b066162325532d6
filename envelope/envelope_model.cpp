#include "envelope/envelope_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/captions.h"
#include "engine/frame_curve.h"
#include "engine/numeric.h"
#include "envelope/envelope_panels.h"

namespace orvanta::envelope {

namespace {

using engine::Caption;
using engine::kMaxBreakpoint;
using engine::kMaxColumn;
using engine::toNearest;

using Breakpoints = std::array<std::int16_t, kMaxBreakpoint + 1>;
using Samples = std::array<float, kMaxColumn + 1>;

// The panel row that stands for the value 0; rows below it would give negative values.
constexpr float kValueOrigin = 104.0f;

// A breakpoint count as an index bound that never leaves the arrays.
int usedCount(std::int16_t count)
{
    return std::clamp<int>(count, 0, kMaxBreakpoint);
}

// Amplitude samples are limited to what a byte-sized amplitude row can hold.
double clampAmplitude(double v)
{
    if (v < 0.0)
        return 0.0;
    if (v < 256.0)
        return v;
    return 255.0;
}

// Samples one envelope into its array, segment by segment from left to right.
void sampleEnvelope(const Breakpoints& columns, const Breakpoints& rows, std::int16_t count,
                    Samples& samples, bool clamp)
{
    const int n = usedCount(count);
    for (int i = 1; i < n; ++i) {
        const int rowDiff = rows[i + 1] - rows[i];
        const int colDiff = columns[i + 1] - columns[i];
        // Columns are strictly increasing, so colDiff is never zero for a real envelope; the
        // test only keeps a damaged one from dividing by zero.
        const double slope = (rowDiff != 0 && colDiff != 0) ? double(rowDiff) / double(colDiff) : 0.0;
        double v = rows[i];
        for (int c = columns[i]; c <= columns[i + 1]; ++c) {
            if (c >= 0 && c <= kMaxColumn)
                samples[c] = float(clamp ? clampAmplitude(v) : v);
            // Repeated addition, not row + (c - column) * slope: the saved frames read these
            // samples, and the accumulated rounding of the sums is part of their values (the
            // last column of a segment differs from its row in the last bits).
            v += slope;
        }
    }
}

struct EnvelopeRefs {
    std::int16_t& count;
    Breakpoints& columns;
    Breakpoints& rows;
};

// Puts an envelope back to two flat breakpoints at the ends of a panel.
void resetEnvelope(EnvelopeRefs env, const engine::Surface& panel)
{
    env.count = 2;
    env.columns[1] = 2;
    env.columns[2] = toNearest<std::int16_t>(double(panel.clientWidth()) - 3.0);
    env.rows[1] = toNearest<std::int16_t>(double(panel.clientHeight()) / 2.0);
    env.rows[2] = env.rows[1];
}

// Moves the breakpoint on column x to row y, or adds (x, y) in column order. Returns false when
// the envelope is full and nothing changed; with unique columns 2..492 that cannot happen.
bool moveOrInsert(EnvelopeRefs env, float x, float y)
{
    const int n = usedCount(env.count);
    for (int i = 1; i <= n; ++i) {
        if (float(env.columns[i]) == x) {
            env.rows[i] = toNearest<std::int16_t>(y);
            return true;
        }
    }
    if (n >= kMaxBreakpoint)
        return false;

    Breakpoints columns{};
    Breakpoints rows{};
    std::copy(env.columns.begin() + 1, env.columns.begin() + n + 1, columns.begin() + 1);
    std::copy(env.rows.begin() + 1, env.rows.begin() + n + 1, rows.begin() + 1);
    const int count = n + 1;
    columns[count] = toNearest<std::int16_t>(x);
    rows[count] = toNearest<std::int16_t>(y);
    // A plain stable bubble sort: equal columns keep their order.
    for (int pass = 1; pass <= count; ++pass) {
        for (int i = 1; i < count; ++i) {
            if (columns[i] > columns[i + 1]) {
                std::swap(columns[i], columns[i + 1]);
                std::swap(rows[i], rows[i + 1]);
            }
        }
    }
    env.count = std::int16_t(count);
    std::copy(columns.begin() + 1, columns.begin() + count + 1, env.columns.begin() + 1);
    std::copy(rows.begin() + 1, rows.begin() + count + 1, env.rows.begin() + 1);
    return true;
}

// A press position as the envelope takes it.
struct Press {
    float x;
    float y;
};

// x goes to the nearest whole column, so that a fractional press meets an existing breakpoint
// instead of sharing its column; y is kept within the panel's client rows (a press always lies
// there; a row from outside, such as one from a drag past the edge, is taken at the nearest edge
// row). Rows past 104 would give negative values, which the byte-sized last-press values cannot
// hold; the 103-row panels never reach them.
Press pressOn(const engine::Surface& panel, float x, float y)
{
    const float lastRow = std::min(panel.clientHeight() - 1.0f, kValueOrigin);
    float row = y;
    if (!(row >= 0.0f)) // also catches NaN
        row = 0.0f;
    if (row > lastRow)
        row = std::max(lastRow, 0.0f);
    return {float(std::nearbyint(double(x))), row};
}

// The range guard: a press counts only between the first and the last breakpoint's column.
bool withinEnvelope(const Breakpoints& columns, std::int16_t count, float x)
{
    const int n = usedCount(count);
    return n >= 1 && x >= float(columns[1]) && x <= float(columns[n]);
}

// The sample column of a press that passed the range guard. Breakpoint columns lie within the
// sample arrays on the window's panels; the clamp only keeps a wider panel from reading past them.
std::size_t sampleIndex(float x)
{
    return std::size_t(std::clamp(toNearest<std::int32_t>(x), 0, kMaxColumn));
}

} // namespace

void MakeArrays(PatternState& state)
{
    sampleEnvelope(state.AmpX, state.AmpY, state.AmpCount, state.AmpSamples, true);
    sampleEnvelope(state.CmpX, state.CmpY, state.CmpCount, state.CmpSamples, false);
}

void setDefaultEnvelopes(PatternState& state, const engine::Surface& picAmplitude, const engine::Surface& picComplex)
{
    resetEnvelope({state.AmpCount, state.AmpX, state.AmpY}, picAmplitude);
    resetEnvelope({state.CmpCount, state.CmpX, state.CmpY}, picComplex);
}

void ResetDefaults(PatternState& state, FormView& view)
{
    setDefaultEnvelopes(state, view.picAmplitude, view.picComplex);
    DrawAmplitude(state, view.picAmplitude);
    DrawComplex(state, view.picComplex);
    // The reset also resamples and shows the counts, so that the preview and every saved frame
    // follow the envelopes the panels now show, not the shape from before the reset.
    MakeArrays(state);
    view.captions.setCaption(Caption::Label3, std::to_string(state.AmpCount));
    view.captions.setCaption(Caption::Label4, std::to_string(state.CmpCount));
    // A redraw after the reset shows the flat envelopes' frame, not one from the last press.
    state.LastAmp = toNearest<std::uint8_t>(kValueOrigin - state.AmpSamples[std::size_t(state.AmpX[1])]);
    state.LastCmp = toNearest<std::uint8_t>(kValueOrigin - state.CmpSamples[std::size_t(state.CmpX[1])]);
}

void picAmplitudeMouseDown(PatternState& state, FormView& view,
                           std::int16_t /*button*/, std::int16_t /*shift*/, float x, float y)
{
    const Press p = pressOn(view.picAmplitude, x, y);
    if (!withinEnvelope(state.AmpX, state.AmpCount, p.x))
        return;
    if (!moveOrInsert({state.AmpCount, state.AmpX, state.AmpY}, p.x, p.y))
        return;

    view.captions.setCaption(Caption::Label3, std::to_string(state.AmpCount));
    DrawAmplitude(state, view.picAmplitude);
    state.LastAmp = toNearest<std::uint8_t>(kValueOrigin - p.y);
    MakeArrays(state);

    const auto column = sampleIndex(p.x);
    const float amplitude = kValueOrigin - p.y;
    const auto complexity = float((double(kValueOrigin) - double(state.CmpSamples[column])) / 2.0);
    engine::ClickVortelDraw(state, view.picPreview, view.captions, amplitude, complexity, state.PointStep);
}

void picComplexMouseDown(PatternState& state, FormView& view,
                         std::int16_t /*button*/, std::int16_t /*shift*/, float x, float y)
{
    const Press p = pressOn(view.picComplex, x, y);
    if (!withinEnvelope(state.CmpX, state.CmpCount, p.x))
        return;
    if (!moveOrInsert({state.CmpCount, state.CmpX, state.CmpY}, p.x, p.y))
        return;

    view.captions.setCaption(Caption::Label4, std::to_string(state.CmpCount));
    state.LastCmp = toNearest<std::uint8_t>(kValueOrigin - p.y);
    DrawComplex(state, view.picComplex);
    MakeArrays(state);

    const auto column = sampleIndex(p.x);
    const float amplitude = kValueOrigin - state.AmpSamples[column];
    const auto complexity = float(double(kValueOrigin - p.y) / 2.0);
    engine::ClickVortelDraw(state, view.picPreview, view.captions, amplitude, complexity, state.PointStep);
}

} // namespace orvanta::envelope
