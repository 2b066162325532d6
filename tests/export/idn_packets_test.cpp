/*
 * Tests turning a frame into sample octets, cutting those into datagrams, and reading scan
 * replies. The tests that follow a whole stream pass samples to appendFrameDatagrams and hand the
 * result to an IdnReceiver, which parses the octets on its own and reports faults as test
 * failures. The state returned by one call goes into the next, since the sequence number and the
 * configuration already sent live there. Datagrams are appended, so a test that feeds after each
 * frame clears the list first.
 */
#include "export/idn_packets.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/numeric.h"
#include "idn_frames.h"
#include "idn_receiver.h"

namespace orvanta::sequence {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::expectedSamples;
using testing::IdnReceiver;
using testing::Sample;

Bytes bytesOf(std::span<const std::uint8_t> d)
{
    return Bytes(d.begin(), d.end());
}

// Keeps the order of appending, which the receiver needs: it checks that sequence numbers rise by
// one and joins fragments as they come.
void feed(IdnReceiver& receiver, const IdnDatagrams& datagrams)
{
    for (std::size_t i = 0; i < datagrams.size(); ++i)
        receiver.take(datagrams[i]);
}

TEST(IdnSamples, AreTheIldaRecordsPointForPointWithBlankedPointsBlack)
{
    for (const auto& frame : {testing::typicalFrame(), testing::heavyFrame()}) {
        SCOPED_TRACE(frame->pointCount());
        const IdnSamples samples = idnSamplesOf(*frame);
        ASSERT_EQ(samples.count(), std::size_t(frame->pointCount()));
        const std::vector<Sample> parsed = testing::parseSamples(samples.bytes.data(), samples.bytes.size());
        EXPECT_EQ(parsed, expectedSamples(*frame));
        std::size_t blanked = 0;
        for (std::size_t j = 0; j < parsed.size(); ++j) {
            // Frame arrays count points from 1 while the parsed samples count from 0, hence j + 1.
            if (frame->status[j + 1] & engine::kStatusBlanked) {
                ++blanked;
                // The expected value borrows the sample's own x and y, so only the colours are
                // tested here.
                EXPECT_EQ(parsed[j], (Sample{parsed[j].x, parsed[j].y, 0, 0, 0})) << "point " << j + 1;
            }
        }
        // Without a blanked point the check inside the loop would never run and the test would
        // pass for nothing.
        EXPECT_GT(blanked, 0u) << "the fixture has a blanked return path";
    }
    // Other tests take these sizes for granted: at 30000 points a second, 633 points last 21100 us
    // and 9369 last 312300 us.
    EXPECT_EQ(testing::typicalFrame()->pointCount(), 633);
    EXPECT_EQ(testing::heavyFrame()->pointCount(), 9369);

    // Out of the byte range the writer refuses a point, and so do the samples.
    engine::Frame bad = testing::smallFrame();
    bad.x[2] = 300.0f;
    EXPECT_THROW(idnSamplesOf(bad), engine::ConversionOverflow);
}

TEST(IdnDatagrams, ASmallFrameWithItsConfigurationByteForByte)
{
    const IdnSamples samples = idnSamplesOf(testing::smallFrame());
    IdnDatagrams out;
    // Three points at 30000 a second last 100 us, the 0x64 below. The empty state starts at
    // sequence 0 with no configuration sent, so this frame must carry one.
    IdnStreamState state = appendFrameDatagrams(out, {}, {}, {}, samples, idnFrameMicroseconds(3, 30000), 0x01020304);
    ASSERT_EQ(out.size(), 1u);
    // The 53 octets (0x35) are 8 of message header, 4 of configuration header, 16 of dictionary, 4
    // of chunk header and 3 samples of 7; the first 4 octets of the datagram are not counted.
    const Bytes frame{
        0x40, 0x00, 0x00, 0x00,             // channel message, client group 0, sequence 0
        0x00, 0x35, 0xC0, 0x02,             // 53 octets; channel message, configuration, channel 0, frame
        0x01, 0x02, 0x03, 0x04,             // timestamp
        0x04, 0x11, 0x00, 0x02,             // 4 words; data match 1, routing; service 0; graphic discrete
        0x42, 0x00, 0x40, 0x10, 0x42, 0x10, 0x40, 0x10, // X 16-bit, Y 16-bit
        0x52, 0x7E, 0x52, 0x14, 0x51, 0xCC, 0x00, 0x00, // 638, 532, 460 nm, void
        0x10, 0x00, 0x00, 0x64,             // data match 1, 100 us
        0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, // centre, green
        0x49, 0x00, 0x73, 0x00, 0x00, 0x00, 0x00, // 73, 115: blanked, black
        0x81, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, // -127, -128: the last point, blanked
    };
    EXPECT_EQ(bytesOf(out[0]), frame);

    out.clear();
    state = appendCloseDatagram(out, state, {}, 0x0A0B0C0D);
    // Sequence 1, then a 12-octet message: content 0xC000 has chunk type 0, and the configuration
    // header has no words, just the close flag 0x02.
    const Bytes close{0x44, 0x00, 0x00, 0x01, 0x00, 0x0C, 0xC0, 0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x02, 0x00, 0x00};
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(bytesOf(out[0]), close);
    // The state holds the next number to use: the frame took 0 and the close took 1.
    EXPECT_EQ(state.sequence, 2);
    EXPECT_FALSE(state.sentConfig) << "a channel opened again is configured again";
}

TEST(IdnDatagrams, FramesReassembleWithinEveryLimitInFullDatagrams)
{
    const engine::Frame small = testing::smallFrame();
    const std::shared_ptr<const engine::Frame> frames[] = {testing::typicalFrame(), testing::heavyFrame()};
    for (const std::size_t limit : {kIdnMinDatagramLimit, std::size_t(200), kIdnDefaultDatagramLimit,
                                    std::size_t(9000), kIdnMaxDatagramLimit}) {
        for (const engine::Frame* frame : {&small, frames[0].get(), frames[1].get()}) {
            SCOPED_TRACE(::testing::Message() << "limit " << limit << ", " << frame->pointCount() << " points");
            IdnChannel channel;
            channel.channelId = 37;
            channel.clientGroup = 5;
            channel.datagramLimit = limit;
            // At the default interval of 200000 us the heavy frame, 312300 us long, would bring
            // the configuration again on the second pass.
            channel.configIntervalMicros = 1000000; // the second frame goes without the configuration
            IdnReceiver receiver(limit, 37, 5);
            IdnDatagrams out;
            IdnStreamState state;
            state.sequence = 65534; // the counter wraps within the frame
            const std::uint32_t duration = idnFrameMicroseconds(std::size_t(frame->pointCount()), 30000);
            // Each of the three durations takes the second timestamp past 32 bits; with 21100 us
            // it becomes 21084.
            for (const std::uint32_t timestamp : {0xfffffff0u, 0xfffffff0u + duration}) {
                out.clear();
                state = appendFrameDatagrams(out, state, channel, {}, idnSamplesOf(*frame), duration, timestamp);
                feed(receiver, out);
                // Only the last datagram of a frame may leave room for another sample.
                for (std::size_t i = 0; i + 1 < out.size(); ++i)
                    EXPECT_GT(out[i].size() + kIdnSampleSize, limit) << "datagram " << i;
            }
            ASSERT_EQ(receiver.frames.size(), 2u);
            EXPECT_FALSE(receiver.inFragment());
            for (const testing::ReceivedFrame& got : receiver.frames) {
                EXPECT_EQ(got.samples, expectedSamples(*frame));
                EXPECT_EQ(got.duration, duration);
            }
            EXPECT_EQ(receiver.frames[1].timestamp, receiver.frames[0].timestamp + duration);
            EXPECT_TRUE(receiver.frames[0].withConfig);
            EXPECT_FALSE(receiver.frames[1].withConfig);
        }
    }
}

TEST(IdnStream, ConfigurationFirstThenAfterTheIntervalAndWhenItChanges)
{
    const IdnSamples samples = idnSamplesOf(*testing::typicalFrame());
    const std::uint32_t duration = idnFrameMicroseconds(samples.count(), 30000); // 21100 us
    IdnReceiver receiver;
    IdnDatagrams out;
    IdnStreamState state;
    IdnServiceConfig config;
    struct Step {
        std::uint32_t timestamp;
        std::uint8_t serviceId;
        bool withConfig;
    };
    // Stream time wraps around 32 bits: 0xffff0000 + 200000 us is 0x00020d40.
    const Step steps[] = {
        {0xffff0000u, 0, true},  {0xffff0000u + duration, 0, false}, {0x00020d3fu, 0, false},
        {0x00020d40u, 0, true},  {0x00020d40u + duration, 5, true},  {0x00020d40u + 2 * duration, 5, false},
        {0x00030000u, 0, true},
    };
    // 0x00020d3f is one microsecond short of the interval and gets no configuration; 0x00020d40
    // reaches it exactly. The last step comes only 41044 us after the configuration for service 5,
    // so the service change alone brings it.
    for (const Step& step : steps) {
        out.clear();
        config.serviceId = step.serviceId;
        state = appendFrameDatagrams(out, state, {}, config, samples, duration, step.timestamp);
        feed(receiver, out);
        ASSERT_FALSE(receiver.frames.empty());
        EXPECT_EQ(receiver.frames.back().withConfig, step.withConfig) << std::hex << step.timestamp;
        EXPECT_EQ(receiver.serviceId, step.serviceId);
    }
    // Each change gives the chunks a new data match; sent again unchanged, the configuration keeps it.
    EXPECT_EQ(receiver.dataMatches, (std::vector<std::uint8_t>{1, 2, 3}));
    // The configurations are those of the first, fourth, fifth and seventh steps; the fourth is a
    // repeat and adds no data match.
    EXPECT_EQ(receiver.configs, 4u);
}

TEST(IdnStream, TheBlankFrameAndTheCloseEndAStream)
{
    IdnReceiver receiver;
    IdnDatagrams out;
    // Frame, blank frame and close collect in one list, with the state passed along so that their
    // sequence numbers run on.
    IdnStreamState state = appendFrameDatagrams(out, {}, {}, {}, idnSamplesOf(*testing::typicalFrame()), 21100, 0);
    const IdnSamples blank = idnBlankSamples();
    state = appendFrameDatagrams(out, state, {}, {}, blank, idnFrameMicroseconds(blank.count(), 30000), 21100);
    appendCloseDatagram(out, state, {}, 21100);
    feed(receiver, out);
    ASSERT_EQ(receiver.frames.size(), 2u);
    EXPECT_TRUE(receiver.closed);
    const std::vector<Sample>& last = receiver.frames.back().samples;
    // A default Sample is black at the centre; two of them at 30000 a second last 66.7 us, which
    // rounds to 67.
    EXPECT_EQ(last, (std::vector<Sample>(2, Sample{})));
    EXPECT_EQ(receiver.frames.back().duration, 67u);
}

TEST(IdnStream, RefusesWhatItCannotSend)
{
    const IdnSamples samples = idnSamplesOf(testing::smallFrame());
    IdnDatagrams out;
    const auto sendWith = [&](IdnChannel channel) { appendFrameDatagrams(out, {}, channel, {}, samples, 100, 0); };
    // Each entry has a single field just past its range: the channel number has 6 bits (0 to 63),
    // the client group 4 (0 to 15).
    for (const IdnChannel& bad : {IdnChannel{64, 0, 1454, 200000}, IdnChannel{0, 16, 1454, 200000},
                                  IdnChannel{0, 0, kIdnMinDatagramLimit - 1, 200000},
                                  IdnChannel{0, 0, kIdnMaxDatagramLimit + 1, 200000}}) {
        EXPECT_THROW(sendWith(bad), std::invalid_argument) << int(bad.channelId) << ' ' << int(bad.clientGroup) << ' '
                                                           << bad.datagramLimit;
    }
    EXPECT_NO_THROW(sendWith(IdnChannel{63, 15, kIdnMinDatagramLimit, 0}));
    EXPECT_THROW(appendFrameDatagrams(out, {}, {}, {}, IdnSamples{}, 100, 0), std::invalid_argument);
    EXPECT_THROW(appendFrameDatagrams(out, {}, {}, {}, samples, kIdnMaxDuration + 1, 0), std::out_of_range);

    struct Case {
        std::size_t points;
        std::int32_t rate;
        std::uint32_t micros;
    };
    // The result is rounded to the nearest microsecond: one point at 30000 is 33.3, giving 33, and
    // two are 66.7, giving 67.
    for (const Case& c : {Case{633, 30000, 21100}, Case{9369, 30000, 312300}, Case{1, 30000, 33}, Case{2, 30000, 67},
                          Case{10000, 1000, 10000000}})
        EXPECT_EQ(idnFrameMicroseconds(c.points, c.rate), c.micros) << c.points << " at " << c.rate;
    // Twenty seconds is 20000000 us, above the 16777215 that three octets can hold, while the
    // 10000000 above still fits.
    EXPECT_THROW(idnFrameMicroseconds(10000, 500), std::out_of_range) << "20 s does not fit 24 bits of microseconds";
}

// Builds a reply of 44 octets plus extra: a 4-octet header, then 40 octets that end in a
// zero-padded name of 20. structSize and idLength are written as given, even when they disagree
// with the data, so that cases can state wrong lengths.
Bytes scanResponse(std::uint8_t structSize, std::uint8_t idLength, const std::string& name, std::size_t extra = 0)
{
    Bytes d{0x11, 0x00, 0x12, 0x34, structSize, 0x10, 0x01, 0x00, idLength, 0x04, 0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
    d.resize(4 + 4 + 16, 0xee); // octets of the unit ID past its length are not part of it
    for (std::size_t i = 0; i < 20; ++i)
        d.push_back(i < name.size() ? std::uint8_t(name[i]) : 0);
    d.resize(d.size() + extra, 0);
    return d;
}

TEST(IdnScan, TheRequestAndTheRepliesItReads)
{
    EXPECT_EQ((Bytes{0x10, 0x00, 0x01, 0x02}), bytesOf(idnScanRequest(0x0102)));
    EXPECT_EQ((Bytes{0x10, 0x03, 0xff, 0xff}), bytesOf(idnScanRequest(0xffff, 3)));

    const std::optional<IdnScanReply> reply = parseIdnScanResponse(scanResponse(40, 7, "Stage left"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sequence, 0x1234);
    EXPECT_EQ(reply->protocolVersion, 0x10);
    EXPECT_EQ(reply->status, 0x01);
    EXPECT_EQ(reply->unitId, (Bytes{0x04, 0xde, 0xad, 0xbe, 0xef, 0x00, 0x01}));
    EXPECT_EQ(reply->name, "Stage left");
    EXPECT_EQ(idnUnitIdText(reply->unitId), "04-deadbeef0001");

    struct Case {
        Bytes datagram;
        std::optional<std::string> name;
    };
    Bytes cut = scanResponse(40, 7, "Cut");
    // Now 43 octets, one fewer than the 4 + 40 its size octet promises.
    cut.pop_back();
    const Case cases[] = {
        {scanResponse(40, 7, "Twenty characters!!!"), "Twenty characters!!!"}, // no terminator
        {scanResponse(44, 7, "Longer reply", 4), "Longer reply"},                 // a later version's
        {scanResponse(40, 200, "Bad length"), "Bad length"},                     // held to 15 octets
        {scanResponse(39, 7, "Too short struct"), std::nullopt},
        {cut, std::nullopt},
        {Bytes{0x10, 0x00, 0x00, 0x00}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<IdnScanReply> r = parseIdnScanResponse(c.datagram);
        // Stops on a mismatch, so c.name surely has a value wherever r does below.
        ASSERT_EQ(r.has_value(), c.name.has_value()) << c.datagram.size();
        if (r) {
            EXPECT_EQ(r->name, *c.name);
            // The entry with length 200 is the one that tests this, as the ID field has just 15
            // octets after its length.
            EXPECT_LE(r->unitId.size(), 15u);
        }
    }
    Bytes wrongCommand = scanResponse(40, 7, "Echo");
    wrongCommand[0] = 0x10;
    EXPECT_FALSE(parseIdnScanResponse(wrongCommand));
}

} // namespace
} // namespace orvanta::sequence
