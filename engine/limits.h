#pragma once

// The ranges and fixed sizes of a design, written once: the controls, the design file, the edits
// and every check read them from here.

#include <array>
#include <cstdint>
#include <string_view>

namespace orvanta::engine::limits {

// An envelope panel's client area in pixels. Breakpoints lie on columns kFirstColumn..kLastColumn
// and rows kTopRow..kBottomRow; the two ends of an envelope stay on the first and last column.
inline constexpr int kPanelWidth = 495;
inline constexpr int kPanelHeight = 103;
inline constexpr int kFirstColumn = 2;
inline constexpr int kLastColumn = kPanelWidth - 3;
inline constexpr int kTopRow = 0;
inline constexpr int kBottomRow = kPanelHeight - 1;
// The row a flat envelope runs on: half the panel's height, to nearest (51.5 goes to 52).
inline constexpr int kFlatRow = 52;
// The most breakpoints an envelope holds.
inline constexpr int kMaxBreakpoints = 1000;
// The highest column an envelope is sampled at (the samples run from column 0).
inline constexpr int kMaxColumn = 500;

// The preview's client area in pixels (square).
inline constexpr int kPreviewSize = 261;

// The highest point index of a frame (index 0 is the curve's start point).
inline constexpr int kMaxPoint = 10000;

// A division factor is its scroll value / kFactorScale; the scroll values run from
// kFactorScrollMin to kFactorScrollMax, the factors from -4 to 10 in steps of 0.02.
inline constexpr int kFactorScale = 50;
inline constexpr int kFactorScrollMin = -4 * kFactorScale;
inline constexpr int kFactorScrollMax = 10 * kFactorScale;
inline constexpr int kFactorScrollStart = 1 * kFactorScale;

// The point step in degrees.
inline constexpr int kMinPointStep = 1;
inline constexpr int kMaxPointStep = 30;
inline constexpr int kStartPointStep = 15;

// The frame count: 10..90 in tens, 100..32000 in hundreds.
inline constexpr int kMinFrames = 10;
inline constexpr int kMaxFrames = 32000;
inline constexpr int kStartFrames = 100;

// The algorithm list's items and the design file's names, by Algorithm.
inline constexpr std::array<std::string_view, 2> kAlgorithmNames{"Float", "Integer"};
inline constexpr std::array<std::string_view, 2> kAlgorithmKeys{"float", "integer"};

// The colour list's items and the design file's names, by ColorChoice 0..6.
inline constexpr std::array<std::string_view, 7> kColorNames{"Red",    "Green",   "Blue",           "White",
                                                            "Yellow", "Magenta", "Mixed    Colors"};
inline constexpr std::array<std::string_view, 7> kColorKeys{"red",    "green",   "blue", "white",
                                                           "yellow", "magenta", "mixed"};

} // namespace orvanta::engine::limits
