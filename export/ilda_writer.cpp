#include "export/ilda_writer.h"

#include <array>
#include <string_view>

#include "engine/colors.h"
#include "engine/numeric.h"

namespace orvanta::sequence {

namespace {

// Layout of a format-0 frame header: field offsets in the order the fields follow each other.
constexpr std::size_t kSignatureAt = 0;   // "ILDA"
constexpr std::size_t kFormatAt = 7;      // after three reserved bytes
constexpr std::size_t kNameAt = 8;        // frame name, 8 characters
constexpr std::size_t kCompanyAt = 16;    // company name, 8 characters
constexpr std::size_t kRecordsAt = 24;    // 16-bit
constexpr std::size_t kFrameNumberAt = 26; // 16-bit
constexpr std::size_t kTotalFramesAt = 28; // 16-bit
constexpr std::size_t kScannerHeadAt = 30;
constexpr std::size_t kHeaderReservedAt = 31;
static_assert(kHeaderReservedAt + 1 == kIldaHeaderSize, "a frame header is 32 bytes");
static_assert(kRecordsAt == kCompanyAt + 8 && kCompanyAt == kNameAt + 8 && kNameAt == kFormatAt + 1);

// Layout of a format-0 point record.
constexpr std::size_t kXAt = 0;      // 16-bit
constexpr std::size_t kYAt = 2;      // 16-bit
constexpr std::size_t kZAt = 4;      // 16-bit
constexpr std::size_t kStatusAt = 6;
constexpr std::size_t kColorAt = 7;
static_assert(kColorAt + 1 == kIldaRecordSize, "a point record is 8 bytes");
static_assert(kYAt == kXAt + 2 && kZAt == kYAt + 2 && kStatusAt == kZAt + 2);

// Layout of a format-5 point record: X and Y as in format 0, no Z.
constexpr std::size_t kTrueStatusAt = 4;
constexpr std::size_t kBlueAt = 5;
constexpr std::size_t kGreenAt = 6;
constexpr std::size_t kRedAt = 7;
static_assert(kRedAt + 1 == kIldaRecordSize, "a format-5 point record is 8 bytes too");
static_assert(kTrueStatusAt == kYAt + 2 && kBlueAt == kTrueStatusAt + 1 && kGreenAt == kBlueAt + 1
              && kRedAt == kGreenAt + 1);

// Status bit 6: the scanner moves to the point with the beam off.
constexpr std::uint8_t kBlankingBit = 64;

constexpr std::string_view kSignature = "ILDA";
constexpr std::string_view kFrameName = "        ";
constexpr std::string_view kCompany = "Vortelix";
constexpr std::string_view kEndName = "End Of File     ";
static_assert(kFrameName.size() == 8 && kCompany.size() == 8);
static_assert(kEndName.size() == kRecordsAt - kNameAt, "the end name fills both name fields");

using Header = std::array<std::uint8_t, kIldaHeaderSize>;

// Big-endian 16-bit field: high byte first.
void put16be(std::uint8_t* at, std::uint16_t value)
{
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value & 0xffu);
}

void putText(std::uint8_t* at, std::string_view text)
{
    for (char c : text)
        *at++ = std::uint8_t(c);
}

template <std::size_t Size>
void append(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, Size>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The unsigned byte whose bits, read as a signed byte, are `value` (-128..127).
constexpr std::uint8_t signedByte(int value)
{
    return std::uint8_t(value & 0xff);
}

} // namespace

std::uint8_t toIldaX(std::uint8_t value)
{
    // The centre 127 becomes 0 and every step of the coordinate is one step of the signed
    // result, so the figure keeps its shape across the centre. 255 would be +128, one past
    // the signed range: it is held at the edge.
    const int centred = int(value) - 127;
    return signedByte(centred > 127 ? 127 : centred);
}

std::uint8_t toIldaY(std::uint8_t value)
{
    // Preview rows grow downwards and ILDA's Y grows upwards, so the axis is turned over
    // around the centre row 127; 0..255 maps onto +127..-128 exactly.
    return signedByte(127 - int(value));
}

void appendFrameHeader(std::vector<std::uint8_t>& out, std::uint16_t records,
                       std::uint16_t frameNumber, std::uint16_t totalFrames, IldaFormat format)
{
    Header h{}; // reserved bytes, scanner head 0
    putText(&h[kSignatureAt], kSignature);
    h[kFormatAt] = std::uint8_t(format);
    putText(&h[kNameAt], kFrameName);
    putText(&h[kCompanyAt], kCompany);
    put16be(&h[kRecordsAt], records);
    put16be(&h[kFrameNumberAt], frameNumber);
    put16be(&h[kTotalFramesAt], totalFrames);
    h[kScannerHeadAt] = 0;
    h[kHeaderReservedAt] = 0;
    append(out, h);
}

void putIndexedRecord(IldaRecord record, std::uint8_t x, std::uint8_t y, std::uint8_t status,
                      std::uint8_t colorIndex)
{
    // The figure has 256 steps per axis: the low bytes are 0, and so is Z.
    record[kXAt] = toIldaX(x);
    record[kXAt + 1] = 0;
    record[kYAt] = toIldaY(y);
    record[kYAt + 1] = 0;
    record[kZAt] = 0;
    record[kZAt + 1] = 0;
    record[kStatusAt] = status;
    record[kColorAt] = colorIndex;
}

void putTrueColorRecord(IldaRecord record, std::uint8_t x, std::uint8_t y, std::uint8_t status,
                        engine::Rgb color)
{
    if (status & kBlankingBit)
        color = engine::kBlack;
    record[kXAt] = toIldaX(x);
    record[kXAt + 1] = 0;
    record[kYAt] = toIldaY(y);
    record[kYAt + 1] = 0;
    record[kTrueStatusAt] = status;
    record[kBlueAt] = engine::blueOf(color);
    record[kGreenAt] = engine::greenOf(color);
    record[kRedAt] = engine::redOf(color);
}

namespace {

// The loop both formats share: hands every point 1..pointCount() of the frame to `put` as its
// record, its coordinate bytes, its status and its colour index. Appends nothing when a
// coordinate does not fit a byte.
template <typename PutRecord>
void appendRecords(std::vector<std::uint8_t>& out, const engine::Frame& frame, PutRecord put)
{
    const std::size_t start = out.size();
    const std::size_t count = frame.x.size() - 1;
    out.resize(start + count * kIldaRecordSize);
    std::uint8_t* r = out.data() + start;
    try {
        for (std::size_t j = 1; j <= count; ++j, r += kIldaRecordSize) {
            const auto x = engine::toNearest<std::uint8_t>(frame.x[j]);
            const auto y = engine::toNearest<std::uint8_t>(frame.y[j]);
            put(IldaRecord(r, kIldaRecordSize), x, y, frame.status[j], frame.color[j]);
        }
    } catch (...) {
        out.resize(start);
        throw;
    }
}

} // namespace

// Flattened so that the conversions and the record writer are inlined into the loop: it runs
// once per point of every saved frame.
[[gnu::flatten]] void appendFrameRecords(std::vector<std::uint8_t>& out, const engine::Frame& frame)
{
    appendRecords(out, frame, putIndexedRecord);
}

[[gnu::flatten]] void appendTrueColorFrameRecords(std::vector<std::uint8_t>& out, const engine::Frame& frame)
{
    appendRecords(out, frame,
                  [](IldaRecord record, std::uint8_t x, std::uint8_t y, std::uint8_t status, std::uint8_t index) {
                      putTrueColorRecord(record, x, y, status, engine::colorOfIldaIndex(index));
                  });
}

void appendFrame(std::vector<std::uint8_t>& out, const engine::Frame& frame, std::uint16_t frameNumber,
                 std::uint16_t totalFrames, IldaFormat format)
{
    const std::size_t start = out.size();
    appendFrameHeader(out, engine::toNearest<std::uint16_t>(frame.pointCount()), frameNumber, totalFrames, format);
    try {
        if (format == IldaFormat::TrueColor)
            appendTrueColorFrameRecords(out, frame);
        else
            appendFrameRecords(out, frame);
    } catch (...) {
        out.resize(start);
        throw;
    }
}

void appendEndHeader(std::vector<std::uint8_t>& out, IldaFormat format)
{
    Header h{}; // reserved, records, frame number, total, head: all 0
    putText(&h[kSignatureAt], kSignature);
    h[kFormatAt] = std::uint8_t(format);
    putText(&h[kNameAt], kEndName);
    append(out, h);
}

} // namespace orvanta::sequence
