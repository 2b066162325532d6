#pragma once

// Live output to an Ether Dream DAC: a sender job with a thread of its own that streams the frames
// it is handed over TCP (export/ether_dream_protocol.h), and the scan that lists the DACs that
// announce themselves on the local networks.
//
// The output mirrors IdnOutput: setFrame() for the frame on show (scanned again and again),
// queueFrame() for each frame of a playback (each sent once, in order, at the laser's pace).
// Frames go out whole: a new frame starts where the one before ended. The sender keeps the DAC's
// buffer between the low and the high mark (10 ms and 30 ms of points), topping it up from the
// fullness of the DAC's last answer less the points played since, and sleeps in between. An
// under-run, or an answer of "invalid" or "buffer full", is recovered from: the stream is prepared
// and begun again and the frame goes on where it was; the output says so once if it keeps
// happening. stop() sends the DAC's stop and closes; emergencyStop() sends the emergency stop at
// once and closes; the next start clears the emergency stop before it prepares.
//
// Nothing the caller's thread does waits for the network: the name lookup and the connect run on
// the sender's thread, and a stop never waits for them (a sender still in its lookup is left to
// end by itself, and says nothing more).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <netdb.h>

#include "engine/frame.h"
#include "export/ether_dream_protocol.h"
#include "export/laser_feed.h"
#include "export/projector_profile.h"

namespace orvanta::sequence {

// The point rates the output accepts, points per second.
inline constexpr std::int32_t kEtherDreamMinPointsPerSecond = 1000;
inline constexpr std::int32_t kEtherDreamMaxPointsPerSecond = 100000;

// The buffer of the Ether Dream hardware, in points.
inline constexpr std::uint16_t kEtherDreamDefaultCapacity = 1800;

// The name of the sender's thread (at most 15 characters, as the system keeps them).
inline constexpr const char* kEtherDreamSenderThreadName = "etherdream-out";

// The most frames queueFrame() holds waiting, as for IDN.
inline constexpr std::size_t kEtherDreamMaxQueuedFrames = kLaserMaxQueuedFrames;

// One failure of an output, with a text for the user.
struct EtherDreamError {
    enum class Kind {
        HostNotFound, // the name did not resolve
        Unreachable,  // no route to the host, or it did not answer the connect
        Refused,      // nothing listens on the port
        Socket,       // any other failure of the socket
        DacGone,      // the connection closed, or the DAC stopped answering
        DacRefused,   // the DAC would not play: its own emergency stop, or it kept refusing
        Protocol,     // an answer that makes no sense
        Unsteady,     // the stream keeps under-running or being refused; it recovers each time
        BadFrame,     // a frame that cannot be sent; the output goes on with the one before it
    };
    EtherDreamError(Kind kind_ = Kind::Socket, std::string message_ = {}, int code_ = 0, std::string detail_ = {})
        : kind(kind_), message(std::move(message_)), code(code_), detail(std::move(detail_))
    {
    }

    Kind kind;
    std::string message; // in English
    int code;            // the system's error number, when it tells why
    std::string detail;  // why, in English, when no error number does (a name that did not resolve)
};

// Why an output ended.
enum class EtherDreamStopReason {
    Requested,     // stop(), start() again or the destructor
    EmergencyStop, // emergencyStop()
    HostNotFound,
    NetworkError,  // the connect failed, or the socket did
    DacGone,       // the connection closed or the DAC stopped answering
    DacRefused,    // the DAC would not play
};

// What an output reports, on the sender's thread: keep them short. onError comes once for each
// failure; onStopped once for each start, except for a start whose sender a stop left behind in
// its name lookup or connect (after stop() returns, no report of that start comes).
struct EtherDreamOutputEvents {
    std::function<void(const EtherDreamError&)> onError;
    std::function<void(EtherDreamStopReason)> onStopped;
};

// How the sender keeps the DAC's buffer.
struct EtherDreamBuffering {
    std::uint16_t capacity = kEtherDreamDefaultCapacity; // the DAC's buffer; never filled beyond it
    std::chrono::microseconds lowMark{10000};  // topped up before it falls below this much
    std::chrono::microseconds highMark{30000}; // filled up to this much
    std::chrono::milliseconds answerTimeout{1000}; // a DAC silent this long is gone
    std::chrono::milliseconds connectTimeout{3000};
};

// Looks a host up as getaddrinfo() does, and returns what it returns; the addresses it finds are
// released with freeaddrinfo(). Tests put a resolver of their own here.
using EtherDreamResolver =
    std::function<int(const char* host, const char* service, const ::addrinfo* hints, ::addrinfo** found)>;

// What the caller's thread and one run of the sender share; defined with the sender.
struct EtherDreamRun;

// The sender job. Its member functions are called from one thread.
class EtherDreamOutput {
public:
    // Without a resolver, names are looked up with getaddrinfo().
    explicit EtherDreamOutput(EtherDreamOutputEvents events = {}, EtherDreamBuffering buffering = {},
                              EtherDreamResolver resolver = {});
    // Stops the output as stop() does.
    ~EtherDreamOutput();
    EtherDreamOutput(const EtherDreamOutput&) = delete;
    EtherDreamOutput& operator=(const EtherDreamOutput&) = delete;

