/*
 * Streams laser points to an Ether Dream DAC over TCP from a background thread, and finds such
 * DACs by listening for their UDP broadcasts. start() creates an EtherDreamRun, shared by the
 * output and its Sender, and the Sender resolves, connects, starts playback and then keeps the
 * DAC's buffer topped up. Frames travel from the shared LaserFeed through LaserPasses into the
 * frame being sent, then the pending points, then a data command. Commands go in lock step: one is
 * sent, its answer is read, and that answer decides the next step. Stops and disarms set a flag
 * first and then wake the sender through an eventfd. arm() takes effect after start(), which
 * itself disarms.
 */
#include "export/ether_dream_output.h"
#include "export/file_descriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvanta::sequence {

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// Sorts an errno value into the kinds the user is told apart; anything unlisted becomes Socket.
// The kind later picks the stop reason through stopReasonOf(), so moving a case here can also
// change what onStopped reports: ECONNRESET gives DacGone, while ETIMEDOUT gives Unreachable and
// so ends as NetworkError.
EtherDreamError errorOf(int error, const std::string& where)
{
    EtherDreamError e;
    switch (error) {
    case ECONNREFUSED:
        e.kind = EtherDreamError::Kind::Refused;
        break;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case EADDRNOTAVAIL:
    case ETIMEDOUT:
        e.kind = EtherDreamError::Kind::Unreachable;
        break;
    case ECONNRESET:
    case EPIPE:
        e.kind = EtherDreamError::Kind::DacGone;
        break;
    default:
        e.kind = EtherDreamError::Kind::Socket;
        break;
    }
    e.message = where + ": " + errorText(error);
    e.code = error;
    return e;
}

// Coarser than the error kinds: Refused, Unreachable and Socket all fall to NetworkError. Protocol
// shares DacRefused, and stream() relies on that reason to send a last stop command, since the
// connection is still open in both cases.
EtherDreamStopReason stopReasonOf(EtherDreamError::Kind kind)
{
    switch (kind) {
    case EtherDreamError::Kind::HostNotFound:
        return EtherDreamStopReason::HostNotFound;
    case EtherDreamError::Kind::DacGone:
        return EtherDreamStopReason::DacGone;
    case EtherDreamError::Kind::DacRefused:
    case EtherDreamError::Kind::Protocol:
        return EtherDreamStopReason::DacRefused;
    default:
        return EtherDreamStopReason::NetworkError;
    }
}

// True for a literal IPv4 or IPv6 address, false for a name such as localhost. resolve() uses it
// to tell a lookup that may block for long from one that needs no name server.
bool isNumericHost(const std::string& host)
{
    in6_addr a6;
    in_addr a4;
    return ::inet_pton(AF_INET, host.c_str(), &a4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

// How long a stop waits for a connected sender to say goodbye; the sender's own goodbye is
// bounded well below this.
constexpr auto kStopWait = std::chrono::milliseconds(300);
// What the goodbye gives a command cut off half-way, and the DAC's answer to the last one.
constexpr auto kFarewellWait = std::chrono::milliseconds(50);
// With the buffer full enough, a ping this often keeps the status fresh.
constexpr auto kPingInterval = std::chrono::milliseconds(100);
// Recoveries this close together are news for the user.
constexpr std::size_t kUnsteadyRecoveries = 3;
// Told at three within the window: recoveries at 0, 4 and 9 s are reported, while at 0, 6 and 12 s
// the first has dropped out by the third and nothing is said.
constexpr auto kUnsteadyWindow = std::chrono::seconds(10);
// A DAC that refuses this many fresh starts in a row will not play.
constexpr int kMaxRefusedStarts = 5;

} // namespace

// The state that the output and its sender thread share. Both hold it by shared_ptr, so a sender
// left behind by a stop can still read its flags and close its gate after the output has gone or
// begun another run.
struct EtherDreamRun {
    enum Phase { Resolving, Connecting, Streaming };

    // Set before the eventfd is written, so a sender woken by it finds the flag already up. It is
    // not lowered again; a new start makes a new run.
    std::atomic<bool> stopRequested{false};
    // Set before stopRequested, so that a sender which has seen the stop also sees which farewell
    // to send.
    std::atomic<bool> emergency{false};
    // Raised before onStopped is called, so that isRunning() is already false inside that handler.
    std::atomic<bool> ended{false};
    // Written by the sender, read by end() to choose how long to wait. Resolving means the thread
    // may sit in a lookup that the eventfd cannot interrupt.
    std::atomic<int> phase{Resolving};
    // Wakes the sender for a stop.
    FileDescriptor wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};

    // The events pass here; a stop that leaves the sender behind closes the gate.
    std::mutex eventsMutex;
    // Guarded by eventsMutex, which is held during the handlers too. Closing the gate therefore
    // waits for a handler in progress, and no event follows once it is closed.
    bool eventsOpen = true;

    // Guards finished, the flag end() waits on. It differs from ended: it goes up after the last
    // event, so a stop that sees it can join without waiting on a handler.
    std::mutex endMutex;
    std::condition_variable endChanged;
    bool finished = false;

    // Adds one to the eventfd's count. Several wakes before the sender looks add up, and one read
    // clears them together, so what to do must be read from the flags and the feed, not from the
    // number of wakes.
    void wakeSender() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake.get(), &one, sizeof one);
    }
};

