#include "document/playback.h"

#include <exception>

#include "export/frame_rule.h"

namespace orvanta::document {

Playback::Playback(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Playback::showNextFrame);
}

void Playback::start(std::shared_ptr<const envelope::SampledDesign> design)
{
    m_design = std::move(design);
    m_playing = true;
    m_frame = 0;
    m_length = sequence::sequenceLength(m_design->design);
    m_schedule = sequence::PlaybackSchedule(m_pace.pointsPerSecond);
    m_pausedNs = 0;
    m_plannedBeforeNs = 0;
    m_playedNs = 0;
    m_clock.start();
    m_schedule.start(clock());
    m_timer.start(0);
}

std::int64_t Playback::clock() const
{
    return m_clock.nsecsElapsed() - m_pausedNs;
}

void Playback::arm()
{
    // Whole milliseconds, rounded up: a tick never comes before its frame is due, and as the
    // frames are due at their times from the start, its lateness does not add up. The end of
    // the playback, when the last frame has stayed its time, is met closer: the timer is set for
    // the whole milliseconds and the rest is waited for on the next turns of the event loop.
    const std::int64_t wait = m_schedule.waitFrom(clock());
    const bool end = m_frame >= m_length && !m_pace.loop;
    const std::int64_t ms = end ? wait / 1000000 : (wait + 999999) / 1000000;
    m_timer.start(int(ms));
}

void Playback::showNextFrame()
{
    if (m_schedule.waitFrom(clock()) > 0) {
        arm();
        return;
    }
    int i = m_frame + 1;
    if (i > m_length) {
        if (!m_pace.loop || m_length < 1) {
            stop();
            return;
        }
        i = 1;
    }
    std::shared_ptr<const engine::Frame> frame;
    try {
        frame = sequence::frameAt(*m_design, i);
    } catch (const std::exception&) {
        // Playback has nothing to report: a frame that cannot be computed just ends it.
        stop();
        return;
    }
    m_frame = i;
    const std::int32_t points = frame->pointCount();
    emit frameDue(i, std::move(frame));
    m_schedule.shown(points);
    // As fast as possible, the playback ends with its last frame; at a scan rate, once the last
    // frame has stayed its time.
    if (i == m_length && !m_pace.loop && m_pace.pointsPerSecond == 0)
        stop();
    else if (m_playing)
        arm();
}

void Playback::setPace(const sequence::PlaybackPace& pace)
{
    if (pace == m_pace)
        return;
    if (m_playing && pace.pointsPerSecond != m_pace.pointsPerSecond) {
        // The frames from the next one on go at the new rate.
        m_plannedBeforeNs += m_schedule.planned();
        const std::int64_t due = m_schedule.due();
        m_schedule = sequence::PlaybackSchedule(pace.pointsPerSecond);
        m_schedule.start(due);
    }
    m_pace = pace;
    if (m_playing)
        arm();
}

void Playback::hold()
{
    m_timer.stop();
    m_held.start();
}

void Playback::resume()
{
    if (!m_playing)
        return;
    m_pausedNs += m_held.nsecsElapsed();
    arm();
}

void Playback::stop()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_timer.stop();
    m_playedNs = clock();
    emit finished();
}

} // namespace orvanta::document
