/*
 * Checks the OSC encoder and parser against datagrams put together by hand, so that an error
 * shared by both cannot hide in a round trip. Small helpers turn literals and numbers into bytes,
 * and the tests join them into messages, bundle headers and sized elements, sound or deliberately
 * broken. Two kinds of failure are told apart: a bad message inside a well-framed bundle costs
 * only itself, while broken framing costs the whole packet, messages already read included. In the
 * failing cases here the parser reports a dropped count of one and a problem text.
 */
#include "export/osc_packet.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvanta::sequence {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a string written as text, "\0" included.
template <std::size_t N>
Bytes text(const char (&s)[N])
{
    // N counts the zero that the compiler adds to a literal, so N - 1 leaves just the bytes
    // written: "abc\0" has N = 5 and gives 4 bytes. Taking the array's length rather than
    // searching for a terminator keeps the zeros inside.
    return Bytes(s, s + N - 1);
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// OSC numbers are big-endian, so the highest byte goes first whatever the host's order: 1000 gives
// 0, 0, 3, 0xe8.
Bytes be32(std::uint32_t v)
{
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// The header is 16 bytes: "#bundle" with its zero makes 8, and the 64-bit time tag follows, high
// word first. A time tag of 1 is OSC's value for "immediately".
Bytes bundleHeader(std::uint64_t timeTag = 1)
{
    return text("#bundle\0") + be32(std::uint32_t(timeTag >> 32)) + be32(std::uint32_t(timeTag));
}

// The size written is always the true one and the contents are not checked, so this can wrap
// malformed contents in sound framing. Tests that need a wrong size write it with be32 themselves.
Bytes element(const Bytes& contents)
{
    return be32(std::uint32_t(contents.size())) + contents;
}

// The two example messages of OSC 1.0, byte for byte.
const Bytes kSpecFrequency{0x2f, 0x6f, 0x73, 0x63, 0x69, 0x6c, 0x6c, 0x61, 0x74, 0x6f, 0x72, 0x2f, 0x34, 0x2f, 0x66, 0x72,
                           0x65, 0x71, 0x75, 0x65, 0x6e, 0x63, 0x79, 0x00, 0x2c, 0x66, 0x00, 0x00, 0x43, 0xdc, 0x00, 0x00};
// The 40 bytes split into 8 for the address, 8 for ",iisff" with two zeros, 4 for each number and
// 8 for "hello" with three zeros.
const Bytes kSpecFoo{0x2f, 0x66, 0x6f, 0x6f, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x69, 0x69, 0x73, 0x66, 0x66, 0x00, 0x00,
                     0x00, 0x00, 0x03, 0xe8, 0xff, 0xff, 0xff, 0xff, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x00, 0x00, 0x00,
                     0x3f, 0x9d, 0xf3, 0xb6, 0x40, 0xb5, 0xb2, 0x2d};

// The address has 23 characters, so a single zero both ends it and fills it to 24 bytes; 440.0f is
// 0x43dc0000.
const OscMessage kFrequency{"/oscillator/4/frequency", {440.0f}};
const OscMessage kFoo{"/foo", {std::int32_t(1000), std::int32_t(-1), std::string("hello"), 1.234f, 5.678f}};

TEST(OscPacket, OscOneZeroExamplesEncodeAndParseByteForByte)
{
    EXPECT_EQ(encodeOscMessage(kFrequency), kSpecFrequency);
    EXPECT_EQ(encodeOscMessage(kFoo), kSpecFoo);
    for (const auto& [bytes, message] : {std::pair{kSpecFrequency, kFrequency}, std::pair{kSpecFoo, kFoo}}) {
        const OscPacket p = parseOscPacket(bytes);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0], message);
        EXPECT_EQ(p.dropped, 0);
        EXPECT_EQ(p.problem, "");
    }
    EXPECT_EQ(kFoo.typeTags(), "iisff");
}

TEST(OscPacket, EveryTypeTagWithItsPadding)
{
    // Strings of 0..4 characters take 4, 4, 4, 4 and 8 bytes; a blob of 5 bytes takes 4 + 8.
    const Bytes bytes = text("/t\0\0,sssssbhdTFNI\0\0\0") + text("\0\0\0\0") + text("a\0\0\0") + text("ab\0\0") +
                        text("abc\0") + text("abcd\0\0\0\0") + be32(5) + Bytes{1, 2, 3, 4, 5, 0, 0, 0} +
                        be32(0xfffffffe) + be32(0x00000001) + be32(0x3ff80000) + be32(0);
    const OscMessage message{"/t",
                             {std::string(""), std::string("a"), std::string("ab"), std::string("abc"),
                              std::string("abcd"), OscBlob{{1, 2, 3, 4, 5}}, std::int64_t(-8589934591), 1.5, true,
                              false, OscNil{}, OscImpulse{}}};
    EXPECT_EQ(encodeOscMessage(message), bytes);
    const OscPacket p = parseOscPacket(bytes);
    ASSERT_EQ(p.messages.size(), 1u) << p.problem;
    EXPECT_EQ(p.messages[0], message);
    EXPECT_EQ(p.messages[0].typeTags(), "sssssbhdTFNI");
}

