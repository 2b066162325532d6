#pragma once

#include <array>
#include <cstdint>

#include "engine/color.h"

namespace orvanta::engine {

// Fixed bounds of the state's arrays (highest index; every array starts at 0).
inline constexpr int kMaxBreakpoint = 1000;
inline constexpr int kMaxColumn = 500;
inline constexpr int kMaxPoint = 10000;

// Booleans are 16-bit integers: true is -1, false is 0, any non-zero value tests true.
inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

// The window's one record: envelopes, samples, the current frame's points and every parameter.
// Initialisers give the values the start-up leaves; the breakpoints and samples are set by start-up.
struct PatternState {
    std::uint8_t CurColor = 0;
    std::int16_t AmpCount = 2;
    std::int16_t CmpCount = 2;
    std::array<std::int16_t, kMaxBreakpoint + 1> AmpX{};
    std::array<std::int16_t, kMaxBreakpoint + 1> AmpY{};
    std::array<std::int16_t, kMaxBreakpoint + 1> CmpX{};
    std::array<std::int16_t, kMaxBreakpoint + 1> CmpY{};
    std::uint8_t LastAmp = 52;
    std::uint8_t LastCmp = 52;
    std::array<float, kMaxColumn + 1> AmpSamples{};
    std::array<float, kMaxColumn + 1> CmpSamples{};
    std::uint8_t PointStep = 15;
    std::int16_t Playing = kFalse;
    float FrameCount = 100.0f;
    std::int16_t PointCount = 0;
    std::array<float, kMaxPoint + 1> PointX{};
    std::array<float, kMaxPoint + 1> PointY{};
    std::array<std::uint8_t, kMaxPoint + 1> PointStatus{};
    std::int16_t ShowPoints = kFalse;
    std::uint8_t AlgMode = 0;
    Rgb DrawColor = kRed;
    double Factor1 = 1.0;
    double Factor2 = 1.0;
    std::uint8_t ColorSel = 0;
};

// Algorithm codes held in AlgMode.
inline constexpr std::uint8_t kAlgFloat = 0;
inline constexpr std::uint8_t kAlgInteger = 1;

// ILDA status bytes of the point list.
inline constexpr std::uint8_t kStatusLit = 0;
inline constexpr std::uint8_t kStatusBlanked = 64;
inline constexpr std::uint8_t kStatusLast = 192;

} // namespace orvanta::engine
