#pragma once

// Live output to a laser projector over IDN: a sender job with a thread of its own that streams
// the points of its LaserFeed (laser_feed.h) to one IDN server over UDP, and the IDN-Hello scan
// that lists the servers on the local networks. The datagrams are built by idn_packets.h.
//
// The window hands the frame it shows at rest to setFrame(), and each frame of a playback to
// queueFrame(); the sender scans its frame again and again, one pass per frame time (its points
// over the scan rate), because a laser needs an unbroken stream. At each frame boundary it takes
// the next queued frame, if any, so that a playback reaches the laser frame by frame, in order,
// through the projector profile. A started output sends its frames dark until arm(); disarm()
// darkens it at once. stop() ends the output at once with a blank frame and the channel's close.
// Failures arrive through the events, on the sender's thread.
//
// Nothing here waits for the network: the host is looked up on a thread of its own
// (host_lookup.h) that a stop leaves behind, and the socket never blocks.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame.h"
#include "export/host_lookup.h"
#include "export/idn_packets.h"
#include "export/laser_feed.h"
#include "export/projector_profile.h"

namespace orvanta::sequence {

// The scan rates an output accepts, in points per second: the longest frame (10000 points) must
// fit the frame chunk's duration.
inline constexpr std::int32_t kIdnMinPointsPerSecond = 1000;
inline constexpr std::int32_t kIdnMaxPointsPerSecond = 200000;

// The most frames queueFrame() holds waiting: a few seconds of a playback's frames.
inline constexpr std::size_t kIdnMaxQueuedFrames = kLaserMaxQueuedFrames;

// One failure of an output, with a text for the user.
struct IdnError {
    enum class Kind {
        HostNotFound, // the name did not resolve
        Unreachable,  // no route to the host or its network
        Refused,      // the host answered that nothing listens on the port
        Socket,       // any other failure of the socket
        BadFrame,     // a frame that cannot be sent; the output goes on with the one before it
    };
    // What the output was doing, so that the window can tell it in the user's language: "Cannot
    // look up", "Cannot wait for", "Cannot find", "Cannot reach", "Cannot send to" the target, or
    // a frame not sent, no server at the target.
    enum class Action { LookUp, Wait, Find, Reach, Send, SendFrame, NoServer };
    Kind kind = Kind::Socket;
    std::string message; // in English: the action, the target and why
    Action action = Action::Send;
    std::string target; // the host
    std::uint16_t port = 0; // its port, once the output speaks to one; 0 before
    int code = 0;       // the system's error number, when it tells why
    std::string detail; // why, in English, when no error number does
};

// Why an output ended.
enum class IdnStopReason {
    Requested,    // stop(), start() again or the destructor
    HostNotFound, // the name did not resolve
    NetworkError, // the network refused the datagrams
    ServerGone,   // nothing (any longer) listens on the server's port
};

// What an output reports. Both run on the sender's thread: keep them short, and hand the news to
// the window's thread. onError comes once for each failure, onStopped once for each start.
struct IdnOutputEvents {
    std::function<void(const IdnError&)> onError;
    std::function<void(IdnStopReason)> onStopped;
};

// What the window's thread and an output's sender share; defined with the sender.
struct IdnOutputShared;

// The sender job. Its member functions are called from one thread (the window's); none of them
// waits for the network.
class IdnOutput {
public:
    // Throws std::invalid_argument for an unusable channel (checkIdnChannel). The resolver looks
    // the host up on a thread of its own (see HostResolver).
    explicit IdnOutput(IdnOutputEvents events = {}, IdnChannel channel = {}, IdnServiceConfig service = {},
                       HostResolver resolver = resolveHost);
    // Stops the output as stop() does.
    ~IdnOutput();
    IdnOutput(const IdnOutput&) = delete;
    IdnOutput& operator=(const IdnOutput&) = delete;

    // Starts streaming to host (a name or an address, IPv4 or IPv6) on the port at the scan rate,
    // unarmed; an output already running is stopped first. The name is resolved off this thread,
    // so an unknown host arrives as onError and onStopped; its IPv4 addresses are tried first. The
    // frames queued before are sent first; with none, the last frame handed over. Throws
    // std::invalid_argument for a scan rate outside the accepted range.
    void start(const std::string& host, std::uint16_t port, std::int32_t pointsPerSecond);

    // The frame to show from the next frame boundary on, in place of all frames still queued;
    // null shows nothing lit. Never blocks.
    void setFrame(std::shared_ptr<const engine::Frame> frame);

    // Puts a frame after those queued: each frame boundary takes the next queued frame, each
    // frame is sent once, and the last one stays on when the queue runs dry. Beyond
    // kIdnMaxQueuedFrames waiting, the oldest waiting frame is dropped. Null is a frame with
    // nothing lit. Never blocks.
    void queueFrame(std::shared_ptr<const engine::Frame> frame);

    // The projector profile from the next frame boundary on, also for later starts. Throws
    // std::invalid_argument, naming the field, for a profile with a problem; the output keeps
    // the one it had.
    void setProfile(const ProjectorProfile& profile);
    ProjectorProfile profile() const;

    // What the output shows from the next frame boundary on: the frames or the test pattern.
    void setContent(LaserContent content);
    LaserContent content() const;

    // Lights a running output from the next frame boundary on. Nothing happens when none runs:
    // every start begins unarmed.
    void arm();
    // Darkens the output at once: the pass on its way is cut short by a dark one.
    void disarm();
    // True while the output runs armed; a stop and a failure disarm it.
    bool isArmed() const;

    // Sends a blank frame and the channel's close at once (where the socket is open), and
    // returns once the sender has ended; a host lookup still under way is left to finish on its
    // own. Nothing happens when no output is running. Called from an event, it only asks the
    // sender to end.
    void stop();

    // The emergency stop (Escape): disarms and stops at once.
    void emergencyStop();

    // True from start() until the sender has ended, by stop() or by a failure.
    bool isRunning() const;

private:
    void joinSender();

    IdnOutputEvents m_events;
    IdnChannel m_channel;
    IdnServiceConfig m_service;
    HostResolver m_resolver;
    std::shared_ptr<IdnOutputShared> m_shared;
    std::thread m_sender;
};

// Where a scan asks: an IPv4 address (dotted) and a UDP port.
struct IdnEndpoint {
    std::string address;
    std::uint16_t port = kIdnPort;

    bool operator==(const IdnEndpoint&) const = default;
};

// A server that answered a scan.
struct IdnServer {
    std::string name;    // as it calls itself
    std::string unitId;  // idnUnitIdText of its unit ID
    std::string address; // where it answered from, IPv4 dotted
    std::uint16_t port = kIdnPort;
    std::uint8_t status = 0;
    std::uint8_t protocolVersion = 0;

    bool operator==(const IdnServer&) const = default;
};

// The broadcast address of every IPv4 interface that is up and can broadcast, on port 7255.
std::vector<IdnEndpoint> idnBroadcastTargets();

// Sends an IDN-Hello scan request to every target and collects the answers until the timeout has
// passed: each server once, ordered by name and address. Blocks for the timeout, so the window
// calls it off its own thread. Throws std::system_error when no socket can be opened.
std::vector<IdnServer> scanIdnServers(std::chrono::milliseconds timeout, const std::vector<IdnEndpoint>& targets);

// The scan of every local IPv4 network (idnBroadcastTargets()).
std::vector<IdnServer> scanIdnServers(std::chrono::milliseconds timeout);

} // namespace orvanta::sequence
