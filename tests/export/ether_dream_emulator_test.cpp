// The test suite's Ether Dream emulator against a client written by others: npm's
// @laser-dac/ether-dream, installed into a cache folder of the build tree at test time. Skipped,
// with a message, where npm or its registry cannot be reached.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/export/ether_dream_emulator.h"

namespace orvanta::sequence::testing {
namespace {

using namespace std::chrono_literals;

// What a command printed on its standard output, and its status.
std::pair<int, std::string> runCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {-1, out};
    std::array<char, 4096> buffer;
    while (std::fgets(buffer.data(), int(buffer.size()), pipe))
        out += buffer.data();
    return {::pclose(pipe), out};
}

// The package's folder of node modules, installed on first use; empty with the reason when it
// cannot be had.
std::string clientModules(std::string& why)
{
    const std::string cache = ORVANTA_NPM_CACHE;
    const std::string modules = cache + "/node_modules";
    if (runCommand("test -f '" + modules + "/@laser-dac/ether-dream/package.json'").first == 0)
        return modules;
    if (runCommand("command -v npm >/dev/null && command -v node >/dev/null").first != 0) {
        why = "npm or node is not installed";
        return {};
    }
    const auto [status, out] = runCommand("mkdir -p '" + cache + "' && timeout 180 npm install --prefix '" + cache
                                          + "' --no-audit --no-fund --no-save @laser-dac/ether-dream@0.4.2 2>&1");
    if (status != 0) {
        why = "npm could not install @laser-dac/ether-dream (is the registry reachable?): " + out;
        return {};
    }
    return modules;
}

// Point k of the run the client script streams.
EtherDreamEmulator::Point clientPoint(std::uint32_t k)
{
    return {0,
            std::int16_t(k % 20000),
            std::int16_t(15000 - int(k % 15000)),
            std::uint16_t((k * 3) % 65536),
            std::uint16_t(k % 65536),
            std::uint16_t(65535 - k % 65536),
            std::uint16_t((k * 7) % 65536),
            0,
            0};
}

TEST(EtherDreamEmulator, StreamsTheThirdPartyClientsPointsInOrderAtItsRate)
{
    std::string why;
    const std::string modules = clientModules(why);
    if (modules.empty())
        GTEST_SKIP() << why;

    EtherDreamEmulator dac;
    constexpr int kRate = 20000;
    const auto [status, out] =
        runCommand("NODE_PATH='" + modules + "' node '" + std::string(ORVANTA_TESTS_DIR)
                   + "/export/ether_dream_client.js' 127.0.0.1 " + std::to_string(dac.port()) + " "
                   + std::to_string(kRate) + " 1500 2>&1");
    ASSERT_EQ(status, 0) << out;
    // The client's view of the DAC's last answer: playing, with a buffer the client kept filling.
    const std::string last = out.substr(out.rfind('{'));
    EXPECT_NE(last.find("\"playback_state\":2"), std::string::npos) << out;
    EXPECT_NE(last.find("\"valid\":true"), std::string::npos) << out;

    ASSERT_TRUE(dac.waitFor([](const auto& r) { return r.connections == 1 && r.playbackState == 0; }, 5s));
    const EtherDreamEmulator::Record r = dac.record();
    // It stops whatever played before, prepares, sends a first buffer and begins.
    EXPECT_EQ(r.commands.substr(0, 4), "spdb") << r.commands;
    ASSERT_EQ(r.begins, std::vector<std::uint32_t>{kRate});
    EXPECT_EQ(r.underruns, 0u);
    // About a second and a half at the rate, less the start-up.
    EXPECT_GT(r.played.size(), std::size_t(kRate));
    EXPECT_LE(r.played.size(), std::size_t(kRate * 16 / 10));
    for (std::size_t k = 0; k < r.played.size(); ++k)
        ASSERT_EQ(r.played[k], clientPoint(std::uint32_t(k))) << "point " << k;
}

} // namespace
} // namespace orvanta::sequence::testing
