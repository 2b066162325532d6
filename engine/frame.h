#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/choices.h"
#include "engine/color.h"
#include "engine/limits.h"
#include "engine/surface.h"

namespace orvanta::engine {

using limits::kMaxPoint;

// ILDA status bytes of a frame's points.
inline constexpr std::uint8_t kStatusLit = 0;
inline constexpr std::uint8_t kStatusBlanked = 64;
inline constexpr std::uint8_t kStatusLast = 192;

// What a frame computation reads besides its amplitude, complexity and step.
struct FrameParameters {
    Algorithm algorithm = Algorithm::Float;
    double factor1 = 1.0; // the first division factor
    double factor2 = 1.0; // the second division factor
    ColorChoice color = ColorChoice::Red;
    bool showPoints = false; // a white dot under every curve point of the preview
    // The preview colour before the frame: the colour a code outside 0..6 keeps drawing in, and the
    // colour a frame without curve points leaves as it was.
    Rgb previewColor = 0;

    bool operator==(const FrameParameters&) const = default;
};

struct FramePoint {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const FramePoint&) const = default;
};

// One computed frame: its point list as it goes to the file, and what the preview draws.
struct Frame {
    // The point list at indices 0..pointCount(): index 0 is the curve's
    // start point and the frame proper is 1..pointCount().
    std::vector<float> x;
    std::vector<float> y;
    std::vector<std::uint8_t> status; // ILDA status byte of each point
    std::vector<std::uint8_t> color;  // ILDA colour index of each point (index 0 unused)

    // The preview: line k (1..curvePoints) runs from point k - 1 to point k in lineColor[k - 1],
    // with a white dot under point k when dots is set. Point curvePoints is lastCurvePoint, which
    // the Float return path overwrites in the point list. closingLine: one more line, from
    // point curvePoints back to point 1 in the last line's colour (the Integer algorithm).
    std::int32_t curvePoints = 0;
    FramePoint lastCurvePoint;
    std::vector<Rgb> lineColor;
    bool dots = false;
    bool closingLine = false;
    Rgb closingColor = 0;

    // Where the frame leaves the mixed colour cycle and the preview colour.
    std::uint8_t cyclePositionAfter = 0;
    Rgb previewColorAfter = 0;
    // Only a frame without curve points writes the status of index 0 (its return path starts there).
    bool writesStartStatus = false;

    std::int16_t pointCount() const { return std::int16_t(x.size() - 1); }
    // Point k of the curve as the preview draws it (0..curvePoints).
    FramePoint curvePoint(std::int32_t k) const
    {
        return k == curvePoints ? lastCurvePoint : FramePoint{x[std::size_t(k)], y[std::size_t(k)]};
    }
};

// Computes the frame for one amplitude, complexity and point step. A complexity of zero (after
// the Integer algorithm's truncation) gives no frame. previousFirst is point 1 of the point list
// the frame replaces: only a frame without curve points reads it (see readsPreviousFrame).
// A frame too large for the point arrays is thinned: its step is raised until the whole frame,
// closing included, fits. Throws ConversionOverflow when the complexity is too large for the
// degree count.
std::optional<Frame> computeFrame(const FrameParameters& parameters, float amplitude, float complexity,
                                  std::uint8_t pointStep, FramePoint previousFirst);

// True when the frame for this complexity has no curve points, so that its closing reads
// point 1 of the point list before it. The envelopes never give such a complexity.
bool readsPreviousFrame(const FrameParameters& parameters, float complexity);

// The point step computeFrame actually uses for a frame of `degrees` degrees: the smallest step
// not below `step` at which the frame fits indices 1..10000.
std::int32_t fittingStep(std::int32_t degrees, std::int32_t step, Algorithm algorithm);

// The pens drawFrame draws with: the dots under the curve points, and every line.
inline constexpr int kFrameDotWidth = 3;
inline constexpr Rgb kFrameDotColor = kWhite;
inline constexpr int kFrameLineWidth = 1;

// Draws a frame on a surface: clear, then for every curve point its dot (when shown) and the
// line to it, then the closing line. A surface may draw a frame its own way (the window's preview
// draws it in one pass over its points), but always with the pixels this gives.
void drawFrame(const Frame& frame, Surface& surface);

} // namespace orvanta::engine
