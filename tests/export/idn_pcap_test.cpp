// The datagrams of an IDN stream in a capture file that Wireshark's IDN dissector reads back:
// tshark must find every header field where the stream put it, and the samples it cuts out of the
// messages must be the frame's points.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "export/idn_packets.h"
#include "idn_frames.h"
#include "idn_receiver.h"

namespace orvanta::sequence {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Sample;

void put16le(Bytes& b, std::uint16_t v)
{
    b.push_back(std::uint8_t(v & 0xff));
    b.push_back(std::uint8_t(v >> 8));
}
void put32le(Bytes& b, std::uint32_t v)
{
    put16le(b, std::uint16_t(v & 0xffff));
    put16le(b, std::uint16_t(v >> 16));
}
void put16be(Bytes& b, std::uint16_t v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v & 0xff));
}

struct Endpoint {
    std::array<std::uint8_t, 4> address;
    std::uint16_t port;
};

// A capture file in the classic pcap format: its global header, then one record per datagram,
// each an Ethernet frame with an IPv4 and a UDP header.
class PcapFile {
public:
    PcapFile()
    {
        put32le(m_bytes, 0xa1b2c3d4); // magic, microsecond timestamps
        put16le(m_bytes, 2);          // version 2.4
        put16le(m_bytes, 4);
        put32le(m_bytes, 0);     // time zone
        put32le(m_bytes, 0);     // accuracy
        put32le(m_bytes, 65535); // snapshot length
        put32le(m_bytes, 1);     // link type: Ethernet
    }

    void add(std::span<const std::uint8_t> payload, const Endpoint& from, const Endpoint& to)
    {
        Bytes frame = {0x02, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0, 0x01, 0x08, 0x00}; // MACs, IPv4
        const std::size_t ipAt = frame.size();
        frame.insert(frame.end(), {0x45, 0x00});
        put16be(frame, std::uint16_t(20 + 8 + payload.size()));
        put16be(frame, std::uint16_t(m_records)); // identification
        frame.insert(frame.end(), {0x40, 0x00, 64, 17, 0, 0}); // don't fragment, TTL, UDP, checksum
        frame.insert(frame.end(), from.address.begin(), from.address.end());
        frame.insert(frame.end(), to.address.begin(), to.address.end());
        std::uint32_t sum = 0;
        for (std::size_t i = ipAt; i < ipAt + 20; i += 2)
            sum += std::uint32_t(frame[i] << 8 | frame[i + 1]);
        while (sum >> 16)
            sum = (sum & 0xffff) + (sum >> 16);
        frame[ipAt + 10] = std::uint8_t(~sum >> 8);
        frame[ipAt + 11] = std::uint8_t(~sum & 0xff);
        put16be(frame, from.port);
        put16be(frame, to.port);
        put16be(frame, std::uint16_t(8 + payload.size()));
        put16be(frame, 0); // no checksum
        frame.insert(frame.end(), payload.begin(), payload.end());

        // One millisecond apart.
        put32le(m_bytes, 1700000000u + m_records / 1000);
        put32le(m_bytes, (m_records % 1000) * 1000);
        put32le(m_bytes, std::uint32_t(frame.size()));
        put32le(m_bytes, std::uint32_t(frame.size()));
        m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
        ++m_records;
    }

    void write(const std::filesystem::path& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m_bytes.data()), std::streamsize(m_bytes.size()));
        ASSERT_TRUE(out.good()) << path;
    }

private:
    Bytes m_bytes;
    std::uint32_t m_records = 0;
};

// Runs a command and returns what it printed, with its stderr in a file of its own for the report.
std::string run(const std::string& command, const std::filesystem::path& errors, int& status)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>" + errors.string()).c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int rc = ::pclose(pipe);
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

class IdnCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
                / ("orvanta_idn_pcap_" + std::to_string(::getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    // The capture stays for a look in Wireshark when the test fails or ORVANTA_KEEP_CAPTURE is set.
    void TearDown() override
    {
        if (!HasFailure() && !std::getenv("ORVANTA_KEEP_CAPTURE"))
            std::filesystem::remove_all(m_dir);
    }

    // tshark over the capture, its own preferences left out; fails the test when it cannot run.
    std::string tshark(const std::string& arguments)
    {
        int status = 0;
        const std::filesystem::path errors = m_dir / "tshark.err";
        // HOME in the test's folder: no user's preferences or profiles change the decoding.
        const std::string out = run("HOME=" + m_dir.string() + " tshark -n -r " + (m_dir / "idn.pcap").string()
                                        + " -d udp.port==7255,idn " + arguments,
                                    errors, status);
        std::ifstream err(errors);
        const std::string why((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_EQ(status, 0) << "tshark failed (scripts/install-deps installs it): " << why;
        return out;
    }

    std::filesystem::path m_dir;
};

const Endpoint kHost{{192, 168, 7, 10}, 50123};
const Endpoint kServer{{192, 168, 7, 20}, kIdnPort};

TEST_F(IdnCapture, TsharkReadsTheHeadersAndTheSamplesOfEveryDatagram)
{
    // A stream: a fragmented frame with the configuration, the same frame again without it,
    // a small frame, the blank frame and the close; and a scan with its answer.
    const std::shared_ptr<const engine::Frame> typical = testing::typicalFrame();
    const engine::Frame small = testing::smallFrame();
    const IdnSamples blank = idnBlankSamples();
    struct Sent {
        const engine::Frame* frame; // null for the blank frame
        std::uint32_t duration;
    };
    const std::vector<Sent> sent = {{typical.get(), 21100}, {typical.get(), 21100}, {&small, 100}, {nullptr, 67}};

    PcapFile pcap;
    IdnDatagrams out;
    IdnStreamState state;
    std::uint32_t timestamp = 5000;
    std::vector<std::size_t> firstPacketOf; // 1-based packet numbers, as tshark counts them
    std::size_t packets = 0;
    for (const Sent& s : sent) {
        out.clear();
        const IdnSamples samples = s.frame ? idnSamplesOf(*s.frame) : blank;
        state = appendFrameDatagrams(out, state, {}, {}, samples, s.duration, timestamp);
        firstPacketOf.push_back(packets + 1);
        for (std::size_t i = 0; i < out.size(); ++i, ++packets)
            pcap.add(out[i], kHost, kServer);
        timestamp += s.duration;
    }
    out.clear();
    appendCloseDatagram(out, state, {}, timestamp);
    pcap.add(out[0], kHost, kServer);
    const std::size_t closePacket = ++packets;
    pcap.add(idnScanRequest(7), kHost, kServer);
    Bytes reply{0x11, 0x00, 0x00, 0x07, 40, 0x10, 0x00, 0x00, 7, 0x04, 0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
    reply.resize(4 + 4 + 16, 0);
    for (char c : std::string("Stage left"))
        reply.push_back(std::uint8_t(c));
    reply.resize(4 + 40, 0);
    pcap.add(reply, kServer, kHost);
    packets += 2;
    pcap.write(m_dir / "idn.pcap");

    const std::vector<std::string> fields = {
        "frame.number", "idn.command", "idn.sequence", "idn.total_size", "idn.cclf", "idn.channel_id",
        "idn.chunk_type", "idn.timestamp", "idn.scwc", "idn.sdm", "idn.routing", "idn.close", "idn.service_mode",
        "idn.scm", "idn.once", "idn.frame_sample_duration", "idn.gts_x", "idn.gts_y", "idn.gts_precision",
        "idn.gts_color", "idn.name", "idn.unit_id", "_ws.malformed", "_ws.col.Info",
    };
    std::string arguments = "-T fields -E separator=/t -E occurrence=a -E aggregator=,";
    for (const std::string& f : fields)
        arguments += " -e " + f;
    const std::vector<std::string> lines = split(tshark(arguments), '\n');
    ASSERT_GE(lines.size(), packets) << "one line a packet";

    std::vector<std::map<std::string, std::string>> decoded;
    for (std::size_t i = 0; i < packets; ++i) {
        const std::vector<std::string> values = split(lines[i], '\t');
        ASSERT_EQ(values.size(), fields.size()) << lines[i];
        std::map<std::string, std::string> packet;
        for (std::size_t f = 0; f < fields.size(); ++f)
            packet[fields[f]] = values[f];
        decoded.push_back(packet);
    }

    for (std::size_t i = 0; i < packets; ++i) {
        const auto& p = decoded[i];
        SCOPED_TRACE("packet " + p.at("frame.number") + ": " + p.at("_ws.col.Info"));
        EXPECT_EQ(p.at("_ws.malformed"), "");
        // The dissector says so in the summary when it finds no configuration or the match differs.
        EXPECT_EQ(p.at("_ws.col.Info").find("no valid"), std::string::npos);
        EXPECT_EQ(p.at("_ws.col.Info").find("doesn't match"), std::string::npos);
        if (i + 2 < packets) {
            EXPECT_EQ(p.at("idn.sequence"), std::to_string(i));
            EXPECT_EQ(p.at("idn.channel_id"), "0");
        }
    }

    // The first frame: a first fragment with the configuration, then sequel fragments, the last
    // one marked.
    const auto& first = decoded[0];
    EXPECT_EQ(first.at("idn.command"), "0x40");
    EXPECT_EQ(first.at("idn.chunk_type"), "0x03");
    EXPECT_EQ(first.at("idn.cclf"), "1");
    EXPECT_EQ(first.at("idn.timestamp"), "5000");
    EXPECT_EQ(first.at("idn.scwc"), "4");
    EXPECT_EQ(first.at("idn.sdm"), "1");
    EXPECT_EQ(first.at("idn.routing"), "1");
    EXPECT_EQ(first.at("idn.close"), "0");
    EXPECT_EQ(first.at("idn.service_mode"), "0x02");
    EXPECT_EQ(first.at("idn.scm"), "1");
    EXPECT_EQ(first.at("idn.once"), "0");
    EXPECT_EQ(first.at("idn.frame_sample_duration"), "21100");
    EXPECT_EQ(first.at("idn.gts_x"), "0x4200");
    EXPECT_EQ(first.at("idn.gts_y"), "0x4210");
    EXPECT_EQ(first.at("idn.gts_precision"), "0x4010,0x4010");
    EXPECT_EQ(first.at("idn.gts_color"), "638,532,460");
    for (std::size_t i = 1; i + 1 < firstPacketOf[1]; ++i) {
        const auto& p = decoded[i];
        EXPECT_EQ(p.at("idn.chunk_type"), "0xc0");
        EXPECT_EQ(p.at("idn.timestamp"), std::to_string(5000 + i));
        EXPECT_EQ(p.at("idn.cclf"), i + 2 == firstPacketOf[1] ? "1" : "0");
        if (i + 2 != firstPacketOf[1]) {
            EXPECT_EQ(p.at("idn.total_size"), "1450") << "a full datagram";
        }
    }
    // The repeat goes without the configuration; the small frame fits one message.
    EXPECT_EQ(decoded[firstPacketOf[1] - 1].at("idn.cclf"), "0");
    EXPECT_EQ(decoded[firstPacketOf[1] - 1].at("idn.scwc"), "");
    EXPECT_EQ(decoded[firstPacketOf[2] - 1].at("idn.chunk_type"), "0x02");
    EXPECT_EQ(decoded[firstPacketOf[2] - 1].at("idn.frame_sample_duration"), "100");
    EXPECT_EQ(decoded[firstPacketOf[3] - 1].at("idn.frame_sample_duration"), "67");
    // The close: channel close in a message that ends the session.
    const auto& close = decoded[closePacket - 1];
    EXPECT_EQ(close.at("idn.command"), "0x44");
    EXPECT_EQ(close.at("idn.chunk_type"), "0x00");
    EXPECT_EQ(close.at("idn.cclf"), "1");
    EXPECT_EQ(close.at("idn.close"), "1");
    EXPECT_EQ(close.at("idn.scwc"), "0");
    // The scan and its answer.
    EXPECT_EQ(decoded[packets - 2].at("idn.command"), "0x10");
    EXPECT_EQ(decoded[packets - 2].at("idn.sequence"), "7");
    EXPECT_EQ(decoded[packets - 1].at("idn.command"), "0x11");
    EXPECT_EQ(decoded[packets - 1].at("idn.name"), "Stage left");

    // The samples as the dissector cuts them out of each message, from the raw octets it shows
    // for each one, joined up frame by frame.
    const std::string pdml = tshark("-T pdml");
    std::vector<std::vector<Sample>> samplesOfPacket(packets);
    std::size_t packet = 0;
    std::istringstream in(pdml);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<packet>") != std::string::npos)
            ++packet;
        if (line.find("name=\"idn.gts_sample\"") == std::string::npos)
            continue;
        const std::size_t at = line.find("value=\"");
        ASSERT_NE(at, std::string::npos) << line;
        const std::string hex = line.substr(at + 7, line.find('"', at + 7) - at - 7);
        ASSERT_EQ(hex.size(), 2 * kIdnSampleSize) << line;
        Bytes octets;
        for (std::size_t i = 0; i < hex.size(); i += 2)
            octets.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        ASSERT_GE(packet, 1u);
        const std::vector<Sample> one = testing::parseSamples(octets.data(), octets.size());
        samplesOfPacket[packet - 1].push_back(one.at(0));
    }
    for (std::size_t f = 0; f < sent.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        std::vector<Sample> samples;
        const std::size_t end = f + 1 < sent.size() ? firstPacketOf[f + 1] : closePacket;
        for (std::size_t p = firstPacketOf[f]; p < end; ++p)
            samples.insert(samples.end(), samplesOfPacket[p - 1].begin(), samplesOfPacket[p - 1].end());
        const std::vector<Sample> expected =
            sent[f].frame ? testing::expectedSamples(*sent[f].frame) : std::vector<Sample>(2, Sample{});
        EXPECT_EQ(samples, expected);
    }
}

} // namespace
} // namespace orvanta::sequence
