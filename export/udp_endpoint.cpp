/*
 * Reads endpoint text by splitting it at the last colon: what follows must be a port, what comes
 * before a host name, an IPv4 address or a bracketed IPv6 address. Both public readers go through
 * parse() and differ in one point, whether a bare port will do. The answer holds either the
 * endpoint or a problem sentence that starts with the text in quotes. Hosts are judged by their
 * form, with no lookup.
 */
#include "export/udp_endpoint.h"

#include <arpa/inet.h>

namespace orvanta::sequence {

namespace {

UdpEndpointRead failure(std::string_view text, std::string why)
{
    return {std::nullopt, "\"" + std::string(text) + "\" " + why};
}

std::optional<std::uint16_t> portOf(std::string_view digits)
{
    // Five digits at most keep the sum below 100000, far from overflow, and leave 65536 to the
    // range check. Leading zeros count as digits: 00080 is port 80, 000080 is refused.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return std::uint16_t(value);
}

// A host name as DNS writes them: labels of letters, digits and hyphens, joined by dots. IPv4
// addresses are of this form too.
bool isHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    std::size_t label = 0;
    for (std::size_t i = 0; i <= host.size(); ++i) {
        // A dot imagined past the end closes the last label with the same checks, so "a." is
        // refused for its empty label.
        const char c = i < host.size() ? host[i] : '.';
        if (c == '.') {
            // The empty label is tested first, which keeps host[i - 1] from being read at i = 0.
            if (label == 0 || host[i - 1] == '-' || host[i - label] == '-' || label > 63)
                return false;
            label = 0;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
            ++label;
        } else {
            return false;
        }
    }
    return true;
}

bool isIpv6(const std::string& host)
{
    in6_addr address{};
    return ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

UdpEndpointRead parse(std::string_view text, bool hostRequired)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        if (hostRequired)
            return failure(text, "names no host: write HOST:PORT, such as 127.0.0.1:9001");
        const auto port = portOf(text);
        if (!port)
            return failure(text, "is not a port 1..65535");
        return {UdpEndpoint{kDefaultListenHost, *port}, {}};
    }
    const auto port = portOf(text.substr(colon + 1));
    if (!port)
        return failure(text, "does not end in a port 1..65535");
    std::string_view host = text.substr(0, colon);
    if (host.starts_with('[')) {
        if (host.size() < 3 || !host.ends_with(']'))
            return failure(text, "has an IPv6 address without its closing bracket");
        const std::string address(host.substr(1, host.size() - 2));
        if (!isIpv6(address))
            return failure(text, "does not hold an IPv6 address in its brackets");
        return {UdpEndpoint{address, *port}, {}};
    }
    if (host.find(':') != std::string_view::npos)
        return failure(text, "has an IPv6 address outside brackets: write [ADDRESS]:PORT");
    if (!isHostName(host))
        return failure(text, "does not name a host before its port");
    return {UdpEndpoint{std::string(host), *port}, {}};
}

} // namespace

UdpEndpointRead parseListenEndpoint(std::string_view text)
{
    return parse(text, false);
}

UdpEndpointRead parseSendEndpoint(std::string_view text)
{
    return parse(text, true);
}

} // namespace orvanta::sequence
