#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "engine/frame.h"
#include "export/laser_address.h"
#include "export/laser_feed.h"
#include "export/projector_profile.h"

namespace orvanta::sequence {
struct IdnError;
struct EtherDreamError;
}

namespace orvanta::document {

// The scan rates the laser output offers, in points per second, and the one it starts with.
inline constexpr int kLaserMinPointsPerSecond = 1000;
inline constexpr int kLaserMaxPointsPerSecond = 100000;
inline constexpr int kLaserDefaultPointsPerSecond = 30000;

// Where the laser output goes: an IDN server (UDP) or an Ether Dream DAC (TCP), a host name or
// address, and a port.
struct LaserAddress {
    QString host;
    std::uint16_t port = 0;
    sequence::LaserKind kind = sequence::LaserKind::Idn;
};

// Reads an address as the user types it (export/laser_address.h): "host", "host:port" or
// "[IPv6 address]:port" for an IDN server, port 7255 unless given; "idn:" before it for the same,
// "etherdream:" for an Ether Dream, port 7765 unless given. A bare IPv6 address is a host.
// Nothing for an empty host or a port outside 1..65535.
std::optional<LaserAddress> parseLaserAddress(const QString& text);

// The address as parseLaserAddress() reads it back.
QString laserAddressText(const LaserAddress& address);

// What the output is doing: not running; running with nothing lit; running armed, lit.
enum class LaserState { Off, On, Armed };

// A failure of the output in the user's language.
QString laserErrorText(const sequence::IdnError& error);
// An Ether Dream's failure, for the DAC at `where` (host and port as the user gave them).
QString laserErrorText(const sequence::EtherDreamError& error, const QString& where);

// One live output of either kind, as the controller drives it; defined with it.
class LiveLaser;

// Live output of the frame on show to a laser: an IDN server (export/idn_output.h) or an Ether
// Dream (export/ether_dream_output.h), on the window's thread: the sender's reports arrive here
// as queued calls. Every start begins unarmed:
// nothing is lit until arm(). The projector profile and the content (the frames or the test
// pattern) are kept across starts.
class LaserOutput : public QObject {
    Q_OBJECT

public:
    explicit LaserOutput(QObject* parent = nullptr);
    // Stops a running output as stop() does.
    ~LaserOutput() override;

    // Starts the output, unarmed, with the last frame handed over; one already running is
    // stopped first.
    void start(const LaserAddress& address, int pointsPerSecond);
    // Ends the output: a frame with no lit point, then the channel's close. Never waits for the
    // network.
    void stop();
    // Escape: dark at once, then the stop.
    void emergencyStop();
    // Lights a running output from the next frame on; nothing when none runs.
    void arm();
    // Darkens the output at once; it goes on running.
    void disarm();
    LaserState state() const { return m_state; }
    bool isRunning() const { return m_state != LaserState::Off; }
    bool isArmed() const { return m_state == LaserState::Armed; }

    // The projector profile from the next frame on, kept for later starts. The reason, naming the
    // field, for a profile with a problem, which is refused: the output keeps the one it had.
    std::optional<QString> setProfile(const sequence::ProjectorProfile& profile);
    const sequence::ProjectorProfile& profile() const { return m_profile; }
    // What the output shows from the next frame on: the frames or the test pattern.
    void setContent(sequence::LaserContent content);
    sequence::LaserContent content() const { return m_content; }

    // The frame to show from the next frame on, in place of the frames queued; sent only while
    // the output runs, and kept for the next start.
    void setFrame(std::shared_ptr<const engine::Frame> frame);
    // A frame of a playback: it reaches the laser after those queued before it, each in turn for
    // one frame time, and the last stays on. Queued only while the output runs; kept for the
    // next start as setFrame() keeps its frame.
    void queueFrame(std::shared_ptr<const engine::Frame> frame);

signals:
    // The output started, was armed or disarmed, or ended (by a stop or by a failure).
    void stateChanged(orvanta::document::LaserState state);
    // A failure, told once; the output is disarmed, and has stopped (or goes on dark with the
    // last good frame when the frame itself could not be sent).
    void failed(const QString& message);

private:
    void setState(LaserState state);

    std::unique_ptr<LiveLaser> m_output;
    std::shared_ptr<const engine::Frame> m_frame;
    sequence::ProjectorProfile m_profile;
    sequence::LaserContent m_content = sequence::LaserContent::Frames;
    LaserState m_state = LaserState::Off;
    int m_starts = 0; // counts the starts, so that the end of an older one is not taken for the newer's
};

} // namespace orvanta::document
