#include "export/idn_packets.h"

#include <algorithm>
#include <stdexcept>

#include "export/playback_schedule.h"

namespace orvanta::sequence {

namespace {

// Where a sample keeps its fields.
constexpr std::size_t kSampleXAt = 0; // X, then Y, 16-bit each
constexpr std::size_t kSampleRedAt = 4;
constexpr std::size_t kSampleGreenAt = 5;
constexpr std::size_t kSampleBlueAt = 6;
static_assert(kSampleBlueAt + 1 == kIdnSampleSize);

// Layout of the scan response after the packet header.
constexpr std::size_t kReplyStructSizeAt = 0;
constexpr std::size_t kReplyVersionAt = 1;
constexpr std::size_t kReplyStatusAt = 2;
constexpr std::size_t kReplyUnitIdAt = 4; // after a reserved octet
constexpr std::size_t kReplyNameAt = kReplyUnitIdAt + kIdnUnitIdSize;
static_assert(kReplyNameAt + kIdnNameSize == kIdnScanResponseSize);

constexpr std::uint8_t kClientGroupMask = 0x0f;
constexpr std::uint8_t kDataMatchCount = 3; // the values 1..3 of the 2-bit field

// The message of a sequel fragment starts straight with samples.
constexpr std::size_t kSequelHeadSize = kIdnPacketHeaderSize + kIdnMessageHeaderSize;

void put16be(std::uint8_t* at, std::uint16_t value)
{
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value & 0xffu);
}

void put24be(std::uint8_t* at, std::uint32_t value)
{
    at[0] = std::uint8_t((value >> 16) & 0xffu);
    at[1] = std::uint8_t((value >> 8) & 0xffu);
    at[2] = std::uint8_t(value & 0xffu);
}

void put32be(std::uint8_t* at, std::uint32_t value)
{
    put16be(at, std::uint16_t(value >> 16));
    put16be(at + 2, std::uint16_t(value & 0xffffu));
}

std::uint16_t get16be(const std::uint8_t* at)
{
    return std::uint16_t((unsigned(at[0]) << 8) | at[1]);
}

// The packet header and the channel message header of a datagram of `size` octets; returns where
// the message's content starts.
std::uint8_t* putHeaders(std::span<std::uint8_t> datagram, std::uint8_t command, std::uint16_t& sequence,
                         const IdnChannel& channel, std::uint16_t contentFlags, std::uint8_t chunkType,
                         std::uint32_t timestamp)
{
    std::uint8_t* p = datagram.data();
    p[0] = command;
    p[1] = std::uint8_t(channel.clientGroup & kClientGroupMask);
    put16be(p + 2, sequence++);
    p += kIdnPacketHeaderSize;
    // The total size counts the channel message, its own header included: all but the packet header.
    put16be(p, std::uint16_t(datagram.size() - kIdnPacketHeaderSize));
    put16be(p + 2, std::uint16_t(kIdnContentChannelMessage | contentFlags
                                 | (unsigned(channel.channelId) << kIdnChannelIdShift) | chunkType));
    put32be(p + 4, timestamp);
    return p + kIdnMessageHeaderSize;
}

std::uint8_t* putConfig(std::uint8_t* p, std::uint8_t flags, std::uint8_t serviceId, std::uint8_t mode,
                        bool withDictionary)
{
    p[0] = withDictionary ? std::uint8_t(kIdnDictionary.size() / 2) : 0; // in 32-bit words
    p[1] = flags;
    p[2] = serviceId;
    p[3] = mode;
    p += kIdnConfigHeaderSize;
    if (withDictionary) {
        for (std::uint16_t tag : kIdnDictionary) {
            put16be(p, tag);
            p += 2;
        }
    }
    return p;
}

} // namespace

IdnSamples idnSamplesOf(std::span<const LaserPoint> points)
{
    IdnSamples samples;
    samples.bytes.resize(points.size() * kIdnSampleSize);
    std::uint8_t* s = samples.bytes.data();
    for (const LaserPoint& p : points) {
        put16be(s + kSampleXAt, std::uint16_t(p.x));
        put16be(s + kSampleXAt + 2, std::uint16_t(p.y));
        s[kSampleRedAt] = p.red;
        s[kSampleGreenAt] = p.green;
        s[kSampleBlueAt] = p.blue;
        s += kIdnSampleSize;
    }
    return samples;
}

