#pragma once

// Host names looked up off the thread that waits for them, so that nothing ever waits for a name
// server: a HostLookup runs its resolver on a thread of its own and says through a descriptor
// when the addresses are in. Given up (destroyed) before then, it leaves the thread to finish
// the lookup by itself and throw the answer away; that thread touches nothing but what it owns.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>

namespace orvanta::sequence {

// One address a host name stands for, ready for socket() and connect().
struct HostAddress {
    int family = AF_UNSPEC;
    int socketType = 0;
    int protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};

// What a lookup found: the addresses, or none and why.
struct HostAddresses {
    std::vector<HostAddress> addresses;
    std::string error; // for the user, when there are no addresses
};

// Looks up a host (a name or an address, IPv4 or IPv6) for a port and socket type (SOCK_DGRAM,
// SOCK_STREAM); blocks for as long as the name servers take. Runs on a lookup's own thread, and
// must not touch anything but its arguments and what it owns.
using HostResolver = std::function<HostAddresses(const std::string& host, std::uint16_t port, int socketType)>;

// The system's resolver, getaddrinfo.
HostAddresses resolveHost(const std::string& host, std::uint16_t port, int socketType);

// One lookup under way.
class HostLookup {
public:
    // Starts the resolver on a thread of its own. Throws std::system_error when no thread or
    // descriptor can be had.
    HostLookup(HostResolver resolver, std::string host, std::uint16_t port, int socketType);
    // Gives the lookup up if it is still running; never waits for it.
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // Readable (poll POLLIN) once the result is in.
    int readyDescriptor() const;
    // The result once it is in, nothing before.
    std::optional<HostAddresses> result() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace orvanta::sequence
