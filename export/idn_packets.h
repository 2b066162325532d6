#pragma once

// The datagrams of live laser output over the network: ILDA Digital Network (IDN), that is
// IDN-Hello packets (a 4-octet header: command, flags, sequence) carrying IDN-Stream channel
// messages, and the IDN-Hello scan that finds the servers. Everything here is a pure function of
// its arguments: what a stream has sent so far travels as an IdnStreamState value.
//
// A frame goes out in the laser projector's discrete graphic mode: one frame sample chunk with
// the frame's duration, its samples X, Y (16-bit signed) and red, green, blue (8-bit, 638, 532
// and 460 nm). A frame too large for one datagram goes as a first fragment and sequel fragments.
// The channel configuration, which tells the server that layout, rides on the first message of a
// stream, again when it changes and again every configuration interval.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "export/laser_points.h"

namespace orvanta::sequence {

// The UDP port of IDN-Hello servers.
inline constexpr std::uint16_t kIdnPort = 7255;

// The largest UDP payload a stream sends unless told otherwise: fits an Ethernet frame with room
// for a tunnel or VLAN header on the way.
inline constexpr std::size_t kIdnDefaultDatagramLimit = 1454;
// The largest UDP payload IPv4 carries.
inline constexpr std::size_t kIdnMaxDatagramLimit = 65507;

// IDN-Hello packet commands, the first octet of every datagram.
inline constexpr std::uint8_t kIdnCmdScanRequest = 0x10;
inline constexpr std::uint8_t kIdnCmdScanResponse = 0x11;
inline constexpr std::uint8_t kIdnCmdChannelMessage = 0x40;      // real-time channel message
inline constexpr std::uint8_t kIdnCmdChannelMessageClose = 0x44; // the same, then the session ends

// Content ID of a channel message: the channel-message bit, the bit that marks a channel
// configuration (or, on a sequel fragment, the last fragment), the channel ID and the chunk type.
inline constexpr std::uint16_t kIdnContentChannelMessage = 0x8000;
inline constexpr std::uint16_t kIdnContentConfigOrLast = 0x4000;
inline constexpr int kIdnChannelIdShift = 8;
inline constexpr std::uint8_t kIdnMaxChannelId = 63;

// Chunk types.
inline constexpr std::uint8_t kIdnChunkVoid = 0x00;
inline constexpr std::uint8_t kIdnChunkFrame = 0x02;       // frame samples, the entire chunk
inline constexpr std::uint8_t kIdnChunkFrameFirst = 0x03;  // frame samples, first fragment
inline constexpr std::uint8_t kIdnChunkFrameSequel = 0xC0; // frame samples, sequel fragment

// Channel configuration flags and the service mode.
inline constexpr std::uint8_t kIdnConfigRouting = 0x01; // open and route the channel
inline constexpr std::uint8_t kIdnConfigClose = 0x02;   // close the channel after this message
inline constexpr int kIdnDataMatchShift = 4;            // the 2-bit service data match, bits 5-4
inline constexpr std::uint8_t kIdnModeGraphicDiscrete = 0x02; // laser projector, frames

// Frame sample chunk flag: scan the frame once only.
inline constexpr std::uint8_t kIdnChunkOnce = 0x01;

// Dictionary tags of the sample layout.
inline constexpr std::uint16_t kIdnTagVoid = 0x0000;
inline constexpr std::uint16_t kIdnTagX = 0x4200;
inline constexpr std::uint16_t kIdnTagY = 0x4210;
inline constexpr std::uint16_t kIdnTagPrecision16 = 0x4010; // the tag before it takes 16 bits
inline constexpr std::uint16_t kIdnRedNm = 638;
inline constexpr std::uint16_t kIdnGreenNm = 532;
inline constexpr std::uint16_t kIdnBlueNm = 460;
// A colour channel is tagged with its wavelength in nanometres.
constexpr std::uint16_t idnColorTag(std::uint16_t nanometres) { return std::uint16_t(0x5000u | (nanometres & 0x3ffu)); }

// The sample layout, padded to whole 32-bit words: X, Y, then red, green, blue.
inline constexpr std::array<std::uint16_t, 8> kIdnDictionary{
    kIdnTagX, kIdnTagPrecision16, kIdnTagY, kIdnTagPrecision16,
    idnColorTag(kIdnRedNm), idnColorTag(kIdnGreenNm), idnColorTag(kIdnBlueNm), kIdnTagVoid,
};

// Octet sizes of the parts of a datagram.
inline constexpr std::size_t kIdnPacketHeaderSize = 4;  // command, flags, sequence
inline constexpr std::size_t kIdnMessageHeaderSize = 8; // total size, content ID, timestamp
inline constexpr std::size_t kIdnConfigHeaderSize = 4;  // word count, flags, service ID, mode
inline constexpr std::size_t kIdnConfigSize = kIdnConfigHeaderSize + 2 * kIdnDictionary.size();
inline constexpr std::size_t kIdnChunkHeaderSize = 4;   // flags, 24-bit duration
inline constexpr std::size_t kIdnSampleSize = 7;        // X, Y (2 octets each), red, green, blue
inline constexpr std::size_t kIdnScanResponseSize = 40;
inline constexpr std::size_t kIdnUnitIdSize = 16;
inline constexpr std::size_t kIdnNameSize = 20;
inline constexpr std::uint32_t kIdnMaxDuration = 0xffffff; // microseconds, 24 bits
static_assert(kIdnDictionary.size() % 2 == 0, "the dictionary fills whole 32-bit words");

// A frame's samples as they travel: kIdnSampleSize octets each, X and Y signed 16-bit big-endian,
// then red, green and blue.
struct IdnSamples {
    std::vector<std::uint8_t> bytes;

