/*
 * Turns the bytes of an OSC datagram into messages, and messages back into bytes. Parsing runs
 * through PacketParser: element() tells a bundle from a message by its first bytes, bundle() calls
 * element() again on each part, and message() pulls the address, tags and arguments out of a
 * Reader. Sound messages and drops gather in one OscPacket, which a framing error empties at the
 * end. Encoding appends to the buffer of a Writer. The tag letters in readArgument() and
 * oscTypeTag() must agree with what encodeOscMessage() writes, or its messages no longer parse
 * back.
 */
#include "export/osc_packet.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

namespace orvanta::sequence {

namespace {

// The length is given because a view of the bare literal would stop at the zero byte, which
// belongs to the tag.
constexpr std::string_view kBundleTag{"#bundle\0", 8};
constexpr std::size_t kBundleHeaderSize = 16; // "#bundle\0" and the time tag

// Reads the parts of one message or bundle, never past its end. Every read checks the bytes it
// needs first and fails (nothing) when they are not there.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_at == m_bytes.size(); }
    std::size_t left() const { return m_bytes.size() - m_at; }

    std::optional<std::uint32_t> u32()
    {
        if (left() < 4)
            return std::nullopt;
        const std::uint8_t* p = m_bytes.data() + m_at;
        m_at += 4;
        // Each byte is widened before the shift: as a promoted int, a byte of 0x80 or more would
        // be shifted into the sign bit. The bytes 0, 0, 1, 2 give 258.
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
    }

    std::optional<std::uint64_t> u64()
    {
        const auto high = u32();
        // With only four to seven bytes left, the high half is already consumed when this fails,
        // so a caller must give up on the message.
        const auto low = high ? u32() : std::nullopt;
        if (!low)
            return std::nullopt;
        return std::uint64_t(*high) << 32 | *low;
    }

    // A string up to its zero byte, then zero padding to a multiple of four bytes.
    std::optional<std::string> string()
    {
        const std::uint8_t* begin = m_bytes.data() + m_at;
        // An empty rest skips memchr, since the data pointer of an empty span may be null.
        const void* zero = left() ? std::memchr(begin, 0, left()) : nullptr;
        if (!zero)
            return std::nullopt;
        const std::size_t length = std::size_t(static_cast<const std::uint8_t*>(zero) - begin);
        std::string text(reinterpret_cast<const char*>(begin), length);
        // The terminator counts before rounding: "/ab" takes 4 bytes, "/abc" takes 8.
        if (!skipPadded(length + 1))
            return std::nullopt;
        return text;
    }

    std::optional<std::vector<std::uint8_t>> blob()
    {
        const auto size = u32();
        // Checked before the copy, so that a huge size field neither allocates memory nor reads
        // past the end.
        if (!size || *size > left())
            return std::nullopt;
        const std::uint8_t* begin = m_bytes.data() + m_at;
        std::vector<std::uint8_t> bytes(begin, begin + *size);
        if (!skipPadded(*size))
            return std::nullopt;
        return bytes;
    }

private:
    // Steps over count bytes and the padding after them, which must be zero.
    bool skipPadded(std::size_t count)
    {
        // Rounds up to a multiple of four: 5 becomes 8, 4 stays 4. Both callers pass a count no
        // greater than left(), so the sum does not wrap.
        const std::size_t padded = (count + 3) & ~std::size_t(3);
        if (padded > left())
            return false;
        for (std::size_t i = count; i < padded; ++i)
            if (m_bytes[m_at + i] != 0)
                return false;
        m_at += padded;
        return true;
    }

