#pragma once

// Frames made from points given by hand, for the writer's tests: the points of a frame as the
// frame computation leaves them, coloured by a colour choice.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/color.h"
#include "engine/colors.h"
#include "engine/frame.h"

namespace orvanta::testing {

// Points 0..count: point 0 is the curve's start point, which the file does not hold.
struct GivenPoints {
    std::vector<float> x{0.0f};
    std::vector<float> y{0.0f};
    std::vector<std::uint8_t> status{0};
    engine::ColorChoice colorChoice = engine::ColorChoice::Red; // the choice the records are coloured by
    engine::Rgb previewColor = 0; // the preview colour before the frame

    // Points 1.. as {x, y, status}; point 0 stays.
    void set(std::initializer_list<std::array<float, 3>> points)
    {
        x.resize(1);
        y.resize(1);
        status.resize(1);
        for (const auto& p : points) {
            x.push_back(p[0]);
            y.push_back(p[1]);
            status.push_back(std::uint8_t(p[2]));
        }
    }
};

// The given points as a frame: points 1.. coloured one after another by the colour choice, the
// mixed cycle starting at its first colour.
inline engine::Frame frameOf(const GivenPoints& points)
{
    engine::Frame f;
    f.x = points.x;
    f.y = points.y;
    f.status = points.status;
    f.color.resize(points.x.size());
    std::uint8_t cycle = 0;
    engine::Rgb previewColor = points.previewColor;
    for (std::size_t j = 1; j < f.color.size(); ++j)
        f.color[j] = engine::nextColor(points.colorChoice, cycle, previewColor);
    // Drawn on no preview: the preview colour stays as it was.
    f.lastCurvePoint = {f.x[0], f.y[0]};
    f.previewColorAfter = points.previewColor;
    return f;
}

} // namespace orvanta::testing