// The parser accepts a message that ends after its address, but the encoder always writes a type
// tag string. Encoding the parsed message therefore gives four bytes more than came in.
TEST(OscPacket, AMessageWithoutTypeTagsHasNoArguments)
{
    const OscPacket p = parseOscPacket(text("/orvanta/undo\0\0\0"));
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0], (OscMessage{"/orvanta/undo", {}}));
    EXPECT_EQ(encodeOscMessage(p.messages[0]), text("/orvanta/undo\0\0\0,\0\0\0"));
}

TEST(OscPacket, MalformedMessagesAreDropped)
{
    // Each entry breaks one rule and leaves the rest sound, so a failure points at the check
    // concerned. A blob size of 0xffffffff is -1 when read as signed and must not pass as a
    // length; the blob of one byte lacks the three zeros that fill it to four.
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"empty datagram", {}},
        {"no leading slash", text("foo\0,i\0\0") + be32(1)},
        {"address without terminator", text("/abc")},
        {"padding not zero", text("/ab\0,i\0x") + be32(1)},
        {"address padding not zero", text("/a\0x,i\0\0") + be32(1)},
        {"tags without comma", text("/a\0\0i\0\0\0") + be32(1)},
        {"unknown tag", text("/a\0\0,x\0\0") + be32(1)},
        {"array tags", text("/a\0\0,[i]\0\0\0\0") + be32(1)},
        {"int cut short", text("/a\0\0,i\0\0\0\0\0")},
        {"int64 cut short", text("/a\0\0,h\0\0") + be32(1)},
        {"string without terminator", text("/a\0\0,s\0\0abcd")},
        {"blob larger than the rest", text("/a\0\0,b\0\0") + be32(5) + text("abcd")},
        {"blob size negative", text("/a\0\0,b\0\0") + be32(0xffffffff) + text("abcd")},
        {"blob padding missing", text("/a\0\0,b\0\0") + be32(1) + text("a")},
        {"bytes after the last argument", text("/a\0\0,i\0\0") + be32(1) + be32(2)},
        {"missing argument", text("/a\0\0,ii\0") + be32(1)},
    };
    for (const auto& [name, bytes] : cases) {
        const OscPacket p = parseOscPacket(bytes);
        EXPECT_TRUE(p.messages.empty()) << name;
        EXPECT_EQ(p.dropped, 1) << name;
        EXPECT_NE(p.problem, "") << name;
    }
}

TEST(OscPacket, EveryShortenedMessageIsDroppedWithoutReadingPastIt)
{
    // Each prefix is copied to a buffer of its own size, so that a read past it trips the address
    // sanitizer. Only the prefix that ends with the address is a message (without arguments).
    const Bytes whole = encodeOscMessage(
        {"/orvanta/x", {std::int32_t(7), std::string("Vertical Wave"), OscBlob{{9, 9}}, 2.5, std::int64_t(3), 1.0f}});
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[n + 1]);
        std::copy(whole.begin(), whole.begin() + std::ptrdiff_t(n), exact.get());
        const OscPacket p = parseOscPacket({exact.get(), n});
        // "/orvanta/x" has 10 characters and takes 12 bytes with its zeros. At 20 bytes the type
        // tags are complete as well, but they promise arguments that are not there, so that prefix
        // is dropped like the others.
        if (n == 12) {
            ASSERT_EQ(p.messages.size(), 1u);
            EXPECT_TRUE(p.messages[0].arguments.empty());
        } else {
            EXPECT_TRUE(p.messages.empty()) << n;
            EXPECT_EQ(p.dropped, 1) << n;
        }
    }
}

TEST(OscPacket, BundleMessagesComeInOrderThroughNestedBundlesWhateverTheTimeTag)
{
    const OscMessage a{"/a", {std::int32_t(1)}};
    const OscMessage b{"/b", {2.0f}};
    const OscMessage c{"/c", {}};
    // The second time tag is an arbitrary one: messages are handed out at once and in reading
    // order, without waiting for the time or sorting by it.
    for (const std::uint64_t timeTag : {std::uint64_t(1), std::uint64_t(0xdeadbeef12345678)}) {
        // The nested bundle stands between two plain messages, so b must come out between a and c
        // rather than after the outer bundle's own messages.
        const Bytes inner = bundleHeader(timeTag) + element(encodeOscMessage(b));
        const Bytes packet =
            bundleHeader(timeTag) + element(encodeOscMessage(a)) + element(inner) + element(encodeOscMessage(c));
        const OscPacket p = parseOscPacket(packet);
        EXPECT_EQ(p.messages, (std::vector<OscMessage>{a, b, c}));
        EXPECT_EQ(p.dropped, 0);
    }
    // An empty bundle holds nothing and is sound.
    const OscPacket empty = parseOscPacket(bundleHeader());
    EXPECT_TRUE(empty.messages.empty());
    EXPECT_EQ(empty.dropped, 0);
}

