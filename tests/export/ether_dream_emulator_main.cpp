// The tests' Ether Dream emulator as a program of its own, for tests that drive the real binary
// (`--laser etherdream:HOST:PORT`, `--scan-lasers`):
//   ether_dream_emulator [ADDRESS [PORT]]
// listens on ADDRESS (127.0.0.1) and PORT (0: one the system picks), broadcasts its status to the
// loopback network once a second, prints the port it listens on as a line, and runs until its
// standard input closes; then it prints the commands it was sent and the number of points played.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/export/ether_dream_emulator.h"

int main(int argc, char** argv)
{
    orvanta::sequence::testing::EtherDreamEmulator::Options options;
    if (argc > 1)
        options.address = argv[1];
    if (argc > 2)
        options.port = std::uint16_t(std::atoi(argv[2]));
    options.broadcastInterval = std::chrono::seconds(1);
    orvanta::sequence::testing::EtherDreamEmulator dac(options);
    std::cout << dac.port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    const auto record = dac.record();
    std::cout << "commands " << record.commands.size() << " played " << record.played.size() << " underruns "
              << record.underruns << std::endl;
    return 0;
}