namespace {

// One run of the sender: from resolving the host to the connection's close.
class Sender {
public:
    // Turns the buffer marks from times into points at this run's rate. At 30000 points per
    // second, marks of 20 and 40 ms give a low of 600, a high of 1200 and a refill level of 900.
    Sender(std::shared_ptr<EtherDreamRun> run, std::shared_ptr<LaserFeed> feed, EtherDreamOutputEvents events,
           EtherDreamBuffering buffering, EtherDreamResolver resolver, std::string host, std::uint16_t port,
           std::int32_t pointsPerSecond, bool clearEmergency)
        : m_run(std::move(run)), m_passes(std::move(feed)), m_events(std::move(events)), m_buffering(buffering),
          m_resolver(std::move(resolver)),
          m_host(std::move(host)), m_port(port), m_rate(pointsPerSecond), m_clearEmergency(clearEmergency)
    {
        const auto points = [this](Micros t) { return std::int64_t(t.count()) * m_rate / 1000000; };
        // One point below the capacity, so that the high mark cannot ask for a completely full
        // buffer. With a capacity of 1800, a 40 ms mark at 60000 points per second asks for 2400
        // and is held to 1799.
        const std::int64_t most = std::max<std::int64_t>(2, std::int64_t(m_buffering.capacity) - 1);
        m_high = std::clamp<std::int64_t>(points(m_buffering.highMark), 2, most);
        // The bounds keep 1 <= low < high, and so the refill level stays below the high mark too.
        // A top-up at or below the refill level thus asks for at least one point.
        m_low = std::clamp<std::int64_t>(points(m_buffering.lowMark), 1, m_high - 1);
        // Topped up half-way between the low mark and the high one: room for a wake-up that comes
        // late on a loaded machine, and few wake-ups.
        m_refill = (m_low + m_high) / 2;
        // The blank frame is the one repeated if the first pass comes without a change. Placing
        // m_at at its end makes the first sendData() ask for a pass instead of sending the blank.
        m_frame = etherDreamPointsOf(idnBlankSamples());
        m_at = m_frame.size();
    }

    // The thread's body. The order of its ending matters: the socket is closed and ended is raised
    // before onStopped, so the handler sees an output that no longer runs; finished comes last, so
    // that a waiting stop returns after the handlers are done.
    void run()
    {
        // Named for the thread lists of top and the debugger.
        ::pthread_setname_np(::pthread_self(), kEtherDreamSenderThreadName);
        if (open())
            stream();
        m_socket.reset();
        m_run->ended = true;
        emitStopped();
        {
            const std::lock_guard<std::mutex> lock(m_run->endMutex);
            m_run->finished = true;
        }
        m_run->endChanged.notify_all();
    }

private:
    // What the stream does next. Recover asks for playback to be started again on the same
    // connection; Stop means a stop was requested; Fail means fail() has already set the reason
    // and told the error, so callers just pass it up.
    enum class Step { Ok, Recover, Stop, Fail };

    std::string where() const { return m_host + " port " + std::to_string(m_port); }

    // Calls the handler on the sender's thread with eventsMutex held. A handler may call stop():
    // end() recognises the thread and returns before it would take this mutex a second time.
    void emitError(const EtherDreamError& error)
    {
        const std::lock_guard<std::mutex> lock(m_run->eventsMutex);
        if (m_run->eventsOpen && m_events.onError)
            m_events.onError(error);
    }

    void emitStopped()
    {
        const std::lock_guard<std::mutex> lock(m_run->eventsMutex);
        if (m_run->eventsOpen && m_events.onStopped)
            m_events.onStopped(m_reason);
    }

    // Ends the run. The reason is stored first and reported later by emitStopped(), so onError
    // comes before onStopped.
    Step fail(const EtherDreamError& error)
    {
        m_reason = stopReasonOf(error.kind);
        emitError(error);
        return Step::Fail;
    }

    bool stopRequested() const { return m_run->stopRequested; }

    // Sets the eventfd's count back to zero. Without it poll() would find the descriptor readable
    // again at once and the waiting loops would spin. The descriptor is non-blocking, so reading
    // it with nothing there does not hang.
    void drainWake() const
    {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t got = ::read(m_run->wake.get(), &count, sizeof count);
    }

    using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

    // Resolves the host and connects, IPv4 addresses first; false when it ended before streaming.
    bool open()
    {
        const AddressList found = resolve();
        if (!found)
            return false;
        std::vector<const addrinfo*> addresses;
        for (const addrinfo* a = found.get(); a; a = a->ai_next)
            addresses.push_back(a);
        // Stable, so the resolver's preference holds within each family: v6a, v4a, v6b, v4b
        // becomes v4a, v4b, v6a, v6b.
        std::stable_partition(addresses.begin(), addresses.end(),
                              [](const addrinfo* a) { return a->ai_family == AF_INET; });
        int lastError = EADDRNOTAVAIL;
        // The addresses are tried one after another, each with its own connect timeout, so a host
        // with three silent addresses takes three timeouts to fail. The error told is that of the
        // last one tried.
        for (const addrinfo* a : addresses) {
            switch (connectTo(*a, lastError)) {
            case Attempt::Connected:
                return true;
            case Attempt::Stopped:
                return false;
            case Attempt::Failed:
                break;
            }
        }
        fail(errorOf(lastError, "Cannot reach the Ether Dream at " + where()));
        return false;
    }

