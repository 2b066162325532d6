#include "export/idn_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvanta::sequence {

namespace {

// A file descriptor that is closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

std::int64_t nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string errorText(int error)
{
    return std::system_category().message(error); // thread-safe, unlike strerror
}

// What a socket error means for the output.
IdnError errorOf(int error, const std::string& where)
{
    IdnError e;
    switch (error) {
    case ECONNREFUSED:
        e.kind = IdnError::Kind::Refused;
        break;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case EADDRNOTAVAIL:
        e.kind = IdnError::Kind::Unreachable;
        break;
    default:
        e.kind = IdnError::Kind::Socket;
        break;
    }
    e.message = where + ": " + errorText(error);
    return e;
}

IdnStopReason stopReasonOf(IdnError::Kind kind)
{
    switch (kind) {
    case IdnError::Kind::HostNotFound:
        return IdnStopReason::HostNotFound;
    case IdnError::Kind::Refused:
        return IdnStopReason::ServerGone;
    default:
        return IdnStopReason::NetworkError;
    }
}

} // namespace

struct IdnOutputShared {
    std::mutex mutex;
    // The frames still to be taken, the oldest first, and the last one handed over; guarded by
    // mutex. setFrame() leaves just its frame in the queue.
    std::deque<std::shared_ptr<const engine::Frame>> queue;
    std::shared_ptr<const engine::Frame> latest;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    // Wakes the sender when a frame arrives or the output is to stop.
    FileDescriptor wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};

    void wakeSender() const
    {
        const std::uint64_t one = 1;
        // Non-blocking: a full counter means the sender has a wake-up waiting already.
        [[maybe_unused]] const ssize_t written = ::write(wake.get(), &one, sizeof one);
    }
};

namespace {

// One run of the sender: from resolving the host to the channel's close.
class Sender {
public:
    Sender(std::shared_ptr<IdnOutputShared> shared, IdnOutputEvents events, IdnChannel channel,
           IdnServiceConfig service, std::string host, std::uint16_t port, std::int32_t pointsPerSecond)
        : m_shared(std::move(shared)), m_events(std::move(events)), m_channel(channel), m_service(service),
          m_host(std::move(host)), m_port(port), m_pointsPerSecond(pointsPerSecond)
    {
    }

    void run()
    {
        if (open())
            stream();
        m_socket.reset();
        m_shared->running = false;
        if (m_events.onStopped)
            m_events.onStopped(m_reason);
    }

private:
    void fail(const IdnError& error)
    {
        m_reason = stopReasonOf(error.kind);
        if (m_events.onError)
            m_events.onError(error);
    }

    std::string where() const { return m_host + " port " + std::to_string(m_port); }

