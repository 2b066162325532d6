/*
 * Plays the part of an Ether Dream laser DAC for tests: it listens on TCP, takes the client's
 * commands, plays the points it is sent against the steady clock and may broadcast its status over
 * UDP. One thread, started last in the constructor, runs serve(), which each turn first advances
 * playback, then handles connections and input. Tests act from their own threads through record(),
 * waitFor() and the calls that cause faults. The two sides share the playback state, the buffer
 * and the record under m_mutex, and an eventfd cuts the serving thread's wait short.
 */
#include "tests/export/ether_dream_emulator.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvanta::sequence::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The protocol's numbers, spelled out.
constexpr std::uint8_t kAck = 'a', kFull = 'F', kInvalid = 'I', kStopped = '!';
// Command 'p' leads from idle to prepared and 'b' from prepared to playing. A stop, a dry buffer,
// an emergency stop or the client's leaving leads back to idle.
constexpr std::uint8_t kIdle = 0, kPrepared = 1, kPlaying = 2;
constexpr std::uint8_t kLightReady = 0, kLightEmergencyStop = 3;
constexpr std::uint16_t kFlagShutter = 1, kFlagUnderflow = 2, kFlagEmergencyStop = 4;
// Nine 16-bit fields a point, read in takeCommand() in the order they come; the second and third
// are signed.
constexpr std::size_t kPointBytes = 18;

// Low byte first, whatever the machine's own order: 0x1234 goes out as 34 12.
void le16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t(v >> 8));
}

void le32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    le16(out, std::uint16_t(v & 0xffff));
    le16(out, std::uint16_t(v >> 16));
}

std::uint16_t read16(const std::uint8_t* p) { return std::uint16_t(p[0] + 256 * p[1]); }
// The unsigned factor keeps the high half from overflowing a signed int. The bytes 30 75 00 00
// (hex) give 48 + 256 * 117 = 30000.
std::uint32_t read32(const std::uint8_t* p) { return read16(p) + 65536u * read16(p + 2); }

sockaddr_in loopback(const std::string& address, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // inet_pton takes numeric addresses and looks up no host names; it gives 0 for malformed text,
    // so anything but 1 is an error.
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw std::invalid_argument("not an IPv4 address: " + address);
    return a;
}

} // namespace

EtherDreamEmulator::EtherDreamEmulator(Options options) : m_options(std::move(options))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback(m_options.address, m_options.port);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0)
        throw std::system_error(errno, std::system_category(), "emulator listen on " + m_options.address);
    // With port 0 in the options the system picks a free port, so the real one has to be read back
    // after the bind.
    socklen_t length = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
    // Non-blocking, because serve() reads it every turn, also when nobody has written to it.
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_options.broadcastInterval.count() > 0) {
        m_udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ::setsockopt(m_udp, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Bound to the DAC's own address with any free port, so that a listener sees the
        // broadcasts come from the address it can connect to.
        sockaddr_in from = loopback(m_options.address, 0);
        ::bind(m_udp, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    m_nextBroadcast = Clock::now();
    // Room for a minute at 30000 points per second, so that the record never moves while it plays
    // (the pages are taken only as the points come).
    m_record.played.reserve(std::size_t(1) << 21);
    // Last, since serve() uses the sockets, the eventfd and the broadcast time set above. The
    // socket already listens, so a client may connect as soon as the constructor returns.
    m_thread = std::thread([this] { serve(); });
}

EtherDreamEmulator::~EtherDreamEmulator()
{
    // The flag goes up before the wake, so that the woken thread sees it. After the join no other
    // thread uses the sockets, which is why closeClient() can run here without the lock.
    m_quit = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    m_thread.join();
    closeClient();
    ::close(m_listen);
    ::close(m_wake);
    if (m_udp >= 0)
        ::close(m_udp);
}

EtherDreamEmulator::Record EtherDreamEmulator::record() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Copies every point played so far; waitFor() is the cheaper way to look at a long run.
    Record r = m_record;
    r.emergencyStopped = m_lightEngine == kLightEmergencyStop;
    r.playbackState = m_playback;
    return r;
}

bool EtherDreamEmulator::waitFor(const std::function<bool(const Record&)>& done, std::chrono::milliseconds timeout)
{
    // The test looks at the record in place: a copy of every point played would hold the DAC up.
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested again after each turn of serve(), which notifies every time. `done`
    // runs with m_mutex held, so it must not call record() or another method that locks it. The
    // result is false if the condition still fails at the timeout.
    return m_changed.wait_for(lock, timeout, [&] {
        m_record.emergencyStopped = m_lightEngine == kLightEmergencyStop;
        m_record.playbackState = m_playback;
        return done(m_record);
    });
}

void EtherDreamEmulator::refuseNextData(char response)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Holds for one data command, then clears itself. During an emergency stop data is answered
    // with '!' before this is looked at, so the refusal waits for a later one.
    m_refuseNext = response;
}