    // The host's addresses; none when it cannot be found (told) or a stop came meanwhile.
    AddressList resolve()
    {
        // A numeric address needs no lookup, so a stop may already count on the sender ending soon
        // and wait for it.
        if (isNumericHost(m_host))
            m_run->phase = EtherDreamRun::Connecting;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(m_port);
        const int rc = m_resolver ? m_resolver(m_host.c_str(), service.c_str(), &hints, &found)
                                  : ::getaddrinfo(m_host.c_str(), service.c_str(), &hints, &found);
        // From here on a stop is noticed quickly, so end() gives the sender its full wait instead
        // of leaving it behind.
        m_run->phase = EtherDreamRun::Connecting;
        AddressList owner(rc == 0 ? found : nullptr, &::freeaddrinfo);
        // Looked at before the lookup's result: a stop that came during a failed lookup ends the
        // run as requested, not as a host that was not found. The owner frees the list on the way
        // out.
        if (stopRequested())
            return AddressList(nullptr, &::freeaddrinfo);
        if (rc != 0) {
            // EAI_SYSTEM is the one code whose reason lies in errno; the others have their own
            // text from gai_strerror().
            const std::string why = rc == EAI_SYSTEM ? errorText(errno) : ::gai_strerror(rc);
            fail({EtherDreamError::Kind::HostNotFound, "Cannot find " + m_host + ": " + why, 0, why});
        }
        return owner;
    }

    enum class Attempt { Connected, Failed, Stopped };

    // Connects to one address within the connect timeout; a failure leaves its errno in lastError.
    Attempt connectTo(const addrinfo& a, int& lastError)
    {
        // Non-blocking, so that connect() returns at once and the wait can be shared with the
        // eventfd. The descriptor closes itself on each early return and moves to m_socket on
        // success.
        FileDescriptor fd(::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol));
        if (!fd) {
            lastError = errno;
            return Attempt::Failed;
        }
        if (::connect(fd.get(), a.ai_addr, a.ai_addrlen) != 0 && errno != EINPROGRESS) {
            lastError = errno;
            return Attempt::Failed;
        }
        pollfd fds[2] = {{fd.get(), POLLOUT, 0}, {m_run->wake.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, int(m_buffering.connectTimeout.count()));
        // Comes before the poll result is judged, so that a stop does not count as a failed
        // address and send open() on to the next one.
        if (stopRequested())
            return Attempt::Stopped;
        if (ready <= 0) {
            lastError = ready == 0 ? ETIMEDOUT : errno;
            return Attempt::Failed;
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            lastError = error;
            return Attempt::Failed;
        }
        // Commands are small and each waits for its answer; with Nagle's algorithm on, the end of
        // one could be held back in the kernel and eat into the buffer's reserve.
        const int on = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_socket = std::move(fd);
        m_run->phase = EtherDreamRun::Streaming;
        return Attempt::Connected;
    }

    // The life of a connection. The first answer is read before anything is sent, as it supplies
    // the status that the next steps judge. After that the loop either starts playback, when
    // needBegin is set, or services the buffer. It is left by a stop or a failure.
    void stream()
    {
        Step step = readAnswer(m_buffering.answerTimeout);
        if (step == Step::Ok)
            step = clearEmergencyStop();
        bool needBegin = true;
        int refusedStarts = 0;
        while (step == Step::Ok || step == Step::Recover) {
            if (stopRequested()) {
                step = Step::Stop;
                break;
            }
            // A disarm reaches this line by way of waitUntil(), which returns early for it. The
            // restart then has beginPlayback() stop the DAC, if it is not idle, and fill it from
            // the next pass.
            if (!needBegin && m_passes.mustEndPass()) {
                darken();
                needBegin = true;
            }
            if (needBegin) {
                step = beginPlayback();
                if (step == Step::Ok) {
                    needBegin = false;
                } else if (step == Step::Recover) {
                    // Counts starts that came back as Recover; the fifth ends the run, after four
                    // retries.
                    if (++refusedStarts >= kMaxRefusedStarts) {
                        step = fail({EtherDreamError::Kind::DacRefused,
                                     "The Ether Dream at " + where() + " refuses to play"});
                        break;
                    }
                    // Give the DAC a moment before the next try.
                    step = waitUntil(Clock::now() + std::chrono::milliseconds(20));
                }
            } else {
                step = serviceBuffer();
                // An accepted begin is not enough to clear the count: the DAC has to report that
                // it is playing after a round of service. Otherwise a DAC that takes the begin and
                // stops at once would have its refusals forgotten.
                if (step == Step::Ok && m_status.playbackState == kEtherDreamPlaying)
                    refusedStarts = 0;
                if (step == Step::Recover) {
                    noteRecovery();
                    needBegin = true;
                }
            }
        }
        // On a stop the reason is decided here, from the emergency flag, and the same flag picks
        // the command of the farewell.
        if (step == Step::Stop) {
            m_reason = m_run->emergency ? EtherDreamStopReason::EmergencyStop : EtherDreamStopReason::Requested;
            farewell(m_run->emergency);
        } else if (m_reason == EtherDreamStopReason::DacRefused) {
            // The DAC still listens: it is told to stop before the close.
            farewell(false);
        }
    }

