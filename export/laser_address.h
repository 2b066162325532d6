#pragma once

// Where live output goes, as the user writes it: "etherdream:HOST[:PORT]" names an Ether Dream
// DAC (TCP port 7765 unless given), "idn:HOST[:PORT]" an IDN server (UDP port 7255 unless given),
// and a bare "HOST[:PORT]" an IDN server too. HOST is a name, an IPv4 address, or an IPv6 address,
// in brackets when a port follows ("[::1]:7255"; a bare IPv6 address is a host).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::sequence {

enum class LaserKind { Idn, EtherDream };

struct LaserTarget {
    LaserKind kind = LaserKind::Idn;
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const LaserTarget&) const = default;
};

// The default port of a kind of laser.
std::uint16_t defaultLaserPort(LaserKind kind);

// Reads an address as typed, blanks around it ignored. Nothing for an empty host, a host with a
// blank in it, a port that is not a number in 1..65535, or an unclosed bracket.
std::optional<LaserTarget> parseLaserTarget(std::string_view text);

// The address in the form parseLaserTarget() reads back: the prefix for an Ether Dream (and for an
// IDN server whose host would read as a prefix), the host in brackets when it holds a colon and a
// port follows, and the port only when it is not the kind's default.
std::string laserTargetText(const LaserTarget& target);

} // namespace orvanta::sequence