void EtherDreamEmulator::runDry()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playback != kPlaying)
        return;
    // Gives the state of a real underrun at once; the points still buffered are thrown away
    // unplayed. Nothing is sent: the client learns of it from the status in its next answer.
    ++m_record.underruns;
    m_playback = kIdle;
    m_playbackFlags = kFlagUnderflow;
    m_buffer.clear();
    m_bufferAt = 0;
}

void EtherDreamEmulator::pressEmergencyStop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The same state as the client's own stop command leaves. From here 'p', 'b' and 'd' are
    // answered with '!' until a 'c' clears the stop.
    m_lightEngine = kLightEmergencyStop;
    m_playback = kIdle;
    m_playbackFlags = kFlagEmergencyStop;
    m_buffer.clear();
    m_bufferAt = 0;
}

void EtherDreamEmulator::dropClient(bool forGood)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Only a request: serve() closes the socket itself, since it may be polling that
        // descriptor without the lock. Once asked for good, a later call with false does not take
        // it back.
        m_dropNow = true;
        m_dropForGood = m_dropForGood || forGood;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

void EtherDreamEmulator::holdConnections(bool held)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // While held, the listening socket is left out of the poll. The system can still complete
        // a client's connect from the backlog, but the client gets no greeting until the hold
        // ends. A client already accepted is served on.
        m_holdConnections = held;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

void EtherDreamEmulator::serve()
{
    // A DAC plays on its own clock, whatever else the machine does: where the system lets it,
    // the emulator's thread runs before the ordinary ones, so that a loaded machine delays the
    // client under test and not the DAC.
    const sched_param priority{1};
    // Without the right to real-time scheduling this fails and the thread goes on at ordinary
    // priority; the record tells which it was.
    m_record.realTime = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority) == 0;
    while (!m_quit) {
        // The wake comes first, the listening socket second if it is polled at all, the client
        // last. So fds[1] means the listener only when `acceptable` is true, and clientAt keeps
        // the client's place.
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {m_wake, POLLIN, 0};
        bool acceptable;
        bool playing;
        {
            // Taken in a short lock of its own, so that the poll below waits without holding up
            // the tests' calls.
            const std::lock_guard<std::mutex> lock(m_mutex);
            acceptable = !m_dropForGood && !m_holdConnections;
            playing = m_playback == kPlaying;
        }
        if (acceptable)
            fds[count++] = {m_listen, POLLIN, 0};
        const nfds_t clientAt = count;
        if (m_client >= 0)
            fds[count++] = {m_client, POLLIN, 0};
        // Playing, the clock is read every millisecond, so that the buffer drains as it plays.
        int timeout = playing ? 1 : 20;
        ::poll(fds, count, timeout);
        // Resets the eventfd's counter; left unread, it would make every later poll return at
        // once.
        std::uint64_t ignored;
        [[maybe_unused]] const ssize_t got = ::read(m_wake, &ignored, sizeof ignored);

        // Held to the end of the turn. The helpers called from here, down to answer() and
        // closeClient(), take no lock themselves and rely on this one.
        const std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        if (m_playback == kPlaying)
            m_record.longestStall = std::max(m_record.longestStall,
                                             std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastTurn));
        m_lastTurn = now;
        // Before any input is read, so that points arriving after the buffer ran dry cannot hide
        // the underrun, and the answers give the fullness of this moment.
        advance(now);
        if (m_dropNow) {
            m_dropNow = false;
            closeClient();
        }
        // m_dropForGood is looked at again because it may have been set during the poll, after
        // `acceptable` was worked out.
        if (acceptable && !m_dropForGood && (fds[1].revents & POLLIN)) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // One client at a time, as the DAC serves.
                closeClient();
                m_client = client;
                const int on = 1;
                ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ++m_record.connections;
                // The DAC greets a new client with its status unasked, in the form of an answer to
                // '?'.
                answer(kAck, '?');
            }
        }
        if (m_client >= 0 && clientAt < count && (fds[clientAt].revents & (POLLIN | POLLHUP | POLLERR))) {
            std::uint8_t buffer[65536];
            // The polled events may belong to a client just replaced above. The new one's socket
            // may then be empty, and MSG_DONTWAIT gives EAGAIN instead of blocking with the lock
            // held.
            const ssize_t n = ::recv(m_client, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_in.insert(m_in.end(), buffer, buffer + n);
                handleInput();
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeClient();
            }
        }
        if (m_udp >= 0 && now >= m_nextBroadcast) {
            broadcast();
            // Counted from now and not from the time missed, so a late turn is not followed by a
            // burst.
            m_nextBroadcast = now + m_options.broadcastInterval;
        }
        m_changed.notify_all();
    }
}