    // The start after an emergency stop (this output's, or one the DAC is still in) clears it.
    Step clearEmergencyStop()
    {
        // Either the light engine's state or the playback flag is enough to ask for the clear.
        // Without both, and with no earlier emergency stop of this output, no command is sent.
        const bool stopped = m_status.lightEngineState == kEtherDreamLightEmergencyStop
                             || (m_status.playbackFlags & kEtherDreamPlaybackEmergencyStop);
        if (!m_clearEmergency && !stopped)
            return Step::Ok;
        const std::array<std::uint8_t, 1> clear = etherDreamCommand(kEtherDreamClearEmergencyStop);
        const Step step = exchange(clear);
        if (step != Step::Ok)
            return step;
        // Judged by the status that came with the answer, not by the response code: a DAC still in
        // its emergency stop ends the run.
        if (m_status.lightEngineState == kEtherDreamLightEmergencyStop)
            return fail({EtherDreamError::Kind::DacRefused,
                         "The Ether Dream at " + where() + " stays in its emergency stop"});
        return Step::Ok;
    }

    // Prepare, fill the buffer to the high mark, begin.
    Step beginPlayback()
    {
        // Stops estimatedFullness() from counting points as played, and keeps waitUntil() from
        // being cut short by a disarm while nothing plays.
        m_playing = false;
        if (m_status.playbackState != kEtherDreamIdle) {
            const Step step = exchange(etherDreamCommand(kEtherDreamStop));
            if (step != Step::Ok)
                return step;
            if (const Step s = checkRefusal(); s != Step::Ok)
                return s;
        }
        Step step = exchange(etherDreamCommand(kEtherDreamPrepare));
        if (step != Step::Ok)
            return step;
        if (const Step s = checkRefusal(); s != Step::Ok)
            return s;
        if (m_answer.response != kEtherDreamAck)
            return Step::Recover;
        // Fills from what the DAC reports after the prepare. If nothing is missing, sendData()
        // sends a ping instead, so m_answer still belongs to a command just sent.
        step = sendData(std::max<std::int64_t>(0, m_high - m_status.bufferFullness));
        if (step != Step::Ok)
            return step;
        if (m_answer.response != kEtherDreamAck)
            return Step::Recover;
        step = exchange(etherDreamBegin(0, std::uint32_t(m_rate)));
        if (step != Step::Ok)
            return step;
        if (const Step s = checkRefusal(); s != Step::Ok)
            return s;
        if (m_answer.response != kEtherDreamAck)
            return Step::Recover;
        // Set after the begin is acknowledged; from the time of that answer the estimate lets the
        // buffer run down.
        m_playing = true;
        return Step::Ok;
    }

    // The DAC's own emergency stop ends the output: it is never cleared behind the user's back.
    Step checkRefusal()
    {
        if (m_answer.response == kEtherDreamStopped || m_status.lightEngineState == kEtherDreamLightEmergencyStop)
            return fail({EtherDreamError::Kind::DacRefused,
                         "The Ether Dream at " + where() + " went into its emergency stop"});
        return Step::Ok;
    }

    // What the last answer says of a stream that should be playing.
    Step checkPlaying()
    {
        if (const Step s = checkRefusal(); s != Step::Ok)
            return s;
        // An underflow counts as not playing even if the state still says playing, since the
        // stream has already been broken and has to be begun again.
        const bool playing =
            m_status.playbackState == kEtherDreamPlaying && !(m_status.playbackFlags & kEtherDreamUnderflow);
        if (!playing || m_answer.response == kEtherDreamInvalid)
            return Step::Recover;
        // "Full" on a stream that plays: the points wait and go with the next top-up.
        return Step::Ok;
    }

    // The points in the DAC's buffer now: its last answer less what it played since.
    std::int64_t estimatedFullness(Clock::time_point now) const
    {
        std::int64_t fullness = m_status.bufferFullness;
        if (m_playing) {
            const auto since = std::chrono::duration_cast<Micros>(now - m_statusAt).count();
            fullness -= since * m_rate / 1000000;
        }
        return std::max<std::int64_t>(0, fullness);
    }

