#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "engine/frame.h"

namespace orvanta::sequence {
class IdnOutput;
}

namespace orvanta::document {

// The scan rates the laser output offers, in points per second, and the one it starts with.
inline constexpr int kLaserMinPointsPerSecond = 1000;
inline constexpr int kLaserMaxPointsPerSecond = 100000;
inline constexpr int kLaserDefaultPointsPerSecond = 30000;

// Where the laser output goes: a host name or address, and a UDP port.
struct LaserAddress {
    QString host;
    std::uint16_t port = 0;
};

// Reads an address as the user types it: "host", "host:port" or "[IPv6 address]:port"; a bare
// IPv6 address is a host. The port defaults to the IDN port 7255. Nothing for an empty host or a
// port outside 1..65535.
std::optional<LaserAddress> parseLaserAddress(const QString& text);

// Live output of the frame on show to a laser server over IDN (export/idn_output.h), on the
// window's thread: the sender's reports arrive here as queued calls.
class LaserOutput : public QObject {
    Q_OBJECT

public:
    explicit LaserOutput(QObject* parent = nullptr);
    // Stops a running output as stop() does.
    ~LaserOutput() override;

    // Starts the output with the last frame handed over; one already running is stopped first.
    void start(const LaserAddress& address, int pointsPerSecond);
    // Ends the output at once: a frame with no lit point, then the channel's close.
    void stop();
    // The frame to show from the next frame on, in place of the frames queued; sent only while
    // the output runs, and kept for the next start.
    void setFrame(std::shared_ptr<const engine::Frame> frame);
    // A frame of a playback: it reaches the laser after those queued before it, each in turn for
    // one frame time, and the last stays on. Queued only while the output runs; kept for the
    // next start as setFrame() keeps its frame.
    void queueFrame(std::shared_ptr<const engine::Frame> frame);
    bool isRunning() const { return m_running; }

signals:
    // The output started or ended, by stop() or by a failure.
    void runningChanged(bool running);
    // A failure, told once; the output has stopped (or goes on with the last good frame when the
    // frame itself could not be sent).
    void failed(const QString& message);

private:
    void setRunning(bool running);

    std::unique_ptr<sequence::IdnOutput> m_output;
    std::shared_ptr<const engine::Frame> m_frame;
    bool m_running = false;
    int m_starts = 0; // counts the starts, so that the end of an older one is not taken for the newer's
};

} // namespace orvanta::document