void EtherDreamEmulator::advance(Clock::time_point now)
{
    if (m_playback != kPlaying)
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - m_beganAt).count();
    // Worked out from the begin and not from the last turn, so rounding never adds up. At 30000
    // points per second, 2050 µs make 61.5 points: 61 are due, and the half counts in the next
    // turn.
    const std::uint64_t due = std::uint64_t(elapsed) * m_rate / 1000000;
    const std::uint64_t wanted = due - m_playedSinceBegin;
    const std::uint64_t there = m_buffer.size() - m_bufferAt;
    const std::uint64_t played = std::min(wanted, there);
    m_record.played.insert(m_record.played.end(), m_buffer.begin() + std::ptrdiff_t(m_bufferAt),
                           m_buffer.begin() + std::ptrdiff_t(m_bufferAt + played));
    m_bufferAt += played;
    m_playedSinceBegin += played;
    m_pointCount += std::uint32_t(played);
    // Played points stay at the front until there are over 4096 of them, which spares moving the
    // rest every millisecond. Until then the fullness is the size less m_bufferAt.
    if (m_bufferAt > 4096) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_bufferAt));
        m_bufferAt = 0;
    }
    // A buffer emptied exactly is no underrun yet: with 45 points wanted and 45 there playback
    // goes on, with 46 wanted it stops after the 45.
    if (wanted > there) {
        // Dry while points were due: the DAC stops and says so.
        ++m_record.underruns;
        m_playback = kIdle;
        m_playbackFlags = std::uint16_t((m_playbackFlags | kFlagUnderflow) & ~kFlagShutter);
        m_buffer.clear();
        m_bufferAt = 0;
    }
}

void EtherDreamEmulator::handleInput()
{
    // One read may bring several commands or part of one; what is incomplete stays in m_in for the
    // next read.
    while (m_client >= 0 && takeCommand()) {
    }
}

// Returns false, with the input untouched, while the next command is incomplete. Otherwise it
// takes that command out whole and answers it. Refused commands are taken out too, so the stream
// stays in step.
bool EtherDreamEmulator::takeCommand()
{
    if (m_in.empty())
        return false;
    const std::uint8_t command = m_in[0];
    std::size_t size = 1;
    // A data command's length is known only once its count has come: 80 points make 3 + 18 * 80 =
    // 1443 bytes. Until then 3 is asked for, which just waits for the count.
    if (command == 'b')
        size = 7;
    else if (command == 'q')
        size = 5;
    else if (command == 'd')
        size = m_in.size() >= 3 ? 3 + kPointBytes * read16(&m_in[1]) : 3;
    if (m_in.size() < size)
        return false;
    const std::vector<std::uint8_t> bytes(m_in.begin(), m_in.begin() + std::ptrdiff_t(size));
    m_in.erase(m_in.begin(), m_in.begin() + std::ptrdiff_t(size));
    m_record.commands.push_back(char(command));
    const std::size_t fullness = m_buffer.size() - m_bufferAt;
    const bool stopped = m_lightEngine == kLightEmergencyStop;

    switch (command) {
    case 'p':
        if (stopped)
            return answer(kStopped, command), true;
        if (m_playback != kIdle)
            return answer(kInvalid, command), true;
        m_playback = kPrepared;
        m_playbackFlags = 0;
        m_buffer.clear();
        m_bufferAt = 0;
        m_pointCount = 0;
        return answer(kAck, command), true;
    case 'b':
        if (stopped)
            return answer(kStopped, command), true;
        if (m_playback != kPrepared)
            return answer(kInvalid, command), true;
        m_rate = read32(&bytes[3]);
        m_record.begins.push_back(m_rate);
        m_playback = kPlaying;
        m_playbackFlags = kFlagShutter;
        // The start time and the count of points played belong together: advance() subtracts the
        // count from what is due since this time, and the difference is unsigned.
        m_beganAt = Clock::now();
        m_playedSinceBegin = 0;
        m_dataSinceBegin = 0;
        return answer(kAck, command), true;
    case 'q':
        return answer(m_playback == kIdle ? kInvalid : kAck, command), true;
    case 'd': {
        if (stopped)
            return answer(kStopped, command), true;
        const std::size_t n = read16(&bytes[1]);
        if (m_refuseNext) {
            const char response = m_refuseNext;
            m_refuseNext = 0;
            if (response == kInvalid) {
                m_playback = kIdle;
                m_playbackFlags = 0;
                m_buffer.clear();
                m_bufferAt = 0;
            }
            return answer(std::uint8_t(response), command), true;
        }
        if (m_playback == kIdle)
            return answer(kInvalid, command), true;
        // All or nothing: with room for 1800 points and 1750 waiting, a command of 80 is refused
        // whole, while one of 50 fits exactly.
        if (fullness + n > m_options.capacity)
            return answer(kFull, command), true;
        if (m_playback == kPlaying) {
            ++m_dataSinceBegin;
            // The fullness before this command's points are added, so the record shows how near to
            // dry the client let the buffer come. A negative value means none noted yet.
            if (m_record.lowestFullness < 0 || std::int64_t(fullness) < m_record.lowestFullness)
                m_record.lowestFullness = std::int64_t(fullness);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint8_t* p = &bytes[3 + k * kPointBytes];
            m_buffer.push_back({read16(p), std::int16_t(read16(p + 2)), std::int16_t(read16(p + 4)), read16(p + 6),
                                read16(p + 8), read16(p + 10), read16(p + 12), read16(p + 14), read16(p + 16)});
        }
        return answer(kAck, command), true;
    }
    case 's':
        if (m_playback == kIdle)
            return answer(kInvalid, command), true;
        m_playback = kIdle;
        m_playbackFlags = 0;
        m_buffer.clear();
        m_bufferAt = 0;
        return answer(kAck, command), true;
    case 0xff:
    case 0x00:
        m_lightEngine = kLightEmergencyStop;
        m_playback = kIdle;
        m_playbackFlags = kFlagEmergencyStop;
        m_buffer.clear();
        m_bufferAt = 0;
        return answer(kAck, command), true;
    case 'c':
        // Playback stays idle after a stop is cleared, so the client has to prepare and begin
        // again.
        m_lightEngine = kLightReady;
        m_playbackFlags = 0;
        return answer(kAck, command), true;
    case '?':
        return answer(kAck, command), true;
    default:
        return answer(kInvalid, command), true;
    }
}