    // Tops the buffer up when it is down to the refill level, pings when nothing else was said for a
    // while, and sleeps until the next top-up is due.
    Step serviceBuffer()
    {
        Clock::time_point now = Clock::now();
        const std::int64_t fullness = estimatedFullness(now);
        if (fullness <= m_refill) {
            const Step step = sendData(m_high - fullness);
            if (step != Step::Ok)
                return step;
            if (const Step s = checkPlaying(); s != Step::Ok)
                return s;
        } else if (now - m_commandAt >= kPingInterval) {
            const Step step = exchange(etherDreamCommand(kEtherDreamPing));
            if (step != Step::Ok)
                return step;
            if (const Step s = checkPlaying(); s != Step::Ok)
                return s;
        }
        now = Clock::now();
        const std::int64_t above = estimatedFullness(now) - m_refill;
        Clock::time_point due = now;
        // The time until the level has sunk to the refill mark: 300 points above it at 30000
        // points per second are 10000 microseconds. At or below the mark, due stays at now and the
        // next round follows at once.
        if (above > 0)
            due += Micros(above * 1000000 / m_rate);
        // Wakes for the ping as well, so that an underflow is noticed even when the next top-up is
        // far off.
        due = std::min(due, m_commandAt + kPingInterval);
        return waitUntil(due);
    }

    // At the end of a frame: the points of the next pass, through the profile, lit when armed.
    void takeNextFrame()
    {
        const LaserPass pass = m_passes.next();
        if (pass.frameError)
            emitError({EtherDreamError::Kind::BadFrame, *pass.frameError, 0, *pass.frameError});
        if (pass.changed || m_frame.empty())
            m_frame = etherDreamPointsOf(idnSamplesOf(*pass.points));
    }

    // Disarmed while a lit frame goes out: the frame is cut short and the points not yet played
    // are dropped; the stream is begun again with the next, dark one.
    void darken()
    {
        m_at = m_frame.size();
        m_pending.clear();
    }

    // Sends the next `count` points of the stream; the points the DAC did not take are sent again.
    Step sendData(std::int64_t count)
    {
        // A single command carries a limited number of points. If more were asked for, the level
        // stays low and the following rounds of serviceBuffer() bring the rest.
        count = std::min<std::int64_t>(count, std::int64_t(kEtherDreamMaxPointsPerData));
        if (count <= 0)
            return exchange(etherDreamCommand(kEtherDreamPing));
        // Collects points across frame ends. With 120 wanted, none pending and 50 left in the
        // frame, those 50 are taken, then 70 from the start of the next. Points left over from an
        // earlier refusal come first, so the order of the stream is kept.
        while (std::int64_t(m_pending.size()) < count) {
            if (m_at >= m_frame.size()) {
                takeNextFrame();
                m_at = 0;
            }
            const std::size_t take = std::min(m_frame.size() - m_at, std::size_t(count) - m_pending.size());
            m_pending.insert(m_pending.end(), m_frame.begin() + std::ptrdiff_t(m_at),
                             m_frame.begin() + std::ptrdiff_t(m_at + take));
            m_at += take;
        }
        m_out.clear();
        appendEtherDreamData(m_out, std::span(m_pending).first(std::size_t(count)));
        const Step step = exchange(m_out);
        // Points leave the queue when the DAC acknowledges them. After a "full" they stay, and the
        // next call sends them again: with 300 pending and 200 asked for, no new ones are taken
        // and 100 remain.
        if (step == Step::Ok && m_answer.response == kEtherDreamAck)
            m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(count));
        return step;
    }

    // Keeps the times of recent recoveries and drops those older than the window. The user is told
    // once in a run, however often the stream is lost afterwards.
    void noteRecovery()
    {
        const Clock::time_point now = Clock::now();
        m_recoveries.push_back(now);
        while (!m_recoveries.empty() && now - m_recoveries.front() > kUnsteadyWindow)
            m_recoveries.pop_front();
        if (m_recoveries.size() >= kUnsteadyRecoveries && !m_toldUnsteady) {
            m_toldUnsteady = true;
            emitError({EtherDreamError::Kind::Unsteady,
                       "The Ether Dream at " + where() + " keeps losing the stream; it is started again each time"});
        }
    }

    // Sends a command and reads its answer into m_answer and m_status.
    template <typename Bytes>
    Step exchange(const Bytes& command)
    {
        const Step step = sendAll(std::span<const std::uint8_t>(command.data(), command.size()));
        if (step != Step::Ok)
            return step;
        // Taken once the whole command is out; the ping interval counts from here.
        m_commandAt = Clock::now();
        return readAnswer(m_buffering.answerTimeout);
    }

