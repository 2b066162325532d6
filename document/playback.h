#pragma once

#include <cstdint>
#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "engine/frame.h"
#include "envelope/envelope_model.h"
#include "export/playback_schedule.h"

namespace orvanta::document {

// A playback of the sequence: a single-shot precise QTimer set for when the next frame is due at
// the pace (sequence::PlaybackSchedule on the playback's own clock), which then computes frame i
// of the sequence (sequence::frameAt) of the design the playback was started with or last handed
// (an edit during a playback shows in its next frame) and tells it with frameDue(). It ends at the
// end of the sequence unless it loops, by stop(), or when a frame cannot be computed.
class Playback : public QObject {
    Q_OBJECT

public:
    explicit Playback(QObject* parent = nullptr);

    // Starts at frame 1 of the design's sequence; the first frame is due at once.
    void start(std::shared_ptr<const envelope::SampledDesign> design);
    // The design the next frames are computed from.
    void setDesign(std::shared_ptr<const envelope::SampledDesign> design) { m_design = std::move(design); }
    void stop();
    bool isPlaying() const { return m_playing; }

    // How a playback paces its frames. A new pace counts from the next frame on.
    const sequence::PlaybackPace& pace() const { return m_pace; }
    void setPace(const sequence::PlaybackPace& pace);

    // Holds the playback off its clock (while a modal box is open), and lets it go on.
    void hold();
    void resume();

    // Of the last playback: how long it played on its own clock, and the sum of the times of the
    // frames it showed, in nanoseconds.
    std::int64_t playedNanoseconds() const { return m_playedNs; }
    std::int64_t plannedNanoseconds() const { return m_plannedBeforeNs + m_schedule.planned(); }

signals:
    // Frame number (1-based) of the sequence is due on show.
    void frameDue(int number, std::shared_ptr<const engine::Frame> frame);
    // The playback ended: at the end of the sequence, by stop() or by a frame that failed.
    void finished();

private:
    void showNextFrame();
    // The timer, set for when the next frame is due.
    void arm();
    std::int64_t clock() const;

    std::shared_ptr<const envelope::SampledDesign> m_design;
    sequence::PlaybackPace m_pace;
    sequence::PlaybackSchedule m_schedule;
    QElapsedTimer m_clock;
    QElapsedTimer m_held;
    std::int64_t m_pausedNs = 0;        // the time the playback was held, off its clock
    std::int64_t m_plannedBeforeNs = 0; // frame times planned at an earlier pace of this playback
    std::int64_t m_playedNs = 0;
    QTimer m_timer;
    bool m_playing = false;
    int m_frame = 0;  // the frame of the playback on show
    int m_length = 0; // the frames of the playback
};

} // namespace orvanta::document
