/*
 * Decodes datagrams into samples and frames that a test can compare with what was sent. take()
 * walks through one datagram: header, channel message, optional configuration, then samples. What
 * must outlast the call is the last sequence number, the data match and the frame still being
 * joined, so datagrams have to come in sending order, with one receiver to a stream. Finished
 * frames gather in frames, and expectedSamples gives the values to hold them against.
 */
#pragma once

// A laser server's side of an IDN stream, written from the published layout on its own: it reads
// every datagram field by field, checks it, and puts the frames back together from their
// fragments. The numbers are spelled out here rather than taken from idn_packets.h, so that a
// wrong constant there shows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/frame.h"
#include "export/ilda_writer.h"

namespace orvanta::sequence::testing {

struct Sample {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t red = 0, green = 0, blue = 0;

    bool operator==(const Sample&) const = default;
};

// Lets gtest print a sample on a mismatch; the int casts keep the colour octets from printing as
// characters.
inline std::ostream& operator<<(std::ostream& os, const Sample& s)
{
    return os << '(' << s.x << ", " << s.y << " | " << int(s.red) << ' ' << int(s.green) << ' ' << int(s.blue) << ')';
}

// The samples a frame should arrive as: X and Y from its format-0 records, the colours from its
// format-5 records, as the ILDA writer writes them.
inline std::vector<Sample> expectedSamples(const engine::Frame& frame)
{
    std::vector<std::uint8_t> indexed, trueColor;
    appendFrameRecords(indexed, frame);
    appendTrueColorFrameRecords(trueColor, frame);
    std::vector<Sample> samples;
    // Records have 8 octets. The bound comes from the format-0 list alone, so both writers must
    // give the same number of records. Format 5 stores blue, green, red in octets 5 to 7, hence
    // the reversed order.
    for (std::size_t r = 0; r + 8 <= indexed.size(); r += 8)
        samples.push_back({std::int16_t((indexed[r] << 8) | indexed[r + 1]),
                           std::int16_t((indexed[r + 2] << 8) | indexed[r + 3]), trueColor[r + 7], trueColor[r + 6],
                           trueColor[r + 5]});
    return samples;
}

inline std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
inline std::uint32_t be24(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2]; }
inline std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t(be16(p)) << 16) | be16(p + 2); }

inline std::vector<Sample> parseSamples(const std::uint8_t* p, std::size_t size)
{
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; an
    // incomplete sample at the end is reported and then left out by the loop.
    EXPECT_EQ(size % 7, 0u) << "a fragment ends inside a sample";
    std::vector<Sample> samples;
    for (std::size_t i = 0; i + 7 <= size; i += 7)
        samples.push_back({std::int16_t(be16(p + i)), std::int16_t(be16(p + i + 2)), p[i + 4], p[i + 5], p[i + 6]});
    return samples;
}

// One frame as it was put together.
struct ReceivedFrame {
    std::vector<Sample> samples;
    std::uint32_t duration = 0;
    std::uint32_t timestamp = 0;
    std::size_t datagrams = 0;
    bool withConfig = false;
};

class IdnReceiver {
public:
    explicit IdnReceiver(std::size_t datagramLimit = 1454, std::uint8_t channelId = 0, std::uint8_t clientGroup = 0)
        : m_limit(datagramLimit), m_channelId(channelId), m_clientGroup(clientGroup)
    {
    }

