/*
 * Converts between typed laser addresses and LaserTarget values. Parsing trims the text, lets a
 * prefix settle the kind and thereby the default port, then splits off the host and an optional
 * port that replaces the default. Formatting goes the other way and leaves out what parsing would
 * fill in by itself. Nothing here resolves or contacts the host.
 */
#include "export/laser_address.h"

#include <algorithm>

#include "export/ether_dream_protocol.h"
#include "export/idn_packets.h"

namespace orvanta::sequence {

namespace {

constexpr std::string_view kEtherDreamPrefix = "etherdream:";
constexpr std::string_view kIdnPrefix = "idn:";

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint16_t> portOf(std::string_view text)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Five digits cap the value at 99999, so the sum below cannot overflow. "00080" reads as 80,
    // but a sixth digit is refused even if it is a leading zero.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), digit))
        return std::nullopt;
    unsigned value = 0;
    for (char c : text)
        value = value * 10 + unsigned(c - '0');
    if (value < 1 || value > 65535)
        return std::nullopt;
    return std::uint16_t(value);
}

} // namespace

std::uint16_t defaultLaserPort(LaserKind kind)
{
    return kind == LaserKind::EtherDream ? kEtherDreamPort : kIdnPort;
}

std::optional<LaserTarget> parseLaserTarget(std::string_view text)
{
    std::string_view typed = trimmed(text);
    LaserTarget target;
    if (typed.starts_with(kEtherDreamPrefix)) {
        target.kind = LaserKind::EtherDream;
        typed.remove_prefix(kEtherDreamPrefix.size());
    } else if (typed.starts_with(kIdnPrefix)) {
        typed.remove_prefix(kIdnPrefix.size());
    }
    // Needs the kind settled above; an explicit port overwrites it at the end.
    target.port = defaultLaserPort(target.kind);

    std::string_view host = typed;
    std::optional<std::string_view> port;
    if (typed.starts_with('[')) {
        const std::size_t close = typed.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view rest = typed.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return std::nullopt;
        // For "[::1]:7000", close is 4, the host "::1" and rest ":7000".
        host = typed.substr(1, close - 1);
        if (!rest.empty())
            port = rest.substr(1);
    } else if (std::count(typed.begin(), typed.end(), ':') == 1) {
        // Only a lone colon separates a port. With two or more, as in "::1", the whole text stays
        // the host.
        const std::size_t colon = typed.find(':');
        host = typed.substr(0, colon);
        port = typed.substr(colon + 1);
    }
    if (host.empty() || host.find_first_of(" \t") != std::string_view::npos)
        return std::nullopt;
    target.host = std::string(host);
    // "host:" holds an empty port, not an absent one, so it is refused instead of getting the
    // default.
    if (port) {
        const std::optional<std::uint16_t> value = portOf(*port);
        if (!value)
            return std::nullopt;
        target.port = *value;
    }
    return target;
}

std::string laserTargetText(const LaserTarget& target)
{
    std::string text;
    const bool withPort = target.port != defaultLaserPort(target.kind);
    const bool hostReadsAsPrefix = target.host == "etherdream" || target.host == "idn";
    if (target.kind == LaserKind::EtherDream)
        text = kEtherDreamPrefix;
    else if (hostReadsAsPrefix && withPort)
        text = kIdnPrefix; // "etherdream:7000" would name an Ether Dream
    // Without brackets, "::1" and port 7000 would give "::1:7000", which parses as a host alone.
    const bool bracketed = withPort && target.host.find(':') != std::string::npos;
    text += bracketed ? "[" + target.host + "]" : target.host;
    if (withPort)
        text += ":" + std::to_string(target.port);
    return text;
}

} // namespace orvanta::sequence
