#include "export/ilda_writer.h"

#include <array>
#include <string_view>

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

std::uint8_t ConvertValue(std::uint8_t value)
{
    // The centre 127 becomes 0 and every step of the coordinate is one step of the signed
    // result, so the figure keeps its shape across the centre. 255 would be +128, one past
    // the signed range: it is held at the edge.
    const int centred = int(value) - 127;
    return signedByte(centred > 127 ? 127 : centred);
}

std::uint8_t ConvertValueY(std::uint8_t value)
{
    // Preview rows grow downwards and ILDA's Y grows upwards, so the axis is turned over
    // around the centre row 127; 0..255 maps onto +127..-128 exactly.
    return signedByte(127 - int(value));
}

void appendFrameHeader(std::vector<std::uint8_t>& out, std::uint16_t records,
                       std::uint16_t frameNumber, std::uint16_t totalFrames)
{
    Header h{}; // reserved bytes, format code 0, scanner head 0
    putText(&h[kSignatureAt], kSignature);
    h[kFormatAt] = 0;
    putText(&h[kNameAt], kFrameName);
    putText(&h[kCompanyAt], kCompany);
    put16be(&h[kRecordsAt], records);
    put16be(&h[kFrameNumberAt], frameNumber);
    put16be(&h[kTotalFramesAt], totalFrames);
    h[kScannerHeadAt] = 0;
    h[kHeaderReservedAt] = 0;
    append(out, h);
}

// Flattened so that the two coordinate conversions of every record are inlined: this loop
// runs once per point of every saved frame.
[[gnu::flatten]] void appendFrameRecords(std::vector<std::uint8_t>& out, const engine::Frame& frame)
{
    const std::size_t start = out.size();
    const std::size_t count = frame.x.size() - 1;
    // The records are filled in place: the low bytes and Z keep the zeros of the resize, the
    // figure having 256 steps per axis.
    out.resize(start + count * kIldaRecordSize);
    std::uint8_t* r = out.data() + start;
    try {
        for (std::size_t j = 1; j <= count; ++j, r += kIldaRecordSize) {
            r[kXAt] = ConvertValue(engine::toNearest<std::uint8_t>(frame.x[j]));
            r[kYAt] = ConvertValueY(engine::toNearest<std::uint8_t>(frame.y[j]));
            r[kStatusAt] = frame.status[j];
            r[kColorAt] = frame.color[j];
        }
    } catch (...) {
        out.resize(start);
        throw;
    }
}

void appendFrame(std::vector<std::uint8_t>& out, const engine::Frame& frame, std::uint16_t frameNumber,
                 std::uint16_t totalFrames)
{
    const std::size_t start = out.size();
    appendFrameHeader(out, engine::toNearest<std::uint16_t>(frame.pointCount()), frameNumber, totalFrames);
    try {
        appendFrameRecords(out, frame);
    } catch (...) {
        out.resize(start);
        throw;
    }
}

void appendEndHeader(std::vector<std::uint8_t>& out)
{
    Header h{}; // reserved, format, records, frame number, total, head: all 0
    putText(&h[kSignatureAt], kSignature);
    putText(&h[kNameAt], kEndName);
    append(out, h);
}

} // namespace orvanta::sequence