std::vector<std::uint8_t> EtherDreamEmulator::statusBytes() const
{
    // Twenty bytes, the same in every answer and broadcast; the order of the lines is the layout.
    std::vector<std::uint8_t> s;
    s.push_back(0); // protocol
    s.push_back(m_lightEngine);
    s.push_back(m_playback);
    s.push_back(0); // source: the network stream
    le16(s, m_lightEngine == kLightEmergencyStop ? 1 : 0);
    le16(s, m_playbackFlags);
    le16(s, 0);
    le16(s, std::uint16_t(m_buffer.size() - m_bufferAt));
    le32(s, m_playback == kPlaying ? m_rate : 0);
    le32(s, m_pointCount);
    return s;
}

void EtherDreamEmulator::answer(std::uint8_t response, std::uint8_t command)
{
    if (response != kAck)
        ++m_record.refusals;
    std::vector<std::uint8_t> a{response, command};
    // Taken after the command has done its work, so the answer to a 'p' already shows the prepared
    // state. With the two bytes before it, an answer is 22 bytes.
    const std::vector<std::uint8_t> s = statusBytes();
    a.insert(a.end(), s.begin(), s.end());
    // The client reads its answers at once; a full socket would be a client that does not.
    [[maybe_unused]] const ssize_t sent = ::send(m_client, a.data(), a.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void EtherDreamEmulator::broadcast()
{
    std::vector<std::uint8_t> b(m_options.mac.begin(), m_options.mac.end());
    le16(b, 3);  // hardware revision
    le16(b, 30); // software revision
    le16(b, m_options.capacity);
    le32(b, m_options.maxPointRate);
    const std::vector<std::uint8_t> s = statusBytes();
    b.insert(b.end(), s.begin(), s.end());
    // The broadcast address of the loopback network, so the packets stay on this machine.
    const sockaddr_in to = loopback("127.255.255.255", m_options.broadcastPort);
    ::sendto(m_udp, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void EtherDreamEmulator::closeClient()
{
    if (m_client < 0)
        return;
    ::close(m_client);
    m_client = -1;
    // Half a command from the old client would otherwise be read as the start of the next one's.
    m_in.clear();
    // A DAC whose client goes stops playing.
    m_playback = kIdle;
    // Keeps the emergency stop's bit alone; m_lightEngine is left as it is too, so a stop outlasts
    // the client and the next one has to clear it.
    m_playbackFlags &= kFlagEmergencyStop;
    m_buffer.clear();
    m_bufferAt = 0;
}

} // namespace orvanta::sequence::testing