IdnSamples idnSamplesOf(const engine::Frame& frame)
{
    return idnSamplesOf(laserPointsOf(frame));
}

IdnSamples idnBlankSamples()
{
    // A frame scans from its first sample to its last; two samples make the shortest one.
    return IdnSamples{std::vector<std::uint8_t>(2 * kIdnSampleSize, 0)};
}

std::uint32_t idnFrameMicroseconds(std::size_t samples, std::int32_t pointsPerSecond)
{
    if (samples > std::size_t(INT32_MAX))
        throw std::out_of_range("too many samples for one frame");
    // The playback's pace to the nearest microsecond: the laser and the preview keep one time.
    const std::int64_t micros = (frameNanoseconds(std::int32_t(samples), pointsPerSecond) + 500) / 1000;
    if (micros > std::int64_t(kIdnMaxDuration))
        throw std::out_of_range("the frame lasts longer than a frame chunk can say");
    return std::uint32_t(micros);
}

void checkIdnChannel(const IdnChannel& channel)
{
    if (channel.channelId > kIdnMaxChannelId)
        throw std::invalid_argument("IDN channel ID above 63");
    if (channel.clientGroup > kClientGroupMask)
        throw std::invalid_argument("IDN client group above 15");
    if (channel.datagramLimit < kIdnMinDatagramLimit || channel.datagramLimit > kIdnMaxDatagramLimit)
        throw std::invalid_argument("IDN datagram limit outside " + std::to_string(kIdnMinDatagramLimit) + ".."
                                    + std::to_string(kIdnMaxDatagramLimit) + " octets");
}

void IdnDatagrams::clear()
{
    m_bytes.clear();
    m_ends.clear();
}

std::span<const std::uint8_t> IdnDatagrams::operator[](std::size_t i) const
{
    const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
    return {m_bytes.data() + begin, m_ends[i] - begin};
}

std::span<std::uint8_t> IdnDatagrams::append(std::size_t size)
{
    const std::size_t begin = m_bytes.size();
    m_bytes.resize(begin + size, 0);
    m_ends.push_back(begin + size);
    return {m_bytes.data() + begin, size};
}

IdnStreamState appendFrameDatagrams(IdnDatagrams& out, const IdnStreamState& state, const IdnChannel& channel,
                                    const IdnServiceConfig& config, const IdnSamples& samples,
                                    std::uint32_t durationMicros, std::uint32_t timestampMicros)
{
    checkIdnChannel(channel);
    const std::size_t count = samples.count();
    if (count == 0)
        throw std::invalid_argument("an IDN frame needs at least one sample");
    if (durationMicros > kIdnMaxDuration)
        throw std::out_of_range("the frame lasts longer than a frame chunk can say");

    IdnStreamState next = state;
    const bool changed = !state.sentConfig || *state.sentConfig != config;
    // Unsigned difference: stream time wraps around its 32 bits after 71 minutes.
    const bool withConfig =
        changed || std::uint32_t(timestampMicros - state.configSentAt) >= channel.configIntervalMicros;
    if (changed)
        next.dataMatch = std::uint8_t(state.dataMatch % kDataMatchCount + 1);
    if (withConfig) {
        next.sentConfig = config;
        next.configSentAt = timestampMicros;
    }

    const std::size_t firstHead = kIdnPacketHeaderSize + kIdnMessageHeaderSize + (withConfig ? kIdnConfigSize : 0)
                                  + kIdnChunkHeaderSize;
    // Fragments end on whole samples, so that every datagram can be read on its own.
    const std::size_t firstCapacity = (channel.datagramLimit - firstHead) / kIdnSampleSize;
    const std::size_t sequelCapacity = (channel.datagramLimit - kSequelHeadSize) / kIdnSampleSize;
    const std::size_t inFirst = std::min(count, firstCapacity);
    const std::uint8_t* sample = samples.bytes.data();

    const std::span<std::uint8_t> first = out.append(firstHead + inFirst * kIdnSampleSize);
    std::uint8_t* p = putHeaders(first, kIdnCmdChannelMessage, next.sequence, channel,
                                 withConfig ? kIdnContentConfigOrLast : 0,
                                 inFirst == count ? kIdnChunkFrame : kIdnChunkFrameFirst, timestampMicros);
    if (withConfig)
        p = putConfig(p, std::uint8_t((next.dataMatch << kIdnDataMatchShift) | kIdnConfigRouting), config.serviceId,
                      kIdnModeGraphicDiscrete, true);
    // The frame repeats until the next one replaces it: the once flag stays clear.
    p[0] = std::uint8_t(next.dataMatch << kIdnDataMatchShift);
    put24be(p + 1, durationMicros);
    p += kIdnChunkHeaderSize;
    p = std::copy_n(sample, inFirst * kIdnSampleSize, p);
    sample += inFirst * kIdnSampleSize;

    std::size_t left = count - inFirst;
    for (std::uint32_t fragment = 1; left > 0; ++fragment) {
        const std::size_t inThis = std::min(left, sequelCapacity);
        left -= inThis;
        const std::span<std::uint8_t> sequel = out.append(kSequelHeadSize + inThis * kIdnSampleSize);
        p = putHeaders(sequel, kIdnCmdChannelMessage, next.sequence, channel, left == 0 ? kIdnContentConfigOrLast : 0,
                       kIdnChunkFrameSequel, timestampMicros + fragment);
        std::copy_n(sample, inThis * kIdnSampleSize, p);
        sample += inThis * kIdnSampleSize;
    }
    return next;
}