    // Reads one datagram; every fault in it is a test failure.
    void take(std::span<const std::uint8_t> d)
    {
        SCOPED_TRACE(::testing::Message() << "datagram " << m_count);
        ++m_count;
        // A failed ASSERT leaves only take(); the test itself goes on with the next datagram.
        ASSERT_GE(d.size(), 4u);
        EXPECT_LE(d.size(), m_limit) << "datagram above the limit";
        EXPECT_FALSE(closed) << "a datagram after the close";
        const std::uint8_t command = d[0];
        ASSERT_TRUE(command == 0x40 || command == 0x44) << "command " << int(command);
        EXPECT_EQ(d[1], m_clientGroup) << "flags: the client group";
        const std::uint16_t sequence = be16(&d[2]);
        // Empty before the first datagram, so a stream may start at any number. The cast lets
        // 65535 be followed by 0.
        if (m_sequence) {
            EXPECT_EQ(sequence, std::uint16_t(*m_sequence + 1)) << "the sequence counts every datagram";
        }
        m_sequence = sequence;

        ASSERT_GE(d.size(), 12u);
        const std::uint8_t* m = d.data() + 4;
        EXPECT_EQ(be16(m), d.size() - 4) << "total size of the channel message";
        // In 0xC002 the top two bits are set, the channel is 0 and the chunk type 0x02; channel 37
        // would make it 0xE502.
        const std::uint16_t content = be16(m + 2);
        ASSERT_TRUE(content & 0x8000) << "channel message bit";
        const bool cclf = content & 0x4000;
        EXPECT_EQ((content >> 8) & 0x3f, m_channelId);
        const std::uint8_t chunk = std::uint8_t(content & 0xff);
        const std::uint32_t timestamp = be32(m + 4);
        const std::uint8_t* p = m + 8;
        const std::uint8_t* end = d.data() + d.size();

        bool withConfig = false;
        // The same bit means two things: on chunk type 0xC0 it marks the last fragment, on the
        // others that a configuration header follows.
        if (cclf && chunk != 0xC0) {
            ASSERT_GE(end - p, 4);
            const std::uint8_t words = p[0], flags = p[1], service = p[2], mode = p[3];
            p += 4;
            if (flags & 0x02) { // close
                EXPECT_EQ(command, 0x44) << "the close ends the session too";
                EXPECT_EQ(words, 0);
                EXPECT_EQ(chunk, 0x00);
                EXPECT_EQ(p, end);
                EXPECT_FALSE(m_first) << "closed in the middle of a frame";
                closed = true;
                return;
            }
            withConfig = true;
            ++configs;
            EXPECT_EQ(words, 4);
            // 0xcf masks out bits 4 and 5, the data match: 0x11 leaves 0x01 here and gives a match
            // of 1 below.
            EXPECT_EQ(flags & 0xcf, 0x01) << "routing, nothing else but the data match";
            EXPECT_EQ(mode, 0x02) << "graphic, discrete";
            serviceId = service;
            const std::uint8_t match = (flags >> 4) & 3;
            // Zero is kept for no configuration so far, which the check before the samples relies
            // on.
            EXPECT_NE(match, 0);
            if (match != m_dataMatch)
                dataMatches.push_back(match);
            m_dataMatch = match;
            ASSERT_GE(end - p, 16);
            const std::uint16_t dictionary[8] = {0x4200, 0x4010, 0x4210, 0x4010, 0x527E, 0x5214, 0x51CC, 0x0000};
            for (std::uint16_t tag : dictionary) {
                EXPECT_EQ(be16(p), tag);
                p += 2;
            }
        }
        // The close has returned by now, so 0x44 on a datagram with samples is a fault.
        EXPECT_EQ(command, 0x40);

        switch (chunk) {
        case 0x02:
        case 0x03: {
            EXPECT_FALSE(m_first) << "a new frame before the last one's last fragment";
            ASSERT_TRUE(m_dataMatch) << "samples before any configuration";
            ASSERT_GE(end - p, 4);
            // A frame without a configuration has to carry the match of the last one received.
            EXPECT_EQ((p[0] >> 4) & 3, m_dataMatch) << "configuration match";
            EXPECT_EQ(p[0] & 0xcf, 0) << "once flag and reserved bits";
            ReceivedFrame frame;
            frame.duration = be24(p + 1);
            frame.timestamp = timestamp;
            frame.withConfig = withConfig;
            frame.datagrams = 1;
            frame.samples = parseSamples(p + 4, std::size_t(end - p - 4));
            if (chunk == 0x02) {
                frames.push_back(std::move(frame));
            } else {
                m_first = std::move(frame);
                m_fragments = 0;
            }
            break;
        }
        case 0xC0: {
            ASSERT_TRUE(m_first) << "a sequel fragment without a first";
            ++m_fragments;
            // Here the timestamp field counts fragments: a frame at 5000 continues with 5001, 5002
            // and so on.
            EXPECT_EQ(timestamp, m_first->timestamp + m_fragments) << "sequel fragment's number";
            const std::vector<Sample> more = parseSamples(p, std::size_t(end - p));
            m_first->samples.insert(m_first->samples.end(), more.begin(), more.end());
            ++m_first->datagrams;
            if (cclf) {
                frames.push_back(std::move(*m_first));
                // Moving the frame out leaves the optional engaged, so without the reset the next
                // frame would seem to start inside this one.
                m_first.reset();
            }
            break;
        }
        default:
            ADD_FAILURE() << "chunk type " << int(chunk);
        }
    }

    // True while a fragmented frame waits for its last fragment.
    bool inFragment() const { return m_first.has_value(); }

    // Complete frames only; a fragmented one is added at its last fragment.
    std::vector<ReceivedFrame> frames;
    std::vector<std::uint8_t> dataMatches; // each data match value the configuration changed to
    // Counts repeats too, but not the header of a close.
    std::size_t configs = 0;
    std::uint8_t serviceId = 0;
    bool closed = false;

private:
    std::size_t m_limit;
    std::uint8_t m_channelId;
    std::uint8_t m_clientGroup;
    std::size_t m_count = 0;
    std::optional<std::uint16_t> m_sequence;
    std::uint8_t m_dataMatch = 0;
    std::optional<ReceivedFrame> m_first;
    std::uint32_t m_fragments = 0;
};

} // namespace orvanta::sequence::testing
