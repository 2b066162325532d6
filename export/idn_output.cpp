#include "export/idn_output.h"
#include "export/file_descriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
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

std::int64_t nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a socket error means for the output.
IdnError errorOf(int error, IdnError::Action action, const std::string& target, std::uint16_t port = 0)
{
    static constexpr const char* kActions[] = {"Cannot look up ", "Cannot wait for ", "Cannot find ",
                                               "Cannot reach ", "Cannot send to ", "Frame not sent to ",
                                               "No IDN server at "};
    const std::string where = kActions[int(action)] + target + (port ? " port " + std::to_string(port) : "");
    IdnError e;
    e.action = action;
    e.target = target;
    e.port = port;
    e.code = error;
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
    // The frames, the profile, the content and the arming.
    std::shared_ptr<LaserFeed> feed = std::make_shared<LaserFeed>();
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    // Wakes the sender when a frame arrives or the output is to stop or darken.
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
           IdnServiceConfig service, HostResolver resolver, std::string host, std::uint16_t port,
           std::int32_t pointsPerSecond)
        : m_shared(std::move(shared)), m_events(std::move(events)), m_channel(channel), m_service(service),
          m_resolver(std::move(resolver)), m_host(std::move(host)), m_port(port), m_pointsPerSecond(pointsPerSecond),
          m_passes(m_shared->feed)
    {
    }

    void run()
    {
        if (open())
            stream();
        m_socket.reset();
        // Whatever ended the output, the next start begins dark.
        m_shared->feed->disarm();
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

    // Waits for the host's addresses, or a stop; nothing when there are none or the output stops.
    std::optional<HostAddresses> lookUp()
    {
        std::optional<HostLookup> lookup;
        try {
            lookup.emplace(m_resolver, m_host, m_port, SOCK_DGRAM);
        } catch (const std::exception& e) {
            fail({IdnError::Kind::Socket, "Cannot look up " + m_host + ": " + e.what(), IdnError::Action::LookUp, m_host, 0,
                  0, e.what()});
            return std::nullopt;
        }
        for (;;) {
            if (m_shared->stopRequested)
                return std::nullopt; // the lookup goes on by itself and its answer is thrown away
            if (std::optional<HostAddresses> found = lookup->result())
                return found;
            pollfd fds[2] = {{m_shared->wake.get(), POLLIN, 0}, {lookup->readyDescriptor(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                fail(errorOf(errno, IdnError::Action::Wait, m_host));
                return std::nullopt;
            }
            if (fds[0].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] const ssize_t got = ::read(m_shared->wake.get(), &count, sizeof count);
            }
        }
    }

    // Resolves the host and connects a UDP socket to it: the kernel then reports the ICMP errors
    // that come back for the datagrams, such as a closed port. The socket never blocks.
    bool open()
    {
        const std::optional<HostAddresses> found = lookUp();
        if (!found)
            return false;
        if (found->addresses.empty()) {
            fail({IdnError::Kind::HostNotFound, "Cannot find " + m_host + ": " + found->error, IdnError::Action::Find, m_host,
                  0, 0, found->error});
            return false;
        }
        // IDN servers are found and spoken to over IPv4: a name with both kinds of address (such
        // as localhost) is tried with its IPv4 addresses first.
        std::vector<HostAddress> addresses = found->addresses;
        std::stable_partition(addresses.begin(), addresses.end(),
                              [](const HostAddress& a) { return a.family == AF_INET; });
        int lastError = EADDRNOTAVAIL;
        for (const HostAddress& a : addresses) {
            FileDescriptor fd(::socket(a.family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, a.protocol));
            if (!fd) {
                lastError = errno;
                continue;
            }
            if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
                m_socket = std::move(fd);
                return true;
            }
            lastError = errno;
        }
        fail(errorOf(lastError, IdnError::Action::Reach, m_host, m_port));
        return false;
    }

    void stream()
    {
        std::int64_t due = nowMicros();
        while (!m_shared->stopRequested) {
            takePass();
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
            switch (waitUntil(due)) {
            case Wait::Due:
                break;
            case Wait::Failed:
                return;
            case Wait::Darken:
                // The lit pass gives way at once to a dark one.
                due = nowMicros();
                break;
            }
        }
        farewell();
    }

    // At a frame boundary: the points of the next pass, as samples.
    void takePass()
    {
        const LaserPass pass = m_passes.next();
        if (pass.frameError && m_events.onError) {
            // The laser goes on with the frame it has; the window learns why the new one is missing.
            m_events.onError({IdnError::Kind::BadFrame, *pass.frameError, IdnError::Action::SendFrame, m_host,
                              m_port, 0, *pass.frameError});
        }
        if (!pass.changed)
            return;
        m_samples = idnSamplesOf(*pass.points);
        m_duration = idnFrameMicroseconds(m_samples.count(), m_pointsPerSecond);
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
            fail(errorOf(errno, IdnError::Action::Send, m_host, m_port));
            return false;
        }
        return true;
    }

    enum class Wait { Due, Failed, Darken };

    // Waits until the stream time `due`, a stop, a disarm, or an error queued on the socket.
    Wait waitUntil(std::int64_t due)
    {
        for (;;) {
            if (m_passes.mustEndPass())
                return Wait::Darken;
            const std::int64_t now = nowMicros();
            if (now >= due || m_shared->stopRequested)
                return Wait::Due;
            const std::int64_t wait = due - now;
            const timespec timeout{time_t(wait / 1000000), long((wait % 1000000) * 1000)};
            pollfd fds[2] = {{m_shared->wake.get(), POLLIN, 0}, {m_socket.get(), POLLIN, 0}};
            if (::ppoll(fds, 2, &timeout, nullptr) < 0) {
                if (errno == EINTR)
                    continue;
                fail(errorOf(errno, IdnError::Action::Wait, m_host, m_port));
                return Wait::Failed;
            }
            if (fds[0].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] const ssize_t got = ::read(m_shared->wake.get(), &count, sizeof count);
            }
            if (fds[1].revents & (POLLERR | POLLIN)) {
                if (!drainSocket())
                    return Wait::Failed;
            }
        }
    }

    // Reads what the server sent and the errors the kernel queued; false on an error.
    bool drainSocket()
    {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0) {
            fail(errorOf(error, IdnError::Action::NoServer, m_host, m_port));
            return false;
        }
        std::uint8_t buffer[1500];
        while (::recv(m_socket.get(), buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fail(errorOf(errno, IdnError::Action::NoServer, m_host, m_port));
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
    HostResolver m_resolver;
    std::string m_host;
    std::uint16_t m_port;
    std::int32_t m_pointsPerSecond;
    LaserPasses m_passes;

    FileDescriptor m_socket;
    IdnStopReason m_reason = IdnStopReason::Requested;
    IdnStreamState m_state;
    IdnDatagrams m_datagrams;
    IdnSamples m_samples = idnBlankSamples();
    std::uint32_t m_duration = idnFrameMicroseconds(m_samples.count(), m_pointsPerSecond);
};

} // namespace

