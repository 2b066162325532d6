/*
 * Runs tables of texts through the listen and send endpoint readers and checks both outcomes: an
 * endpoint with an empty problem, or no endpoint and a problem that quotes the text. The two
 * readers must agree, except that a bare port is enough only for listening.
 */
#include "export/udp_endpoint.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvanta::sequence {
namespace {

TEST(UdpEndpoint, ListenAndSendEndpointsAreRead)
{
    const std::vector<std::tuple<std::string, UdpEndpoint>> listen{
        {"9000", {"127.0.0.1", 9000}},
        {"1", {"127.0.0.1", 1}},
        {"65535", {"127.0.0.1", 65535}},
        {"0.0.0.0:8000", {"0.0.0.0", 8000}},
        {"192.168.1.20:7000", {"192.168.1.20", 7000}},
        {"localhost:9001", {"localhost", 9001}},
        {"tablet-2.local:9001", {"tablet-2.local", 9001}},
        {"[::1]:9000", {"::1", 9000}},
        {"[::]:9000", {"::", 9000}},
    };
    for (const auto& [text, expected] : listen) {
        const UdpEndpointRead r = parseListenEndpoint(text);
        // Must be an ASSERT, since the next check dereferences the optional.
        ASSERT_TRUE(r.endpoint) << text << ": " << r.problem;
        EXPECT_EQ(*r.endpoint, expected) << text;
        EXPECT_EQ(r.problem, "");
        // Texts without a colon are bare ports, which the send reader refuses.
        if (text.find(':') != std::string::npos) {
            EXPECT_EQ(parseSendEndpoint(text).endpoint, r.endpoint) << text;
        }
    }
}

TEST(UdpEndpoint, WrongTextsAreRefusedWithTheReason)
{
    for (const char* text : {"", "0", "65536", "99999999", "-1", "+80", " 9000", "9000 ", "90a0", ":9000",
                             "host:", "host:0", "host:70000", "a b:9000", "::1:9000", "[::1:9000", "[]:9000",
                             "[nohost]:9000", "-bad.host:9000", "bad-.host:9000", "a..b:9000", "host.:9000",
                             "127.0.0.1:9000:1"}) {
        const UdpEndpointRead r = parseListenEndpoint(text);
        EXPECT_FALSE(r.endpoint) << text;
        // Holds for the empty text too, whose problem starts with two quotes and a space.
        EXPECT_TRUE(r.problem.starts_with("\"" + std::string(text) + "\" ")) << r.problem;
        EXPECT_FALSE(parseSendEndpoint(text).endpoint) << text;
    }
    // Feedback needs a host to go to.
    const UdpEndpointRead bare = parseSendEndpoint("9001");
    EXPECT_FALSE(bare.endpoint);
    EXPECT_EQ(bare.problem, "\"9001\" names no host: write HOST:PORT, such as 127.0.0.1:9001");
}

} // namespace
} // namespace orvanta::sequence
