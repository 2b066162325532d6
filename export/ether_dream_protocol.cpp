/*
 * Turns commands, points and IDN samples into the bytes an Ether Dream DAC takes, and its answers
 * and broadcasts back into structs. Numbers are moved byte by byte through small little-endian
 * helpers, so neither the host's byte order nor struct padding matters. Both parsers check the
 * length once and then read at fixed offsets, sharing one reader for the status block that ends
 * both messages. Frames go the other way: big-endian samples become points, which are then
 * appended as a data command.
 */
#include "export/ether_dream_protocol.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace orvanta::sequence {

namespace {

void put16le(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put32le(std::uint8_t* p, std::uint32_t v)
{
    put16le(p, std::uint16_t(v));
    put16le(p + 2, std::uint16_t(v >> 16));
}

std::uint16_t get16le(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// The upper half is widened before the shift; as a promoted int, a value of 0x8000 or more would
// be shifted into the sign bit.
std::uint32_t get32le(const std::uint8_t* p) { return get16le(p) | (std::uint32_t(get16le(p + 2)) << 16); }

// Reads 20 bytes without a check of its own, so callers must have checked the length first.
EtherDreamStatus statusAt(const std::uint8_t* p)
{
    EtherDreamStatus s;
    s.protocol = p[0];
    s.lightEngineState = p[1];
    s.playbackState = p[2];
    s.source = p[3];
    s.lightEngineFlags = get16le(p + 4);
    s.playbackFlags = get16le(p + 6);
    s.sourceFlags = get16le(p + 8);
    s.bufferFullness = get16le(p + 10);
    s.pointRate = get32le(p + 12);
    s.pointCount = get32le(p + 16);
    return s;
}

// Offsets inside an IDN sample, which holds X and Y big-endian, then red, green and blue.
constexpr std::size_t kSampleXAt = 0, kSampleYAt = 2, kSampleRedAt = 4, kSampleGreenAt = 5, kSampleBlueAt = 6;

} // namespace

// These tie the sizes to the offsets written out below: the status starts at byte 2 of an answer
// and at 6 + 2 + 2 + 2 + 4 = 16 of a broadcast.
static_assert(kEtherDreamAnswerSize == 2 + kEtherDreamStatusSize);
static_assert(kEtherDreamBroadcastSize == 6 + 2 + 2 + 2 + 4 + kEtherDreamStatusSize);
static_assert(kEtherDreamPointSize == 9 * 2);

std::array<std::uint8_t, 1> etherDreamCommand(std::uint8_t command) { return {command}; }

std::array<std::uint8_t, kEtherDreamBeginSize> etherDreamBegin(std::uint16_t lowWaterMark, std::uint32_t pointRate)
{
    std::array<std::uint8_t, kEtherDreamBeginSize> c{kEtherDreamBegin};
    put16le(&c[1], lowWaterMark);
    put32le(&c[3], pointRate);
    return c;
}

std::array<std::uint8_t, kEtherDreamQueueRateSize> etherDreamQueueRate(std::uint32_t pointRate)
{
    std::array<std::uint8_t, kEtherDreamQueueRateSize> c{kEtherDreamQueueRate};
    put32le(&c[1], pointRate);
    return c;
}

void appendEtherDreamData(std::vector<std::uint8_t>& out, std::span<const EtherDreamPoint> points)
{
    // Checked before out is touched, so a throw leaves it unchanged. The count field has 16 bits:
    // 65536 points would be written as 0.
    if (points.size() > kEtherDreamMaxPointsPerData)
        throw std::length_error("more points than one Ether Dream data command holds");
    const std::size_t at = out.size();
    out.resize(at + kEtherDreamDataHeaderSize + points.size() * kEtherDreamPointSize);
    // Taken only after the resize, which may move the buffer. Two points add 3 + 2 * 18 = 39
    // bytes.
    std::uint8_t* p = out.data() + at;
    p[0] = kEtherDreamData;
    put16le(p + 1, std::uint16_t(points.size()));
    p += kEtherDreamDataHeaderSize;
    for (const EtherDreamPoint& point : points) {
        put16le(p, point.control);
        // The cast keeps the two's complement bits: -2 becomes 0xfffe and is sent as fe ff.
        put16le(p + 2, std::uint16_t(point.x));
        put16le(p + 4, std::uint16_t(point.y));
        put16le(p + 6, point.r);
        put16le(p + 8, point.g);
        put16le(p + 10, point.b);
        put16le(p + 12, point.i);
        put16le(p + 14, point.u1);
        put16le(p + 16, point.u2);
        p += kEtherDreamPointSize;
    }
}

std::optional<EtherDreamAnswer> parseEtherDreamAnswer(std::span<const std::uint8_t> bytes)
{
    // Longer input is refused too, so a caller reading from a stream must cut out exactly one
    // answer.
    if (bytes.size() != kEtherDreamAnswerSize)
        return std::nullopt;
    return EtherDreamAnswer{bytes[0], bytes[1], statusAt(bytes.data() + 2)};
}

std::optional<EtherDreamBroadcast> parseEtherDreamBroadcast(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kEtherDreamBroadcastSize)
        return std::nullopt;
    EtherDreamBroadcast b;
    std::copy_n(bytes.begin(), 6, b.mac.begin());
    const std::uint8_t* p = bytes.data();
    b.hardwareRevision = get16le(p + 6);
    b.softwareRevision = get16le(p + 8);
    b.bufferCapacity = get16le(p + 10);
    b.maxPointRate = get32le(p + 12);
    b.status = statusAt(p + 16);
    return b;
}

std::string etherDreamMacText(const std::array<std::uint8_t, 6>& mac)
{
    // Six pairs of digits, five colons and the terminating null: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

EtherDreamPoint etherDreamPointOf(std::int16_t x, std::int16_t y, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue)
{
    EtherDreamPoint p;
    p.x = x;
    p.y = y;
    // 257 takes 0..255 onto the whole 0..65535.
    p.r = std::uint16_t(red * 257);
    p.g = std::uint16_t(green * 257);
    p.b = std::uint16_t(blue * 257);
    // Red 10, green 200 and blue 0 give 2570, 51400 and 0, so the intensity is 51400.
    p.i = std::max({p.r, p.g, p.b});
    return p;
}

std::vector<EtherDreamPoint> etherDreamPointsOf(const IdnSamples& samples)
{
    std::vector<EtherDreamPoint> points;
    points.reserve(samples.count());
    for (std::size_t k = 0; k < samples.count(); ++k) {
        const std::uint8_t* s = samples.bytes.data() + k * kIdnSampleSize;
        // Joined as an int first, then narrowed to restore the sign: ff fe gives 65534, which
        // becomes -2.
        const auto x = std::int16_t((s[kSampleXAt] << 8) | s[kSampleXAt + 1]);
        const auto y = std::int16_t((s[kSampleYAt] << 8) | s[kSampleYAt + 1]);
        points.push_back(etherDreamPointOf(x, y, s[kSampleRedAt], s[kSampleGreenAt], s[kSampleBlueAt]));
    }
    return points;
}

} // namespace orvanta::sequence