    // Sends the whole command. A stop that comes half-way lets it finish for a short while, so
    // that the stop that follows is read as a command.
    Step sendAll(std::span<const std::uint8_t> bytes)
    {
        // Empty until a stop is seen with the command half sent. Sending goes on from there, but
        // giveUp is drawn in to 50 ms at most, so that a stop does not sit out the full answer
        // timeout.
        std::optional<Clock::time_point> stopBy;
        Clock::time_point giveUp = Clock::now() + m_buffering.answerTimeout;
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_socket.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(errorOf(errno, "Cannot send to the Ether Dream at " + where()));
            if (stopRequested() && !stopBy) {
                // Nothing of this command has gone out, so it can be dropped whole and the
                // farewell starts on a command boundary.
                if (sent == 0)
                    return Step::Stop;
                stopBy = Clock::now() + kFarewellWait;
                giveUp = std::min(giveUp, *stopBy);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
            if (left <= 0) {
                if (stopBy) {
                    // The DAC has part of a command and would take the next byte as more of it.
                    // The flag makes farewell() send nothing.
                    m_commandCut = true;
                    return Step::Stop;
                }
                return fail({EtherDreamError::Kind::DacGone,
                             "The Ether Dream at " + where() + " takes no more data"});
            }
            pollfd fds[2] = {{m_socket.get(), POLLOUT, 0}, {m_run->wake.get(), POLLIN, 0}};
            // The time left was cut down to whole milliseconds: with 12.7 ms to go, left is 12 and
            // poll() gets 13, so it wakes past the deadline instead of just short of it.
            if (::poll(fds, 2, int(left) + 1) > 0 && (fds[1].revents & POLLIN))
                drainWake();
        }
        return Step::Ok;
    }

    // Reads one answer, within the timeout; a stop cuts the wait short.
    Step readAnswer(std::chrono::milliseconds timeout)
    {
        const Clock::time_point giveUp = Clock::now() + timeout;
        while (m_in.size() < kEtherDreamAnswerSize) {
            std::uint8_t buffer[256];
            // Asks for no more than what is missing from one answer. Extra bytes stay in the
            // socket, where waitUntil() finds them and reports them.
            const ssize_t n = ::recv(m_socket.get(), buffer, kEtherDreamAnswerSize - m_in.size(), MSG_DONTWAIT);
            if (n > 0) {
                m_in.insert(m_in.end(), buffer, buffer + n);
                continue;
            }
            if (n == 0)
                return fail({EtherDreamError::Kind::DacGone,
                             "The Ether Dream at " + where() + " closed the connection"});
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(errorOf(errno, "Lost the Ether Dream at " + where()));
            // Reached when no data is waiting, so an answer that is already there is still read in
            // spite of a stop.
            if (stopRequested())
                return Step::Stop;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
            if (left <= 0)
                return fail({EtherDreamError::Kind::DacGone, "The Ether Dream at " + where() + " stopped answering"});
            pollfd fds[2] = {{m_socket.get(), POLLIN, 0}, {m_run->wake.get(), POLLIN, 0}};
            if (::poll(fds, 2, int(left) + 1) > 0 && (fds[1].revents & POLLIN))
                drainWake();
        }
        const std::optional<EtherDreamAnswer> answer = parseEtherDreamAnswer(m_in);
        m_in.clear();
        m_answer = *answer;
        m_status = m_answer.status;
        // The moment of arrival stands for the moment of the status; estimatedFullness() counts
        // the played points from it.
        m_statusAt = Clock::now();
        return Step::Ok;
    }

    // Sleeps until `due`; wakes early for a stop, or for a DAC that closes or speaks unasked.
    Step waitUntil(Clock::time_point due)
    {
        for (;;) {
            if (stopRequested())
                return Step::Stop;
            const Clock::time_point now = Clock::now();
            // The disarm check applies while playing: the early Ok takes stream() back to its own
            // check, which darkens the output.
            if (now >= due || (m_playing && m_passes.mustEndPass()))
                return Step::Ok;
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
            const timespec timeout{time_t(wait / 1000000000), long(wait % 1000000000)};
            pollfd fds[2] = {{m_socket.get(), POLLIN, 0}, {m_run->wake.get(), POLLIN, 0}};
            // ppoll() rather than poll() for its finer timeout: a millisecond is 30 points at
            // 30000 points per second.
            if (::ppoll(fds, 2, &timeout, nullptr) < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errorOf(errno, "Cannot wait for the Ether Dream at " + where()));
            }
            if (fds[1].revents & POLLIN)
                drainWake();
            if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                std::uint8_t byte;
                // Peeks, to tell a close, an error and stray data apart. No command is outstanding
                // here, so a byte from the DAC would be taken for the start of the next answer and
                // shift the ones after it; the run ends instead.
                const ssize_t n = ::recv(m_socket.get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK);
                if (n == 0)
                    return fail({EtherDreamError::Kind::DacGone,
                                 "The Ether Dream at " + where() + " closed the connection"});
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    return fail(errorOf(errno, "Lost the Ether Dream at " + where()));
                if (n > 0)
                    return fail({EtherDreamError::Kind::Protocol,
                                 "The Ether Dream at " + where() + " sent what it was not asked for"});
            }
        }
    }

    // The end of a stop: the stop or the emergency stop, at once, then the close. The DAC's answer
    // is given a moment, so that the close does not reset the connection under the command.
    void farewell(bool emergency)
    {
        if (m_commandCut)
            return;
        const std::uint8_t command = emergency ? kEtherDreamEmergencyStop : kEtherDreamStop;
        const Clock::time_point giveUp = Clock::now() + kFarewellWait;
        for (;;) {
            const ssize_t n = ::send(m_socket.get(), &command, 1, MSG_NOSIGNAL);
            if (n == 1)
                break;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd p{m_socket.get(), POLLOUT, 0};
            ::poll(&p, 1, int(left) + 1);
        }
        ::shutdown(m_socket.get(), SHUT_WR);
        // What arrives is thrown away, including the answer to a command that the stop overtook.
        // The loop ends when the DAC closes its side, on an error or at the deadline.
        for (;;) {
            std::uint8_t buffer[256];
            const ssize_t n = ::recv(m_socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return;
            if (n > 0)
                continue;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd p{m_socket.get(), POLLIN, 0};
            ::poll(&p, 1, int(left) + 1);
        }
    }

    std::shared_ptr<EtherDreamRun> m_run;
    LaserPasses m_passes;
    EtherDreamOutputEvents m_events;
    EtherDreamBuffering m_buffering;
    EtherDreamResolver m_resolver;
    std::string m_host;
    std::uint16_t m_port;
    // 64 bits wide because it is multiplied by microseconds: 100 ms at 30000 points per second is
    // 3000000000, more than 32 signed bits hold.
    std::int64_t m_rate;
    bool m_clearEmergency;

    // The buffer's levels in points.
    std::int64_t m_low = 0, m_refill = 0, m_high = 0;

    FileDescriptor m_socket;
    // Stays Requested unless fail() or the end of stream() changes it, which is what a stop during
    // the lookup or the connect reports.
    EtherDreamStopReason m_reason = EtherDreamStopReason::Requested;
    // m_in collects the bytes of the answer being read and is emptied once it is complete; m_out
    // is the data command, kept as a member so that its memory is used again.
    std::vector<std::uint8_t> m_in, m_out;
    EtherDreamAnswer m_answer;
    EtherDreamStatus m_status;
    Clock::time_point m_statusAt;
    Clock::time_point m_commandAt;
    bool m_playing = false;
    bool m_commandCut = false;

    // The frame being sent and the next of its points; the points taken but not yet accepted.
    std::vector<EtherDreamPoint> m_frame;
    std::size_t m_at = 0;
    std::vector<EtherDreamPoint> m_pending;

    std::deque<Clock::time_point> m_recoveries;
    bool m_toldUnsteady = false;
};

} // namespace