TEST(OscPacket, BundleEncodesWithTheImmediateTimeTag)
{
    const std::vector<OscMessage> messages{{"/a", {std::int32_t(1)}}, {"/b", {}}};
    // The element sizes are 12 (address 4, tags 4, integer 4) and 8 (address 4, an empty tag
    // string 4). They count the contents only, not the size field itself.
    const Bytes expected = text("#bundle\0") + be32(0) + be32(1) + be32(12) + text("/a\0\0,i\0\0") + be32(1) + be32(8) +
                           text("/b\0\0,\0\0\0");
    EXPECT_EQ(encodeOscBundle(messages), expected);
    EXPECT_EQ(parseOscPacket(expected).messages, messages);
}

TEST(OscPacket, AMalformedElementOfASoundBundleIsDroppedAlone)
{
    const Bytes good = encodeOscMessage({"/good", {std::int32_t(1)}});
    const Bytes unknownTag = text("/a\0\0,x\0\0") + be32(1);
    const Bytes notAMessage = text("abcd");
    const Bytes shortInnerBundle = text("#bundle\0") + be32(0); // its size field is sound: 12 bytes
    const Bytes brokenInnerBundle = bundleHeader() + be32(400) + text("abcd");
    // An element of size zero counts as a malformed message too. The good elements on both sides
    // show that reading resumes at the right place after the bad one.
    for (const Bytes& bad : {unknownTag, notAMessage, Bytes{}}) {
        const OscPacket p = parseOscPacket(bundleHeader() + element(good) + element(bad) + element(good));
        EXPECT_EQ(p.messages.size(), 2u);
        EXPECT_EQ(p.dropped, 1);
        EXPECT_NE(p.problem, "");
    }
    // A nested bundle too short for its header has broken framing, as does one whose element
    // runs past its end: the whole packet goes.
    for (const Bytes& broken : {shortInnerBundle, brokenInnerBundle}) {
        // The first good element is sound and lies before the broken one, yet it must not come
        // out. The dropped count is 1 for the packet, not one for each message lost with it.
        const OscPacket p = parseOscPacket(bundleHeader() + element(good) + element(broken) + element(good));
        EXPECT_TRUE(p.messages.empty());
        EXPECT_EQ(p.dropped, 1);
        EXPECT_NE(p.problem, "");
    }
}

TEST(OscPacket, ABundleWithBrokenFramingDropsTheWholePacket)
{
    const Bytes good = encodeOscMessage({"/good", {std::int32_t(1)}});
    // The good message is 16 bytes, so the size past the end claims 20. The size of 5 has 8 bytes
    // behind it and fails only for not being a multiple of four, while 0xfffffffc, or -4, is such
    // a multiple and has to be caught by its sign.
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"header cut short", text("#bundle\0") + be32(0)},
        {"size past the end", bundleHeader() + element(good) + be32(std::uint32_t(good.size() + 4)) + good},
        {"size not a multiple of four", bundleHeader() + element(good) + be32(5) + text("/a\0\0\0\0\0\0")},
        {"size negative", bundleHeader() + element(good) + be32(0xfffffffc) + good},
        {"size field cut short", bundleHeader() + element(good) + Bytes{0, 0}},
    };
    for (const auto& [name, bytes] : cases) {
        const OscPacket p = parseOscPacket(bytes);
        EXPECT_TRUE(p.messages.empty()) << name;
        EXPECT_EQ(p.dropped, 1) << name;
        EXPECT_NE(p.problem, "") << name;
    }
}

TEST(OscPacket, BundlesNestedTooDeepAreDropped)
{
    const Bytes message = encodeOscMessage({"/deep", {}});
    // A depth of 0 is the bare message, and each step wraps one more bundle around it, so the
    // outermost bundle counts towards the limit.
    const auto nested = [&](int depth) {
        Bytes b = message;
        for (int i = 0; i < depth; ++i)
            b = bundleHeader() + element(b);
        return b;
    };
    EXPECT_EQ(parseOscPacket(nested(kOscMaxBundleDepth)).messages.size(), 1u);
    // One bundle more puts the inner message past the limit. Only that branch is lost: the message
    // beside it survives, unlike with broken framing.
    const OscPacket deep = parseOscPacket(bundleHeader() + element(message) + element(nested(kOscMaxBundleDepth)));
    EXPECT_EQ(deep.messages.size(), 1u);
    EXPECT_EQ(deep.dropped, 1);
}

TEST(OscPacket, AStringHoldingAZeroByteIsWrittenUpToIt)
{
    // The length 5 is passed because a string built from the literal alone would end at the zero.
    // Writing the bytes after it would put a terminator in the middle of the argument and shift
    // what a reader takes next.
    EXPECT_EQ(encodeOscMessage({"/a", {std::string("ab\0cd", 5)}}), text("/a\0\0,s\0\0ab\0\0"));
}

} // namespace
} // namespace orvanta::sequence
