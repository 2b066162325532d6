/*
 * Checks the text form of a laser's address in both directions: parseLaserTarget() turns text into
 * kind, host and port or into nothing, and laserTargetText() writes the short form that parses
 * back to the same target.
 */
#include "export/laser_address.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orvanta::sequence {
namespace {

TEST(LaserAddress, ReadsBothKindsWithTheirDefaultPorts)
{
    using K = LaserKind;
    // Without a kind prefix the target is IDN, and a missing port becomes 7255 for IDN or 7765 for
    // Ether Dream. The word etherdream counts as a prefix only with a colon behind it; alone it is
    // a host name. Several colons without brackets are an IPv6 address with no port, so a port
    // needs the brackets. Ports run from 1 to 65535, in digits without a sign.
    const struct {
        const char* text;
        std::optional<LaserTarget> target;
    } cases[] = {
        {"192.168.1.20", LaserTarget{K::Idn, "192.168.1.20", 7255}},
        {"  laser.local:7000 ", LaserTarget{K::Idn, "laser.local", 7000}},
        {"idn:laser.local", LaserTarget{K::Idn, "laser.local", 7255}},
        {"idn:etherdream", LaserTarget{K::Idn, "etherdream", 7255}},
        {"etherdream", LaserTarget{K::Idn, "etherdream", 7255}},
        {"etherdream:10.0.0.5", LaserTarget{K::EtherDream, "10.0.0.5", 7765}},
        {"etherdream:10.0.0.5:7766", LaserTarget{K::EtherDream, "10.0.0.5", 7766}},
        {"etherdream:[fe80::1]:7765", LaserTarget{K::EtherDream, "fe80::1", 7765}},
        {"etherdream:fe80::1", LaserTarget{K::EtherDream, "fe80::1", 7765}},
        {"[::1]:9000", LaserTarget{K::Idn, "::1", 9000}},
        {"::1", LaserTarget{K::Idn, "::1", 7255}},
        {"idn:[::1]", LaserTarget{K::Idn, "::1", 7255}},
        {"", std::nullopt},
        {"etherdream:", std::nullopt},
        {"idn:", std::nullopt},
        {"etherdream::7765", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:+80", std::nullopt},
        {"host:", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]x", std::nullopt},
        {"two words", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseLaserTarget(c.text), c.target) << '"' << c.text << '"';
}

TEST(LaserAddress, WritesWhatItReadsBack)
{
    using K = LaserKind;
    // A default port is left out, and an IPv6 host gets brackets once a port follows. The host
    // etherdream with port 7000 needs the idn prefix, as the text would otherwise begin with the
    // prefix of the other kind.
    const struct {
        LaserTarget target;
        const char* text;
    } cases[] = {
        {{K::EtherDream, "10.0.0.5", 7765}, "etherdream:10.0.0.5"},
        {{K::EtherDream, "10.0.0.5", 7000}, "etherdream:10.0.0.5:7000"},
        {{K::EtherDream, "fe80::1", 7000}, "etherdream:[fe80::1]:7000"},
        {{K::Idn, "192.168.1.20", 7255}, "192.168.1.20"},
        {{K::Idn, "::1", 7255}, "::1"},
        {{K::Idn, "::1", 9000}, "[::1]:9000"},
        {{K::Idn, "etherdream", 7255}, "etherdream"},
        {{K::Idn, "etherdream", 7000}, "idn:etherdream:7000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(laserTargetText(c.target), c.text);
        // The round trip catches a short form that drops something the parser cannot restore.
        EXPECT_EQ(parseLaserTarget(laserTargetText(c.target)), c.target) << c.text;
    }
}

} // namespace
} // namespace orvanta::sequence
