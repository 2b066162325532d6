#pragma once

// The scan for every laser within reach: the IDN servers that answer an IDN-Hello scan of the
// local networks and of this machine's loopback, and the Ether Dreams that announce themselves,
// heard at once. It blocks for the time given: the window runs it off its own thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/ether_dream_protocol.h"
#include "export/idn_output.h"
#include "export/laser_address.h"

namespace orvanta::document {

// One laser found.
struct FoundLaser {
    sequence::LaserKind kind = sequence::LaserKind::Idn;
    std::string name;    // as it calls itself; an Ether Dream "Ether Dream" and its MAC address
    std::string address; // in the form --laser and the address field take
};

// Where a scan asks and listens: the IDN targets (every local network's broadcast address and
// the loopback, unless given) and the port of the Ether Dreams' broadcasts.
struct LaserScanPlaces {
    std::optional<std::vector<sequence::IdnEndpoint>> idnTargets;
    std::uint16_t etherDreamPort = sequence::kEtherDreamBroadcastPort;
};

// What a scan found, IDN servers first, each kind ordered by name; and why a kind could not be
// scanned, where one could not.
struct LaserScan {
    std::vector<FoundLaser> lasers;
    std::vector<std::string> problems;
};

LaserScan scanLasers(std::chrono::milliseconds listenFor, const LaserScanPlaces& places = {});

// orvanta --scan-lasers: scans for 2.5 s and prints each laser found on standard output, one a
// line: its kind ("idn" or "etherdream"), a tab, its name, a tab, its address. Status 0, also
// when none was found; 1 when neither kind could be scanned.
int runLaserScan();

} // namespace orvanta::document