// A capacity of at least 3 leaves room for a high mark of 2 with a low mark of 1 below it. The
// marks are checked here as times; the Sender turns them into points once the rate is known.
EtherDreamOutput::EtherDreamOutput(EtherDreamOutputEvents events, EtherDreamBuffering buffering,
                                   EtherDreamResolver resolver)
    : m_events(std::move(events)), m_buffering(buffering), m_resolver(std::move(resolver)),
      m_feed(std::make_shared<LaserFeed>())
{
    if (m_buffering.capacity < 3)
        throw std::invalid_argument("Ether Dream buffer capacity below 3 points");
    if (m_buffering.lowMark.count() <= 0 || m_buffering.highMark <= m_buffering.lowMark)
        throw std::invalid_argument("Ether Dream buffer marks out of order");
}

EtherDreamOutput::~EtherDreamOutput()
{
    // Normally leaves no thread to collect. On the sender's own thread stop() returns with
    // m_sender still joinable, and destroying a joinable std::thread would terminate the program.
    stop();
    // Destroyed from its own events: the sender owns all it still uses and ends by itself.
    if (m_sender.joinable())
        m_sender.detach();
}

// The rate is checked before the running output is stopped, so a bad rate throws and leaves that
// output playing. Stopping the old run comes before the disarm and the new Sender, which uses the
// same feed.
void EtherDreamOutput::start(const std::string& host, std::uint16_t port, std::int32_t pointsPerSecond)
{
    if (pointsPerSecond < kEtherDreamMinPointsPerSecond || pointsPerSecond > kEtherDreamMaxPointsPerSecond)
        throw std::invalid_argument("point rate outside " + std::to_string(kEtherDreamMinPointsPerSecond) + ".."
                                    + std::to_string(kEtherDreamMaxPointsPerSecond) + " points per second");
    stop();
    auto run = std::make_shared<EtherDreamRun>();
    if (!run->wake)
        throw std::system_error(errno, std::system_category(), "eventfd");
    // Every start begins unarmed.
    m_feed->disarm();
    m_feed->rewind();
    auto sender = std::make_shared<Sender>(run, m_feed, m_events, m_buffering, m_resolver, host, port,
                                           pointsPerSecond, m_emergencyStopped);
    // Handed to this Sender and then forgotten, so one emergency stop leads to one clear.
    m_emergencyStopped = false;
    m_run = std::move(run);
    // The lambda holds the Sender by shared_ptr, which keeps it alive for a thread that end() or
    // the destructor has detached.
    m_sender = std::thread([sender] { sender->run(); });
}

void EtherDreamOutput::setFrame(std::shared_ptr<const engine::Frame> frame)
{
    // The feed is made once in the constructor and shared with the Sender of each run, so this
    // works with or without a run going on.
    m_feed->setFrame(std::move(frame));
}

void EtherDreamOutput::queueFrame(std::shared_ptr<const engine::Frame> frame)
{
    m_feed->queueFrame(std::move(frame));
}

void EtherDreamOutput::setProfile(const ProjectorProfile& profile)
{
    m_feed->setProfile(profile);
}