    std::size_t count() const { return bytes.size() / kIdnSampleSize; }
    bool operator==(const IdnSamples&) const = default;
};

// The samples of a live output's points (laser_points.h), in order.
IdnSamples idnSamplesOf(std::span<const LaserPoint> points);

// The samples of the frame's points 1..pointCount() as laserPointsOf() gives them: X and Y the
// 16-bit values the ILDA file holds for them, red, green and blue those of the format-5 record
// (black for a blanked point). Throws engine::ConversionOverflow where the ILDA writer does.
IdnSamples idnSamplesOf(const engine::Frame& frame);

// A frame with no lit point: two black samples at the centre. What the output shows last.
IdnSamples idnBlankSamples();

// How long a frame of `samples` points takes at the scan rate, to the nearest microsecond, as the
// frame chunk holds it. Throws std::out_of_range when that does not fit its 24 bits.
std::uint32_t idnFrameMicroseconds(std::size_t samples, std::int32_t pointsPerSecond);

// How a stream's channel is set up; it stays the same for the life of the stream.
struct IdnChannel {
    std::uint8_t channelId = 0;   // 0..63
    std::uint8_t clientGroup = 0; // 0..15, the low bits of the packet flags
    // The largest UDP payload sent; no datagram is larger.
    std::size_t datagramLimit = kIdnDefaultDatagramLimit;
    // The configuration is sent again when this much stream time has passed since it was last
    // sent, so that a server that missed it or starts listening late can read the samples.
    std::uint32_t configIntervalMicros = 200000;

    bool operator==(const IdnChannel&) const = default;
};

// The smallest datagram limit: a first fragment with the configuration and one sample.
inline constexpr std::size_t kIdnMinDatagramLimit =
    kIdnPacketHeaderSize + kIdnMessageHeaderSize + kIdnConfigSize + kIdnChunkHeaderSize + kIdnSampleSize;

// Throws std::invalid_argument when the channel cannot be used: a channel ID above 63, a client
// group above 15, or a datagram limit outside kIdnMinDatagramLimit..kIdnMaxDatagramLimit.
void checkIdnChannel(const IdnChannel& channel);

// What the channel configuration asks of the server besides the sample layout. When it changes
// the stream sends it with the next frame.
struct IdnServiceConfig {
    std::uint8_t serviceId = 0; // 0: the server's default laser projector service

    bool operator==(const IdnServiceConfig&) const = default;
};

// What a stream has sent so far, as far as the next datagrams depend on it.
struct IdnStreamState {
    std::uint16_t sequence = 0; // of the next datagram
    // The configuration last sent and its stream time; none before the first message.
    std::optional<IdnServiceConfig> sentConfig;
    std::uint32_t configSentAt = 0;
    // The service data match value of the configuration last sent (1..3): data chunks carry it,
    // so that a server drops samples meant for a configuration it has not seen.
    std::uint8_t dataMatch = 0;

    bool operator==(const IdnStreamState&) const = default;
};

// Datagrams laid end to end in one buffer that is kept from frame to frame.
class IdnDatagrams {
public:
    void clear();
    std::size_t size() const { return m_ends.size(); }
    std::span<const std::uint8_t> operator[](std::size_t i) const;
    // The octets of all datagrams together.
    std::size_t byteCount() const { return m_bytes.size(); }
    // Appends a datagram of `size` octets, zero-filled, for the builder to fill.
    std::span<std::uint8_t> append(std::size_t size);

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::size_t> m_ends;
};

// Appends the datagrams that carry one frame of `samples` lasting durationMicros, starting at
// stream time timestampMicros, and returns the state after them. The first message carries the
// configuration when the state has none, a different one, or one older than the interval.
// A sequel fragment carries the first fragment's timestamp plus its number.
// Throws std::invalid_argument for an unusable channel or a frame without samples, and
// std::out_of_range for a duration above kIdnMaxDuration.
IdnStreamState appendFrameDatagrams(IdnDatagrams& out, const IdnStreamState& state, const IdnChannel& channel,
                                    const IdnServiceConfig& config, const IdnSamples& samples,
                                    std::uint32_t durationMicros, std::uint32_t timestampMicros);

// Appends the datagram that closes the channel and ends the session, and returns the state after it.
IdnStreamState appendCloseDatagram(IdnDatagrams& out, const IdnStreamState& state, const IdnChannel& channel,
                                   std::uint32_t timestampMicros);

// The IDN-Hello scan request.
std::array<std::uint8_t, kIdnPacketHeaderSize> idnScanRequest(std::uint16_t sequence, std::uint8_t clientGroup = 0);

// What a server says of itself in its scan response.
struct IdnScanReply {
    std::uint16_t sequence = 0;       // of the request it answers
    std::uint8_t protocolVersion = 0; // major in the high four bits, minor in the low four
    std::uint8_t status = 0;
    std::vector<std::uint8_t> unitId; // the unit ID's octets after its length octet: category, then the ID
    std::string name;                 // up to 20 characters

    bool operator==(const IdnScanReply&) const = default;
};

// The reply in a datagram, or nothing when the datagram is not a scan response.
std::optional<IdnScanReply> parseIdnScanResponse(std::span<const std::uint8_t> datagram);

// A unit ID as text: its octets in hexadecimal, the category first and a hyphen after it.
std::string idnUnitIdText(std::span<const std::uint8_t> unitId);

} // namespace orvanta::sequence
