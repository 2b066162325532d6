#pragma once

// The Ether Dream DAC's network protocol, little-endian throughout: the 36-byte status broadcast
// a DAC sends to UDP port 7654 once a second, the commands a client sends over TCP to port 7765,
// and the 22-byte answer the DAC gives to each of them (and once when a connection opens). All of
// it is pure functions of bytes and values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/idn_packets.h"

namespace orvanta::sequence {

inline constexpr std::uint16_t kEtherDreamPort = 7765;          // TCP, the commands
inline constexpr std::uint16_t kEtherDreamBroadcastPort = 7654; // UDP, the DACs' announcements

// Command bytes.
inline constexpr std::uint8_t kEtherDreamPrepare = 'p';
inline constexpr std::uint8_t kEtherDreamBegin = 'b';
inline constexpr std::uint8_t kEtherDreamQueueRate = 'q';
inline constexpr std::uint8_t kEtherDreamData = 'd';
inline constexpr std::uint8_t kEtherDreamStop = 's';
inline constexpr std::uint8_t kEtherDreamEmergencyStop = 0xff;
inline constexpr std::uint8_t kEtherDreamEmergencyStopAlt = 0x00; // also taken as an emergency stop
inline constexpr std::uint8_t kEtherDreamClearEmergencyStop = 'c';
inline constexpr std::uint8_t kEtherDreamPing = '?';

// Response bytes, the first byte of an answer.
inline constexpr std::uint8_t kEtherDreamAck = 'a';
inline constexpr std::uint8_t kEtherDreamFull = 'F';
inline constexpr std::uint8_t kEtherDreamInvalid = 'I';
inline constexpr std::uint8_t kEtherDreamStopped = '!'; // the DAC is in its emergency stop

// Light engine states.
inline constexpr std::uint8_t kEtherDreamLightReady = 0;
inline constexpr std::uint8_t kEtherDreamLightWarmup = 1;
inline constexpr std::uint8_t kEtherDreamLightCooldown = 2;
inline constexpr std::uint8_t kEtherDreamLightEmergencyStop = 3;

// Playback states.
inline constexpr std::uint8_t kEtherDreamIdle = 0;
inline constexpr std::uint8_t kEtherDreamPrepared = 1;
inline constexpr std::uint8_t kEtherDreamPlaying = 2;

// Playback flags.
inline constexpr std::uint16_t kEtherDreamShutterOpen = 0x1;
inline constexpr std::uint16_t kEtherDreamUnderflow = 0x2;
inline constexpr std::uint16_t kEtherDreamPlaybackEmergencyStop = 0x4;

// Sizes in bytes.
inline constexpr std::size_t kEtherDreamStatusSize = 20;
inline constexpr std::size_t kEtherDreamAnswerSize = 22;
inline constexpr std::size_t kEtherDreamBroadcastSize = 36;
inline constexpr std::size_t kEtherDreamPointSize = 18;
inline constexpr std::size_t kEtherDreamDataHeaderSize = 3; // 'd', u16 count
inline constexpr std::size_t kEtherDreamBeginSize = 7;      // 'b', u16 low-water mark, u32 rate
inline constexpr std::size_t kEtherDreamQueueRateSize = 5;  // 'q', u32 rate
inline constexpr std::size_t kEtherDreamMaxPointsPerData = 0xffff;

// The state of a DAC, as every answer and broadcast carries it.
struct EtherDreamStatus {
    std::uint8_t protocol = 0;
    std::uint8_t lightEngineState = kEtherDreamLightReady;
    std::uint8_t playbackState = kEtherDreamIdle;
    std::uint8_t source = 0;
    std::uint16_t lightEngineFlags = 0;
    std::uint16_t playbackFlags = 0;
    std::uint16_t sourceFlags = 0;
    std::uint16_t bufferFullness = 0; // points waiting in the DAC's buffer
    std::uint32_t pointRate = 0;
    std::uint32_t pointCount = 0; // points played since the stream began

    bool operator==(const EtherDreamStatus&) const = default;
};

// The answer to one command.
struct EtherDreamAnswer {
    std::uint8_t response = kEtherDreamAck;
    std::uint8_t command = 0;
    EtherDreamStatus status;

    bool operator==(const EtherDreamAnswer&) const = default;
};

// A DAC's announcement.
struct EtherDreamBroadcast {
    std::array<std::uint8_t, 6> mac{};
    std::uint16_t hardwareRevision = 0;
    std::uint16_t softwareRevision = 0;
    std::uint16_t bufferCapacity = 0; // points
    std::uint32_t maxPointRate = 0;   // points per second
    EtherDreamStatus status;

    bool operator==(const EtherDreamBroadcast&) const = default;
};

// One point as the DAC takes it.
struct EtherDreamPoint {
    std::uint16_t control = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t r = 0, g = 0, b = 0, i = 0;
    std::uint16_t u1 = 0, u2 = 0;

    bool operator==(const EtherDreamPoint&) const = default;
};

// A command of one byte: prepare, stop, emergency stop, clear emergency stop or ping.
std::array<std::uint8_t, 1> etherDreamCommand(std::uint8_t command);
// Begin playback: the low-water mark (points) and the point rate (points per second).
std::array<std::uint8_t, kEtherDreamBeginSize> etherDreamBegin(std::uint16_t lowWaterMark, std::uint32_t pointRate);
// Queue a rate change, taken by the first point that carries the rate-change control bit.
std::array<std::uint8_t, kEtherDreamQueueRateSize> etherDreamQueueRate(std::uint32_t pointRate);
// Appends a data command with the points. Throws std::length_error beyond 65535 points.
void appendEtherDreamData(std::vector<std::uint8_t>& out, std::span<const EtherDreamPoint> points);

// Reads an answer; nothing unless it is exactly kEtherDreamAnswerSize bytes.
std::optional<EtherDreamAnswer> parseEtherDreamAnswer(std::span<const std::uint8_t> bytes);
// Reads a broadcast; nothing unless it is exactly kEtherDreamBroadcastSize bytes.
std::optional<EtherDreamBroadcast> parseEtherDreamBroadcast(std::span<const std::uint8_t> bytes);

// "12:34:56:78:9a:bc".
std::string etherDreamMacText(const std::array<std::uint8_t, 6>& mac);

// The point for a sample of a frame: the position as it is, red, green and blue the 8-bit colours
// times 257 (so that 255 is full scale), the intensity the largest of the three; control and the
// user channels 0. A blanked sample comes with its colours 0 and so stays dark.
EtherDreamPoint etherDreamPointOf(std::int16_t x, std::int16_t y, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue);

// The points of a frame's samples, one for each, in order.
std::vector<EtherDreamPoint> etherDreamPointsOf(const IdnSamples& samples);

} // namespace orvanta::sequence
