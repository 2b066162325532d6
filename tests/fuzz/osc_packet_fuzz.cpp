// Any datagram through the OSC parser and the remote-control address space, and any text
// through the endpoint readers; a broken rule stops the fuzzer with the datagram that broke it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "export/udp_endpoint.h"
#include "tests/export/osc_datagram_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string failure = orvanta::sequence::testing::checkDatagram({data, size});
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& read : {orvanta::sequence::parseListenEndpoint(text), orvanta::sequence::parseSendEndpoint(text)}) {
        if (read.endpoint.has_value() == !read.problem.empty() || (read.endpoint && read.endpoint->port == 0))
            std::abort();
    }
    return 0;
}