IdnOutput::IdnOutput(IdnOutputEvents events, IdnChannel channel, IdnServiceConfig service, HostResolver resolver)
    : m_events(std::move(events)), m_channel(channel), m_service(service), m_resolver(std::move(resolver)),
      m_shared(std::make_shared<IdnOutputShared>())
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
    m_shared->feed->disarm();
    // This sender starts with what is queued, or else with the last frame handed over.
    m_shared->feed->rewind();
    auto sender = std::make_shared<Sender>(m_shared, m_events, m_channel, m_service, m_resolver, host, port,
                                           pointsPerSecond);
    m_sender = std::thread([sender] { sender->run(); });
}

void IdnOutput::setFrame(std::shared_ptr<const engine::Frame> frame)
{
    m_shared->feed->setFrame(std::move(frame));
    m_shared->wakeSender();
}

void IdnOutput::queueFrame(std::shared_ptr<const engine::Frame> frame)
{
    m_shared->feed->queueFrame(std::move(frame));
    m_shared->wakeSender();
}

void IdnOutput::setProfile(const ProjectorProfile& profile)
{
    m_shared->feed->setProfile(profile);
}

ProjectorProfile IdnOutput::profile() const
{
    return m_shared->feed->profile();
}

void IdnOutput::setContent(LaserContent content)
{
    m_shared->feed->setContent(content);
}

LaserContent IdnOutput::content() const
{
    return m_shared->feed->content();
}

void IdnOutput::arm()
{
    if (m_shared->running)
        m_shared->feed->arm();
}

void IdnOutput::disarm()
{
    m_shared->feed->disarm();
    m_shared->wakeSender();
}

bool IdnOutput::isArmed() const
{
    return m_shared->running && m_shared->feed->isArmed();
}

void IdnOutput::stop()
{
    if (!m_sender.joinable())
        return;
    m_shared->stopRequested = true;
    m_shared->wakeSender();
    // The sender never blocks on the network (its socket does not, and it leaves a lookup
    // behind), so this waits for one pass to be built at most. From the sender's own events the
    // thread cannot wait for itself; the next start() or the destructor collects it.
    if (std::this_thread::get_id() != m_sender.get_id())
        joinSender();
}

void IdnOutput::emergencyStop()
{
    disarm();
    stop();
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
