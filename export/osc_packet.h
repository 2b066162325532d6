#pragma once

// Open Sound Control 1.0 packets as values: a UDP datagram parsed into its messages, and messages
// encoded for sending. Everything here is a pure function of its arguments.
//
// A packet is a message or a bundle. A message is an address ("/orvanta/factor1"), a type tag
// string (",f") and the arguments, each part padded with zero bytes to a multiple of four bytes,
// numbers big-endian. A bundle is "#bundle", an 8-byte time tag and elements, each a 32-bit size
// followed by a message or bundle of exactly that many bytes.
//
// The parser is strict and reads nothing outside the datagram:
// - A message is taken whole or not at all: an address that does not start with '/', a missing
//   terminator, padding that is not zero, an argument cut short, an unknown type tag, or bytes
//   left over after the last argument make it malformed, and it is dropped.
// - A message that ends right after its address has no arguments (the type tag string is
//   optional for old senders, and OSC 1.0 asks receivers to take such messages).
// - Inside a bundle, each element stands alone: a malformed message or nested bundle whose size
//   field is sound is dropped by itself and the other elements still count.
// - When a bundle's own framing is broken (an element size that is negative, not a multiple of
//   four or runs past the bundle's end, a bundle shorter than its header) nothing in the packet
//   can be trusted to be what its sender meant: the whole packet is dropped, also the messages
//   already read from it.
// - Bundles nest at most kOscMaxBundleDepth deep; a deeper one is dropped as malformed.
// - The time tag is read and ignored: every message applies at once, in packet order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvanta::sequence {

// The OSC 'N' argument: nil.
struct OscNil {
    bool operator==(const OscNil&) const = default;
};
// The OSC 'I' argument: impulse ("bang").
struct OscImpulse {
    bool operator==(const OscImpulse&) const = default;
};
// The OSC 'b' argument: a blob of bytes.
struct OscBlob {
    std::vector<std::uint8_t> bytes;
    bool operator==(const OscBlob&) const = default;
};

// One argument of a message, by type tag: i int32, f float32, s string, b blob, h int64,
// d float64, T and F (true and false), N nil, I impulse.
using OscArgument = std::variant<std::int32_t, float, std::string, OscBlob, std::int64_t, double, bool, OscNil, OscImpulse>;

// The type tag of an argument ('T' or 'F' for a bool).
char oscTypeTag(const OscArgument& argument);

// One OSC message.
struct OscMessage {
    std::string address;
    std::vector<OscArgument> arguments;

    // The type tags of the arguments without the leading comma ("ii", "" for none).
    std::string typeTags() const;

    bool operator==(const OscMessage&) const = default;
};

// Bundles nested deeper than this are dropped.
inline constexpr int kOscMaxBundleDepth = 8;

// What a datagram holds: the messages that are sound, in order, and how many were dropped.
struct OscPacket {
    std::vector<OscMessage> messages;
    // Messages, bundles or whole packets dropped as malformed.
    int dropped = 0;
    // Why the first one was dropped, one short phrase; empty when none was.
    std::string problem;
};

// Parses one UDP datagram.
OscPacket parseOscPacket(std::span<const std::uint8_t> datagram);

// A message as the bytes of a datagram.
std::vector<std::uint8_t> encodeOscMessage(const OscMessage& message);

// Messages as one bundle with the time tag "immediately" (1), for sending several changes in one
// datagram.
std::vector<std::uint8_t> encodeOscBundle(std::span<const OscMessage> messages);

} // namespace orvanta::sequence
