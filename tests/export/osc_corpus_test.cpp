// Random and mutated datagrams through the OSC parser and the address space: nothing reads past a
// datagram (each lies in a buffer of its own size, for the address sanitizer), and what is taken
// is sound. A fixed seed keeps every run the same.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/export/osc_datagram_check.h"

namespace orvanta::sequence::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sound datagrams to mutate: a message of every address, every type tag, and bundles.
std::vector<Bytes> seeds()
{
    const std::vector<OscMessage> messages{
        {"/orvanta/preset", {std::string("Vertical Wave")}},
        {"/orvanta/algorithm", {std::string("integer")}},
        {"/orvanta/color", {std::string("mixed")}},
        {"/orvanta/showPoints", {std::int32_t(1)}},
        {"/orvanta/factor1", {1.52f}},
        {"/orvanta/factor2", {-4.0f}},
        {"/orvanta/pointStep", {std::int32_t(15)}},
        {"/orvanta/frames", {std::int32_t(3200)}},
        {"/orvanta/factor1/normalized", {0.5f}},
        {"/orvanta/factor2/normalized", {0.25}},
        {"/orvanta/pointStep/normalized", {1.0f}},
        {"/orvanta/amplitude", {std::int32_t(100), std::int32_t(40)}},
        {"/orvanta/complexity", {250.0f, 101.0f}},
        {"/orvanta/play", {true}},
        {"/orvanta/frame", {std::int64_t(7)}},
        {"/orvanta/undo", {}},
        {"/orvanta/redo", {1.0f}},
        {"/orvanta/blackout", {OscImpulse{}}},
        {"/orvanta/refresh", {}},
        {"/x", {OscBlob{{1, 2, 3, 4, 5}}, OscNil{}, false, std::string(""), 2.5}},
    };
    std::vector<Bytes> list;
    for (const OscMessage& m : messages)
        list.push_back(encodeOscMessage(m));
    list.push_back(encodeOscBundle(messages));
    Bytes nested = encodeOscBundle(std::vector<OscMessage>(messages.begin(), messages.begin() + 3));
    for (int depth = 0; depth < 3; ++depth) {
        Bytes outer = encodeOscBundle({});
        const std::uint32_t size = std::uint32_t(nested.size());
        outer.insert(outer.end(), {std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8),
                                   std::uint8_t(size)});
        outer.insert(outer.end(), nested.begin(), nested.end());
        nested = std::move(outer);
    }
    list.push_back(nested);
    return list;
}

Bytes mutate(Bytes b, std::mt19937& random)
{
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    const int edits = int(1 + pick(3));
    for (int e = 0; e < edits; ++e) {
        switch (pick(6)) {
        case 0: // flip one bit
            if (!b.empty())
                b[pick(b.size() - 1)] ^= std::uint8_t(1u << pick(7));
            break;
        case 1: // set a byte to a value parsers trip on
            if (!b.empty())
                b[pick(b.size() - 1)] = std::array<std::uint8_t, 6>{0, 0xff, ',', '/', '#', 0x7f}[pick(5)];
            break;
        case 2: // cut short
            b.resize(pick(b.size()));
            break;
        case 3: // a random 32-bit word at a word boundary: a size, a count, a tag
            if (b.size() >= 4) {
                const std::size_t at = pick(b.size() / 4 - 1) * 4;
                const std::uint32_t word = std::uint32_t(random());
                for (int i = 0; i < 4; ++i)
                    b[at + std::size_t(i)] = std::uint8_t(word >> (24 - 8 * i));
            }
            break;
        case 4: // insert random bytes
            for (std::size_t i = 0, n = 1 + pick(7), at = pick(b.size()); i < n; ++i)
                b.insert(b.begin() + std::ptrdiff_t(at), std::uint8_t(random()));
            break;
        case 5: // repeat a stretch
            if (!b.empty()) {
                const std::size_t from = pick(b.size() - 1);
                const std::size_t length = std::min(pick(32), b.size() - from);
                const Bytes stretch(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + length));
                b.insert(b.begin() + std::ptrdiff_t(pick(b.size())), stretch.begin(), stretch.end());
            }
            break;
        default: // random bytes from scratch
            b.resize(pick(64));
            std::generate(b.begin(), b.end(), [&] { return std::uint8_t(random()); });
            break;
        }
    }
    return b;
}

// The datagram in a heap block of exactly its size.
std::string checkExact(const Bytes& datagram)
{
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[std::max<std::size_t>(datagram.size(), 1)]);
    std::copy(datagram.begin(), datagram.end(), exact.get());
    return checkDatagram({exact.get(), datagram.size()});
}

TEST(OscCorpus, SeedsAreSound)
{
    for (const Bytes& seed : seeds()) {
        const OscPacket p = parseOscPacket(seed);
        EXPECT_EQ(p.dropped, 0) << p.problem;
        EXPECT_FALSE(p.messages.empty());
        EXPECT_EQ(checkExact(seed), "");
    }
}

TEST(OscCorpus, MutatedDatagramsAreDroppedOrTakenSoundly)
{
    std::mt19937 random(20270103);
    const std::vector<Bytes> corpus = seeds();
    int taken = 0;
    int dropped = 0;
    for (int round = 0; round < 200000; ++round) {
        const Bytes datagram = mutate(corpus[std::size_t(round) % corpus.size()], random);
        const std::string failure = checkExact(datagram);
        ASSERT_EQ(failure, "") << "round " << round;
        const OscPacket p = parseOscPacket(datagram);
        taken += int(p.messages.size());
        dropped += p.dropped;
    }
    // The mutations reach both sides of the parser.
    EXPECT_GT(taken, 10000);
    EXPECT_GT(dropped, 10000);
}

} // namespace
} // namespace orvanta::sequence::testing