IdnStreamState appendCloseDatagram(IdnDatagrams& out, const IdnStreamState& state, const IdnChannel& channel,
                                   std::uint32_t timestampMicros)
{
    checkIdnChannel(channel);
    IdnStreamState next = state;
    const std::span<std::uint8_t> datagram =
        out.append(kIdnPacketHeaderSize + kIdnMessageHeaderSize + kIdnConfigHeaderSize);
    // The close command lets the server end the session once it has closed the channel.
    std::uint8_t* p = putHeaders(datagram, kIdnCmdChannelMessageClose, next.sequence, channel,
                                 kIdnContentConfigOrLast, kIdnChunkVoid, timestampMicros);
    putConfig(p, kIdnConfigClose, 0, 0, false);
    // A channel opened again starts from a configuration of its own.
    next.sentConfig.reset();
    return next;
}

std::array<std::uint8_t, kIdnPacketHeaderSize> idnScanRequest(std::uint16_t sequence, std::uint8_t clientGroup)
{
    std::array<std::uint8_t, kIdnPacketHeaderSize> request{kIdnCmdScanRequest,
                                                           std::uint8_t(clientGroup & kClientGroupMask), 0, 0};
    put16be(&request[2], sequence);
    return request;
}

std::optional<IdnScanReply> parseIdnScanResponse(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < kIdnPacketHeaderSize + kIdnScanResponseSize || datagram[0] != kIdnCmdScanResponse)
        return std::nullopt;
    const std::uint8_t* r = datagram.data() + kIdnPacketHeaderSize;
    // A later version of the response may be longer; its first 40 octets stay as they are.
    if (r[kReplyStructSizeAt] < kIdnScanResponseSize)
        return std::nullopt;
    IdnScanReply reply;
    reply.sequence = get16be(datagram.data() + 2);
    reply.protocolVersion = r[kReplyVersionAt];
    reply.status = r[kReplyStatusAt];
    const std::size_t idLength = std::min<std::size_t>(r[kReplyUnitIdAt], kIdnUnitIdSize - 1);
    reply.unitId.assign(r + kReplyUnitIdAt + 1, r + kReplyUnitIdAt + 1 + idLength);
    // The name is padded with zero octets, and has none when it takes all 20.
    const std::uint8_t* name = r + kReplyNameAt;
    reply.name.assign(name, std::find(name, name + kIdnNameSize, std::uint8_t(0)));
    return reply;
}

std::string idnUnitIdText(std::span<const std::uint8_t> unitId)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < unitId.size(); ++i) {
        text += kHex[unitId[i] >> 4];
        text += kHex[unitId[i] & 0x0f];
        if (i == 0 && unitId.size() > 1)
            text += '-';
    }
    return text;
}

} // namespace orvanta::sequence
