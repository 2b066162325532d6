#include "document/laser_scan.h"

#include <cstdio>
#include <future>

#include "export/ether_dream_output.h"

namespace orvanta::document {

namespace {

// How long the command line's scan listens: an Ether Dream announces itself once a second.
constexpr std::chrono::milliseconds kCommandLineScanTime{2500};

// Names as they are printed: one line, the tabs kept for the columns.
std::string oneField(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

LaserScan scanLasers(std::chrono::milliseconds listenFor, const LaserScanPlaces& places)
{
    LaserScan scan;
    // The Ether Dreams are listened for while the IDN servers are asked.
    auto dacs = std::async(std::launch::async, [listenFor, port = places.etherDreamPort] {
        return sequence::scanEtherDreams(listenFor, port);
    });
    try {
        std::vector<sequence::IdnEndpoint> targets;
        if (places.idnTargets) {
            targets = *places.idnTargets;
        } else {
            targets = sequence::idnBroadcastTargets();
            // A server on this machine answers on the loopback, which has no broadcast address.
            targets.push_back({"127.0.0.1", sequence::kIdnPort});
        }
        for (const sequence::IdnServer& server : sequence::scanIdnServers(listenFor, targets))
            scan.lasers.push_back({sequence::LaserKind::Idn, server.name,
                                   sequence::laserTargetText({sequence::LaserKind::Idn, server.address, server.port})});
    } catch (const std::exception& e) {
        scan.problems.push_back(e.what());
    }
    try {
        for (const sequence::EtherDreamDac& dac : dacs.get())
            scan.lasers.push_back({sequence::LaserKind::EtherDream, dac.name, dac.address});
    } catch (const std::exception& e) {
        scan.problems.push_back(e.what());
    }
    return scan;
}

int runLaserScan()
{
    const LaserScan scan = scanLasers(kCommandLineScanTime);
    for (const FoundLaser& laser : scan.lasers)
        std::printf("%s\t%s\t%s\n", laser.kind == sequence::LaserKind::EtherDream ? "etherdream" : "idn",
                    oneField(laser.name).c_str(), laser.address.c_str());
    for (const std::string& problem : scan.problems)
        std::fprintf(stderr, "orvanta: %s\n", problem.c_str());
    std::fflush(stdout);
    return scan.problems.size() >= 2 ? 1 : 0;
}

} // namespace orvanta::document