    std::span<const std::uint8_t> m_bytes;
    // Moves in multiples of four and stays within m_bytes.size(); beyond it, left() would wrap
    // round.
    std::size_t m_at = 0;
};

// One argument of the given type tag, or nothing when it is cut short or the tag is unknown.
std::optional<OscArgument> readArgument(Reader& in, char tag)
{
    switch (tag) {
    case 'i':
        if (const auto v = in.u32())
            return OscArgument(std::int32_t(*v));
        return std::nullopt;
    case 'f':
        if (const auto v = in.u32())
            return OscArgument(std::bit_cast<float>(*v));
        return std::nullopt;
    case 's':
        if (auto v = in.string())
            return OscArgument(std::move(*v));
        return std::nullopt;
    case 'b':
        if (auto v = in.blob())
            return OscArgument(OscBlob{std::move(*v)});
        return std::nullopt;
    case 'h':
        if (const auto v = in.u64())
            return OscArgument(std::int64_t(*v));
        return std::nullopt;
    case 'd':
        if (const auto v = in.u64())
            return OscArgument(std::bit_cast<double>(*v));
        return std::nullopt;
    // The tag itself is the value for these last four, so no bytes are read.
    case 'T':
        return OscArgument(true);
    case 'F':
        return OscArgument(false);
    case 'N':
        return OscArgument(OscNil{});
    case 'I':
        return OscArgument(OscImpulse{});
    default:
        return std::nullopt;
    }
}

// Serves one datagram: take() moves the packet out and resets nothing, so each parse needs a new
// object.
class PacketParser {
public:
    OscPacket take(std::span<const std::uint8_t> datagram)
    {
        element(datagram, 0);
        // The whole datagram counts as one drop, replacing any count made for single elements
        // before the framing failed.
        if (m_framingBroken) {
            m_packet.messages.clear();
            m_packet.dropped = 1;
        }
        return std::move(m_packet);
    }

private:
    void drop(std::string_view why)
    {
        ++m_packet.dropped;
        if (m_packet.problem.empty())
            m_packet.problem = why;
    }

    // Unlike drop(), this replaces an earlier reason, because the framing is now why the packet is
    // lost.
    void brokenFraming(std::string_view why)
    {
        m_framingBroken = true;
        m_packet.problem = why;
    }

    // A message or a bundle of exactly these bytes.
    void element(std::span<const std::uint8_t> bytes, int depth)
    {
        // The size test comes first so that memcmp stays inside the bytes.
        if (bytes.size() >= kBundleTag.size() && std::memcmp(bytes.data(), kBundleTag.data(), kBundleTag.size()) == 0)
            bundle(bytes, depth);
        else if (!bytes.empty() && bytes[0] == '/')
            message(bytes);
        else
            drop("neither a message nor a bundle");
    }

    void bundle(std::span<const std::uint8_t> bytes, int depth)
    {
        if (bytes.size() < kBundleHeaderSize)
            return brokenFraming("a bundle cut short in its header");
        // The outermost bundle has depth 0, so with a limit of 8 the depths 0 to 7 are read. This
        // also bounds the recursion.
        if (depth >= kOscMaxBundleDepth)
            return drop("bundles nested too deep");
        std::size_t at = kBundleHeaderSize; // after the time tag, which is ignored
        // A bundle of just its header is sound and adds neither a message nor a drop.
        while (at < bytes.size()) {
            const auto size = Reader(bytes.subspan(at)).u32();
            if (!size)
                return brokenFraming("a bundle element cut short in its size");
            at += 4;
            // A negative size reads as a large unsigned one: -4 is 4294967292, a multiple of four
            // that the second test refuses.
            if (*size % 4 != 0 || *size > bytes.size() - at)
                return brokenFraming("a bundle element whose size does not fit the bundle");
            element(bytes.subspan(at, *size), depth + 1);
            // Carries a fault in a nested bundle out through every enclosing loop.
            if (m_framingBroken)
                return;
            at += *size;
        }
    }

    void message(std::span<const std::uint8_t> bytes)
    {
        Reader in(bytes);
        // Filled locally and added to the packet last, so an early return leaves no half-read
        // message there.
        OscMessage m;
        auto address = in.string();
        if (!address)
            return drop("a message address without its terminator or padding");
        m.address = std::move(*address);
        if (!in.atEnd()) {
            const auto tags = in.string();
            if (!tags || tags->empty() || (*tags)[0] != ',')
                return drop("a message without a sound type tag string");
            // The tags set the order and kind of the reads; "," alone gives no arguments.
            for (const char tag : std::string_view(*tags).substr(1)) {
                auto argument = readArgument(in, tag);
                if (!argument)
                    return drop("a message with an unknown type tag or an argument cut short");
                m.arguments.push_back(std::move(*argument));
            }
            if (!in.atEnd())
                return drop("a message with bytes after its last argument");
        }
        m_packet.messages.push_back(std::move(m));
    }

