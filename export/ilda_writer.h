#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/color.h"
#include "engine/frame.h"
#include "export/ilda_format.h"

namespace orvanta::sequence {

inline constexpr std::size_t kIldaHeaderSize = 32;
inline constexpr std::size_t kIldaRecordSize = 8;

// X coordinate byte (0..255, centre 127) to the high byte of the signed ILDA X:
// value - 127 read as a signed byte; 255 is clamped to +127.
std::uint8_t toIldaX(std::uint8_t value);

// Y coordinate byte (0..255, rows growing downwards) to the high byte of the signed ILDA Y,
// which grows upwards: 127 - value read as a signed byte.
std::uint8_t toIldaY(std::uint8_t value);

// One point record in the file.
using IldaRecord = std::span<std::uint8_t, kIldaRecordSize>;

// Appends the 32-byte header of a frame in `format`: records, frame number (0-based), total frames.
void appendFrameHeader(std::vector<std::uint8_t>& out, std::uint16_t records,
                       std::uint16_t frameNumber, std::uint16_t totalFrames,
                       IldaFormat format = IldaFormat::Indexed);

// Fills a format-0 record: the coordinate bytes x and y (0..255) through toIldaX and
// toIldaY, Z 0, the status byte and the palette index.
void putIndexedRecord(IldaRecord record, std::uint8_t x, std::uint8_t y, std::uint8_t status,
                      std::uint8_t colorIndex);

// Fills a format-5 record: x and y as in format 0, the status byte, then blue, green and red.
// A point with the blanking bit in its status carries black, whatever its colour, so that a
// player that reads only the colour also blanks it.
void putTrueColorRecord(IldaRecord record, std::uint8_t x, std::uint8_t y, std::uint8_t status,
                        engine::Rgb color);

// Appends one format-0 record per point 1..pointCount() of the frame: its coordinates, status and
// colour index. Throws engine::ConversionOverflow when a coordinate does not round into 0..255,
// and then appends nothing.
void appendFrameRecords(std::vector<std::uint8_t>& out, const engine::Frame& frame);

// The same points as appendFrameRecords as format-5 records: each point in the colour of the
// palette index that format 0 writes for it.
void appendTrueColorFrameRecords(std::vector<std::uint8_t>& out, const engine::Frame& frame);

// Appends the frame's header and its records in `format`; on a throw it appends nothing.
void appendFrame(std::vector<std::uint8_t>& out, const engine::Frame& frame, std::uint16_t frameNumber,
                 std::uint16_t totalFrames, IldaFormat format = IldaFormat::Indexed);

// Appends the 32-byte end header, with the format code of the frames before it.
void appendEndHeader(std::vector<std::uint8_t>& out, IldaFormat format = IldaFormat::Indexed);

} // namespace orvanta::sequence
