#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/frame.h"

namespace orvanta::sequence {

inline constexpr std::size_t kIldaHeaderSize = 32;
inline constexpr std::size_t kIldaRecordSize = 8;

// X coordinate byte (0..255, centre 127) to the high byte of the signed ILDA X:
// value - 127 read as a signed byte; 255 is clamped to +127.
std::uint8_t ConvertValue(std::uint8_t value);

// Y coordinate byte (0..255, rows growing downwards) to the high byte of the signed ILDA Y,
// which grows upwards: 127 - value read as a signed byte.
std::uint8_t ConvertValueY(std::uint8_t value);

// Appends the 32-byte format-0 header of a frame: records, frame number (0-based), total frames.
void appendFrameHeader(std::vector<std::uint8_t>& out, std::uint16_t records,
                       std::uint16_t frameNumber, std::uint16_t totalFrames);

// Appends one 8-byte record per point 1..pointCount() of the frame: its coordinates, status
// and colour index. Throws engine::ConversionOverflow, appending nothing, when a coordinate does
// not round into 0..255.
void appendFrameRecords(std::vector<std::uint8_t>& out, const engine::Frame& frame);

// Appends the frame's header and its records; on a throw it appends nothing.
void appendFrame(std::vector<std::uint8_t>& out, const engine::Frame& frame, std::uint16_t frameNumber,
                 std::uint16_t totalFrames);

// Appends the 32-byte end header.
void appendEndHeader(std::vector<std::uint8_t>& out);

} // namespace orvanta::sequence