    OscPacket m_packet;
    bool m_framingBroken = false;
};

// Writes the parts of a datagram: big-endian numbers, zero-padded strings and blobs.
class Writer {
public:
    void u32(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(std::uint8_t(v >> shift));
    }
    void u64(std::uint64_t v)
    {
        u32(std::uint32_t(v >> 32));
        u32(std::uint32_t(v));
    }
    // The string's bytes up to a zero byte it may hold, then one to four zero bytes.
    void string(std::string_view text)
    {
        // Without a zero byte, find() gives npos and substr() keeps the whole text.
        const std::string_view upToZero = text.substr(0, text.find('\0'));
        bytes(upToZero);
        pad(1);
    }
    void blob(const std::vector<std::uint8_t>& data)
    {
        // The size leaves out the padding: 5 bytes of data are written as 4 + 5 + 3 = 12.
        u32(std::uint32_t(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        pad(0);
    }
    void bytes(std::string_view raw) { m_bytes.insert(m_bytes.end(), raw.begin(), raw.end()); }
    void append(const std::vector<std::uint8_t>& raw) { m_bytes.insert(m_bytes.end(), raw.begin(), raw.end()); }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    // At least `least` zero bytes, then more up to a multiple of four.
    void pad(std::size_t least)
    {
        // Alignment is measured on the whole buffer, which works because each part starts at a
        // multiple of four. A four-letter string gets four zeros.
        m_bytes.insert(m_bytes.end(), least, 0);
        while (m_bytes.size() % 4 != 0)
            m_bytes.push_back(0);
    }

    std::vector<std::uint8_t> m_bytes;
};

// Joins several lambdas into one visitor, so that std::visit picks the one for the type held.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>; // clang 14 does not deduce aggregates yet

} // namespace

char oscTypeTag(const OscArgument& argument)
{
    return std::visit(Overloaded{
                          [](std::int32_t) { return 'i'; },
                          [](float) { return 'f'; },
                          [](const std::string&) { return 's'; },
                          [](const OscBlob&) { return 'b'; },
                          [](std::int64_t) { return 'h'; },
                          [](double) { return 'd'; },
                          [](bool b) { return b ? 'T' : 'F'; },
                          [](OscNil) { return 'N'; },
                          [](OscImpulse) { return 'I'; },
                      },
                      argument);
}

std::string OscMessage::typeTags() const
{
    std::string tags;
    for (const OscArgument& a : arguments)
        tags += oscTypeTag(a);
    return tags;
}

OscPacket parseOscPacket(std::span<const std::uint8_t> datagram)
{
    return PacketParser().take(datagram);
}

std::vector<std::uint8_t> encodeOscMessage(const OscMessage& message)
{
    Writer out;
    out.string(message.address);
    // The comma is written even without arguments. "/a" with the int 258 becomes 4 bytes of
    // address, 4 of tags (",i") and 4 of number, 12 in all.
    out.string("," + message.typeTags());
    for (const OscArgument& a : message.arguments) {
        std::visit(Overloaded{
                       [&](std::int32_t v) { out.u32(std::uint32_t(v)); },
                       [&](float v) { out.u32(std::bit_cast<std::uint32_t>(v)); },
                       [&](const std::string& v) { out.string(v); },
                       [&](const OscBlob& v) { out.blob(v.bytes); },
                       [&](std::int64_t v) { out.u64(std::uint64_t(v)); },
                       [&](double v) { out.u64(std::bit_cast<std::uint64_t>(v)); },
                       [](bool) {},
                       [](OscNil) {},
                       [](OscImpulse) {},
                   },
                   a);
    }
    return out.take();
}

std::vector<std::uint8_t> encodeOscBundle(std::span<const OscMessage> messages)
{
    Writer out;
    out.bytes(kBundleTag);
    out.u64(1); // the time tag that means "immediately"
    for (const OscMessage& m : messages) {
        // Encoded apart first, because its size goes before its bytes. Padding makes that size a
        // multiple of four, as bundle() demands; one 12-byte message gives a bundle of 16 + 4 + 12
        // = 32 bytes.
        const std::vector<std::uint8_t> element = encodeOscMessage(m);
        out.u32(std::uint32_t(element.size()));
        out.append(element);
    }
    return out.take();
}

} // namespace orvanta::sequence
