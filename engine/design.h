#pragma once

#include <cstdint>
#include <vector>

namespace orvanta::engine {

// One breakpoint of an envelope, in panel pixels (column 0 at the left, row 0 at the top).
struct Breakpoint {
    std::int16_t column = 0;
    std::int16_t row = 0;

    bool operator==(const Breakpoint&) const = default;
};

// Everything a figure is made of: both envelopes and the value of every parameter control.
// One undo step restores exactly this, and a design file keeps exactly this.
struct Design {
    std::vector<Breakpoint> amplitude;  // breakpoints 1..AmpCount, columns strictly increasing
    std::vector<Breakpoint> complexity; // breakpoints 1..CmpCount, columns strictly increasing
    std::int16_t scroll1 = 50;          // HScroll1 value, -200..500; Factor1 is scroll1 / 50
    std::int16_t scroll2 = 50;          // HScroll2 value, -200..500; Factor2 is scroll2 / 50
    std::uint8_t pointStep = 15;        // Slider1 value, 1..30
    std::uint8_t algorithm = 0;         // AlgMode: 0 Float, 1 Integer
    std::uint8_t color = 0;             // ColorSel: the colour choice code 0..6
    bool showPoints = false;            // Check1 ticked
    float frameCount = 100.0f;          // FrameCount: 10..90 in tens, 100..32000 in hundreds

    bool operator==(const Design&) const = default;
};

} // namespace orvanta::engine