    // Resolves the host and connects a UDP socket to it: the kernel then reports the ICMP errors
    // that come back for the datagrams, such as a closed port.
    bool open()
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_protocol = IPPROTO_UDP;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const int rc = ::getaddrinfo(m_host.c_str(), std::to_string(m_port).c_str(), &hints, &found);
        if (rc != 0) {
            const std::string why = rc == EAI_SYSTEM ? errorText(errno) : ::gai_strerror(rc);
            fail({IdnError::Kind::HostNotFound, "Cannot find " + m_host + ": " + why});
            return false;
        }
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
        // IDN servers are found and spoken to over IPv4: a name with both kinds of address (such
        // as localhost) is tried with its IPv4 addresses first.
        std::vector<const addrinfo*> addresses;
        for (const addrinfo* a = found; a; a = a->ai_next)
            addresses.push_back(a);
        std::stable_partition(addresses.begin(), addresses.end(),
                              [](const addrinfo* a) { return a->ai_family == AF_INET; });
        int lastError = EADDRNOTAVAIL;
        for (const addrinfo* a : addresses) {
            FileDescriptor fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
            if (!fd) {
                lastError = errno;
                continue;
            }
            if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0) {
                m_socket = std::move(fd);
                return true;
            }
            lastError = errno;
        }
        fail(errorOf(lastError, "Cannot reach " + where()));
        return false;
    }

    void stream()
    {
        std::int64_t due = nowMicros();
        m_samples = idnBlankSamples();
        m_duration = idnFrameMicroseconds(m_samples.count(), m_pointsPerSecond);
        while (!m_shared->stopRequested) {
            takeNewFrame();
            // Far behind (the machine slept, say): start afresh rather than send a burst.
            const std::int64_t now = nowMicros();
            if (due + m_duration < now)
                due = now;
            m_datagrams.clear();
            m_state = appendFrameDatagrams(m_datagrams, m_state, m_channel, m_service, m_samples, m_duration,
                                           std::uint32_t(due));
            if (!send())
                return;
            due += m_duration;
            if (!waitUntil(due))
                return;
        }
        farewell();
    }

    // At a frame boundary: the next frame of the queue, if there is one.
    void takeNewFrame()
    {
        std::shared_ptr<const engine::Frame> frame;
        {
            const std::lock_guard<std::mutex> lock(m_shared->mutex);
            if (m_shared->queue.empty())
                return;
            frame = std::move(m_shared->queue.front());
            m_shared->queue.pop_front();
        }
        try {
            IdnSamples samples = frame ? idnSamplesOf(*frame) : IdnSamples{};
            if (samples.count() == 0)
                samples = idnBlankSamples();
            const std::uint32_t duration = idnFrameMicroseconds(samples.count(), m_pointsPerSecond);
            m_samples = std::move(samples);
            m_duration = duration;
        } catch (const std::exception& e) {
            // The laser goes on with the frame it has; the window learns why the new one is missing.
            if (m_events.onError)
                m_events.onError({IdnError::Kind::BadFrame, std::string("Frame not sent: ") + e.what()});
        }
    }

    bool send()
    {
        for (std::size_t i = 0; i < m_datagrams.size(); ++i) {
            const std::span<const std::uint8_t> d = m_datagrams[i];
            ssize_t sent;
            do
                sent = ::send(m_socket.get(), d.data(), d.size(), 0);
            while (sent < 0 && errno == EINTR);
            if (sent >= 0)
                continue;
            // A full queue loses the rest of this pass; the next pass sends the frame again.
            if (errno == EAGAIN || errno == ENOBUFS)
                return true;
            fail(errorOf(errno, "Cannot send to " + where()));
            return false;
        }
        return true;
    }

    // Waits until the stream time `due`, a stop, or an error queued on the socket; false on an error.
    bool waitUntil(std::int64_t due)
    {
        for (;;) {
            const std::int64_t now = nowMicros();
            if (now >= due || m_shared->stopRequested)
                return true;
            const std::int64_t wait = due - now;
            const timespec timeout{time_t(wait / 1000000), long((wait % 1000000) * 1000)};
            pollfd fds[2] = {{m_shared->wake.get(), POLLIN, 0}, {m_socket.get(), POLLIN, 0}};
            if (::ppoll(fds, 2, &timeout, nullptr) < 0) {
                if (errno == EINTR)
                    continue;
                fail(errorOf(errno, "Cannot wait for " + where()));
                return false;
            }
            if (fds[0].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] const ssize_t got = ::read(m_shared->wake.get(), &count, sizeof count);
            }
            if (fds[1].revents & (POLLERR | POLLIN)) {
                if (!drainSocket())
                    return false;
            }
        }
    }

    // Reads what the server sent and the errors the kernel queued; false on an error.
    bool drainSocket()
    {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0) {
            fail(errorOf(error, "No IDN server at " + where()));
            return false;
        }
        std::uint8_t buffer[1500];
        while (::recv(m_socket.get(), buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fail(errorOf(errno, "No IDN server at " + where()));
            return false;
        }
        return true;
    }

    // The end of a stop: nothing lit, then the channel's close, both at once.
    void farewell()
    {
        const IdnSamples blank = idnBlankSamples();
        const std::uint32_t now = std::uint32_t(nowMicros());
        m_datagrams.clear();
        m_state = appendFrameDatagrams(m_datagrams, m_state, m_channel, m_service, blank,
                                       idnFrameMicroseconds(blank.count(), m_pointsPerSecond), now);
        m_state = appendCloseDatagram(m_datagrams, m_state, m_channel, now);
        for (std::size_t i = 0; i < m_datagrams.size(); ++i) {
            const std::span<const std::uint8_t> d = m_datagrams[i];
            [[maybe_unused]] const ssize_t sent = ::send(m_socket.get(), d.data(), d.size(), 0);
        }
    }

    std::shared_ptr<IdnOutputShared> m_shared;
    IdnOutputEvents m_events;
    IdnChannel m_channel;
    IdnServiceConfig m_service;
    std::string m_host;
    std::uint16_t m_port;
    std::int32_t m_pointsPerSecond;

    FileDescriptor m_socket;
    IdnStopReason m_reason = IdnStopReason::Requested;
    IdnStreamState m_state;
    IdnDatagrams m_datagrams;
    IdnSamples m_samples;
    std::uint32_t m_duration = 0;
};

} // namespace

IdnOutput::IdnOutput(IdnOutputEvents events, IdnChannel channel, IdnServiceConfig service)
    : m_events(std::move(events)), m_channel(channel), m_service(service), m_shared(std::make_shared<IdnOutputShared>())
{
    checkIdnChannel(m_channel);
    if (!m_shared->wake)
        throw std::system_error(errno, std::system_category(), "eventfd");
}