ProjectorProfile EtherDreamOutput::profile() const
{
    return m_feed->profile();
}

void EtherDreamOutput::setContent(LaserContent content)
{
    m_feed->setContent(content);
}

LaserContent EtherDreamOutput::content() const
{
    return m_feed->content();
}

// Does nothing without a running sender, so arming before start() has no effect.
void EtherDreamOutput::arm()
{
    if (isRunning())
        m_feed->arm();
}

// The feed is disarmed before the wake, so that the woken sender already finds the change. Without
// the wake it would sleep on until its next top-up or ping, up to 100 ms.
void EtherDreamOutput::disarm()
{
    m_feed->disarm();
    if (m_run)
        m_run->wakeSender();
}

bool EtherDreamOutput::isArmed() const
{
    return isRunning() && m_feed->isArmed();
}

void EtherDreamOutput::stop() { end(false); }

void EtherDreamOutput::emergencyStop() { end(true); }

// Common to both stops. Disarming comes first and happens even with no run. An emergency is also
// remembered on the output, so that the next start() asks the DAC to clear it.
void EtherDreamOutput::end(bool emergency)
{
    m_feed->disarm();
    if (emergency)
        m_emergencyStopped = true;
    if (!m_run)
        return;
    // A copy of its own, so that the mutexes and flags used below stay alive whatever becomes of
    // m_run.
    const std::shared_ptr<EtherDreamRun> run = m_run;
    if (emergency)
        run->emergency = true;
    run->stopRequested = true;
    run->wakeSender();
    // From the sender's own events the thread cannot wait for itself; the next start() or the
    // destructor collects it.
    if (m_sender.joinable() && std::this_thread::get_id() == m_sender.get_id())
        return;
    bool finished;
    {
        std::unique_lock<std::mutex> lock(run->endMutex);
        // A sender in its name lookup cannot be woken: it is left to end by itself.
        const auto wait = run->phase == EtherDreamRun::Resolving ? std::chrono::milliseconds(0) : kStopWait;
        // With a wait of zero the predicate is still checked once, so a sender that has already
        // finished is joined and not detached.
        finished = run->endChanged.wait_for(lock, wait, [&] { return run->finished; });
    }
    if (finished) {
        m_sender.join();
    } else {
        {
            // The sender did not end in time. Once the gate is closed its late events are dropped,
            // so after a stop from another thread no handler runs.
            const std::lock_guard<std::mutex> lock(run->eventsMutex);
            run->eventsOpen = false;
        }
        m_sender.detach();
    }
    m_run.reset();
}

// True from start() until the sender has closed its connection, so also while it still resolves or
// connects.
bool EtherDreamOutput::isRunning() const
{
    return m_run && !m_run->ended;
}

// Blocks the caller for the whole of listenFor, even after DACs were found, as others may still
// announce themselves. Failing to open or bind the socket throws; a quiet network gives an empty
// list.
std::vector<EtherDreamDac> scanEtherDreams(std::chrono::milliseconds listenFor, std::uint16_t port)
{
    FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!fd)
        throw std::system_error(errno, std::system_category(), "Ether Dream scan socket");
    // Allows the port to be shared with other listeners that set the same options, such as a
    // second program scanning at the same time.
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        throw std::system_error(errno, std::system_category(), "Ether Dream scan on port " + std::to_string(port));

    std::vector<EtherDreamDac> dacs;
    const auto deadline = Clock::now() + listenFor;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd.get(), POLLIN, 0};
        // A timeout or an interrupted wait goes back to the deadline check, which is what ends the
        // loop.
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        std::uint8_t buffer[1500];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_DONTWAIT, because a datagram that poll() announced may still be discarded by the
        // kernel, and a blocking read would then outlast the deadline.
        const ssize_t got = ::recvfrom(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            continue;
        const std::optional<EtherDreamBroadcast> broadcast = parseEtherDreamBroadcast({buffer, std::size_t(got)});
        if (!broadcast)
            continue;
        char host[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        // DACs repeat their broadcasts, so the pair of address and MAC decides: the first one
        // heard is kept, and the same MAC at another address makes a second entry.
        const bool known = std::any_of(dacs.begin(), dacs.end(), [&](const EtherDreamDac& d) {
            return d.host == host && d.broadcast.mac == broadcast->mac;
        });
        if (known)
            continue;
        EtherDreamDac dac;
        dac.name = "Ether Dream " + etherDreamMacText(broadcast->mac);
        dac.host = host;
        // The port for the connection, not the port parameter, which is where the broadcasts are
        // heard.
        dac.port = kEtherDreamPort;
        dac.address = "etherdream:" + dac.host;
        dac.broadcast = *broadcast;
        dacs.push_back(std::move(dac));
    }
    // Makes the list independent of the order in which the broadcasts came in; the host decides
    // between entries of the same name.
    std::sort(dacs.begin(), dacs.end(), [](const EtherDreamDac& a, const EtherDreamDac& b) {
        return std::tie(a.name, a.host) < std::tie(b.name, b.host);
    });
    return dacs;
}

} // namespace orvanta::sequence