    // Starts streaming to the DAC at host (a name or an address) and port at the point rate; an
    // output already running is stopped first. Returns at once: the lookup and the connect happen
    // on the sender's thread, their failures arrive as onError and onStopped. The frames queued
    // before are sent first; with none, the last frame handed over. Throws std::invalid_argument
    // for a point rate outside the accepted range.
    void start(const std::string& host, std::uint16_t port, std::int32_t pointsPerSecond);

    // The frame to show from the end of the one being sent on, in place of all frames queued;
    // null shows nothing lit. Never blocks.
    void setFrame(std::shared_ptr<const engine::Frame> frame);

    // Puts a frame after those queued, as IdnOutput::queueFrame() does. Never blocks.
    void queueFrame(std::shared_ptr<const engine::Frame> frame);

    // The projector profile from the end of the frame being sent on, also for later starts.
    // Throws std::invalid_argument, naming the field, for a profile with a problem; the output
    // keeps the one it had.
    void setProfile(const ProjectorProfile& profile);
    ProjectorProfile profile() const;

    // What the output shows from the end of the frame being sent on: the frames or the test pattern.
    void setContent(LaserContent content);
    LaserContent content() const;

    // Lights a running output from the end of the frame being sent on. Nothing happens when none
    // runs: every start begins unarmed, its points all dark.
    void arm();
    // Darkens the output at once: the frame on its way is cut short, and the points waiting in
    // the DAC's buffer are dropped (the stream is begun again, dark).
    void disarm();
    // True while the output runs armed; a stop and a failure disarm it.
    bool isArmed() const;

    // Disarms, sends the DAC's stop and closes the connection. Waits for a connected sender to end (it
    // waits for no answer), never for a lookup or a connect. Called from an event, it only asks.
    void stop();

    // As stop(), with the emergency stop in place of the stop; the next start clears it.
    void emergencyStop();

    // True from start() until the sender has ended, or a stop has left it behind.
    bool isRunning() const;

private:
    void end(bool emergency);

    EtherDreamOutputEvents m_events;
    EtherDreamBuffering m_buffering;
    EtherDreamResolver m_resolver;
    std::shared_ptr<LaserFeed> m_feed;
    std::shared_ptr<EtherDreamRun> m_run;
    std::thread m_sender;
    bool m_emergencyStopped = false;
};

// A DAC that announced itself.
struct EtherDreamDac {
    std::string name;    // "Ether Dream" and its MAC address
    std::string host;    // where the announcement came from, IPv4 dotted
    std::uint16_t port = kEtherDreamPort;
    std::string address; // etherdream:HOST[:PORT], as a laser address is written
    EtherDreamBroadcast broadcast;

    bool operator==(const EtherDreamDac&) const = default;
};

// Listens for the DACs' broadcasts on the UDP port for the time given and lists each DAC once
// (by MAC address and host), ordered by name and host. The socket shares the port with other
// listeners (SO_REUSEADDR, SO_REUSEPORT), so several scans and other programs can listen at once.
// A DAC emulator on this machine announces itself to the loopback network's broadcast address
// 127.255.255.255, which reaches every listener; it is found at the loopback address it sends
// from. Blocks for the time given. Throws std::system_error when the port cannot be listened on.
std::vector<EtherDreamDac> scanEtherDreams(std::chrono::milliseconds listenFor,
                                           std::uint16_t port = kEtherDreamBroadcastPort);

} // namespace orvanta::sequence