IdnOutput::~IdnOutput()
{
    stop();
    joinSender();
    // Destroyed from its own events: the sender owns all it still uses and ends by itself.
    if (m_sender.joinable())
        m_sender.detach();
}

void IdnOutput::start(const std::string& host, std::uint16_t port, std::int32_t pointsPerSecond)
{
    if (pointsPerSecond < kIdnMinPointsPerSecond || pointsPerSecond > kIdnMaxPointsPerSecond)
        throw std::invalid_argument("scan rate outside " + std::to_string(kIdnMinPointsPerSecond) + ".."
                                    + std::to_string(kIdnMaxPointsPerSecond) + " points per second");
    stop();
    joinSender();
    m_shared->stopRequested = false;
    m_shared->running = true;
    {
        // This sender starts with what is queued, or else with the last frame handed over.
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->queue.empty())
            m_shared->queue.push_back(m_shared->latest);
    }
    auto sender = std::make_shared<Sender>(m_shared, m_events, m_channel, m_service, host, port, pointsPerSecond);
    m_sender = std::thread([sender] { sender->run(); });
}

void IdnOutput::setFrame(std::shared_ptr<const engine::Frame> frame)
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->queue.clear();
        m_shared->queue.push_back(frame);
        m_shared->latest = std::move(frame);
    }
    m_shared->wakeSender();
}

void IdnOutput::queueFrame(std::shared_ptr<const engine::Frame> frame)
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        // A playback faster than the laser (as fast as possible, say) would let the queue grow
        // without end: past the bound the oldest waiting frame goes, so the laser skips ahead
        // and stays a few seconds behind at most.
        if (m_shared->queue.size() >= kIdnMaxQueuedFrames)
            m_shared->queue.pop_front();
        m_shared->queue.push_back(frame);
        m_shared->latest = std::move(frame);
    }
    m_shared->wakeSender();
}

void IdnOutput::stop()
{
    if (!m_sender.joinable())
        return;
    m_shared->stopRequested = true;
    m_shared->wakeSender();
    // From the sender's own events the thread cannot wait for itself; the next start() or the
    // destructor collects it.
    if (std::this_thread::get_id() != m_sender.get_id())
        joinSender();
}

void IdnOutput::joinSender()
{
    if (m_sender.joinable() && std::this_thread::get_id() != m_sender.get_id())
        m_sender.join();
}

bool IdnOutput::isRunning() const
{
    return m_shared->running;
}

std::vector<IdnEndpoint> idnBroadcastTargets()
{
    std::vector<IdnEndpoint> targets;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return targets;
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(interfaces, &::freeifaddrs);
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)
            || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr)
            continue;
        char text[INET_ADDRSTRLEN];
        const auto* broadcast = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr);
        if (!::inet_ntop(AF_INET, &broadcast->sin_addr, text, sizeof text))
            continue;
        const IdnEndpoint target{text, kIdnPort};
        if (std::find(targets.begin(), targets.end(), target) == targets.end())
            targets.push_back(target);
    }
    return targets;
}

std::vector<IdnServer> scanIdnServers(std::chrono::milliseconds timeout, const std::vector<IdnEndpoint>& targets)
{
    FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!fd)
        throw std::system_error(errno, std::system_category(), "IDN scan socket");
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

    std::uint16_t sequence = 0;
    for (const IdnEndpoint& target : targets) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(target.port);
        if (::inet_pton(AF_INET, target.address.c_str(), &to.sin_addr) != 1)
            continue;
        const auto request = idnScanRequest(sequence++);
        // A network that refuses the request is one place fewer to find a server.
        ::sendto(fd.get(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    std::vector<IdnServer> servers;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd.get(), POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        std::uint8_t buffer[1500];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            continue;
        const std::optional<IdnScanReply> reply = parseIdnScanResponse({buffer, std::size_t(got)});
        if (!reply)
            continue;
        char address[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
        IdnServer server{reply->name, idnUnitIdText(reply->unitId), address, ntohs(from.sin_port), reply->status,
                         reply->protocolVersion};
        // A server on several of the scanned networks answers on each.
        const bool known = std::any_of(servers.begin(), servers.end(), [&](const IdnServer& s) {
            return s.address == server.address && s.port == server.port && s.unitId == server.unitId;
        });
        if (!known)
            servers.push_back(std::move(server));
    }
    std::sort(servers.begin(), servers.end(), [](const IdnServer& a, const IdnServer& b) {
        return std::tie(a.name, a.address, a.port) < std::tie(b.name, b.address, b.port);
    });
    return servers;
}

std::vector<IdnServer> scanIdnServers(std::chrono::milliseconds timeout)
{
    return scanIdnServers(timeout, idnBroadcastTargets());
}

} // namespace orvanta::sequence
