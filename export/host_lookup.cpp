/*
 * Turns a host name into socket addresses without holding up the caller. The constructor creates
 * an eventfd and starts a detached thread that calls the resolver, stores its answer under the
 * mutex and then signals the eventfd. The caller polls that descriptor and fetches the answer with
 * result(). Both sides reach each other only through the shared State, which lives until the later
 * of the two lets go.
 */
#include "export/host_lookup.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvanta::sequence {

struct HostLookup::State {
    std::mutex mutex;
    std::optional<HostAddresses> result; // guarded by mutex
    int ready = -1;                      // an eventfd, closed with the last owner

    // Runs only after both the lookup and its thread have dropped their shares, so the thread's
    // final write cannot hit a closed or reused descriptor.
    ~State()
    {
        if (ready >= 0)
            ::close(ready);
    }
};

HostAddresses resolveHost(const std::string& host, std::uint16_t port, int socketType)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socketType;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    HostAddresses result;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        // std::system_category's message is thread-safe, unlike strerror.
        result.error = rc == EAI_SYSTEM ? std::system_category().message(errno) : ::gai_strerror(rc);
        return result;
    }
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // The copy below fills a fixed sockaddr_storage, so a longer address must be skipped.
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        HostAddress address;
        address.family = a->ai_family;
        address.socketType = a->ai_socktype;
        address.protocol = a->ai_protocol;
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        result.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    if (result.addresses.empty())
        result.error = "no address";
    return result;
}

HostLookup::HostLookup(HostResolver resolver, std::string host, std::uint16_t port, int socketType)
    : m_state(std::make_shared<State>())
{
    m_state->ready = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_state->ready < 0)
        throw std::system_error(errno, std::system_category(), "eventfd");
    // The thread owns a share of the state and copies of its arguments: it may outlive the
    // lookup and everything that started it.
    std::thread([state = m_state, resolver = std::move(resolver), host = std::move(host), port, socketType] {
        HostAddresses found;
        try {
            found = resolver(host, port, socketType);
        } catch (const std::exception& e) {
            found.addresses.clear();
            found.error = e.what();
        }
        // The result is stored before the signal, so a poller that wakes finds it in place.
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(found);
        // An eventfd takes an 8-byte count: this raises it from 0 to 1, and it stays readable
        // until someone reads it.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(state->ready, &one, sizeof one);
    }).detach();
}

HostLookup::~HostLookup() = default;

int HostLookup::readyDescriptor() const
{
    return m_state->ready;
}

std::optional<HostAddresses> HostLookup::result() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    // Returns a copy, so asking again gives the same answer.
    return m_state->result;
}

} // namespace orvanta::sequence
