#pragma once

// UDP endpoints as the command line and the remote-control settings write them: "PORT",
// "HOST:PORT" or "[IPV6]:PORT". A host is an IPv4 address, a bracketed IPv6 address or a host
// name; it is not looked up here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::sequence {

// The host a server listens on when none is named: this computer only.
inline constexpr char kDefaultListenHost[] = "127.0.0.1";

// A host (without brackets) and a port 1..65535.
struct UdpEndpoint {
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const UdpEndpoint&) const = default;
};

// The outcome of reading an endpoint: the endpoint, or one sentence on what is wrong.
struct UdpEndpointRead {
    std::optional<UdpEndpoint> endpoint;
    std::string problem; // empty when read
};

// Reads "[HOST:]PORT", where to listen; the host is kDefaultListenHost when left out.
UdpEndpointRead parseListenEndpoint(std::string_view text);

// Reads "HOST:PORT", where to send; the host must be named.
UdpEndpointRead parseSendEndpoint(std::string_view text);

} // namespace orvanta::sequence
