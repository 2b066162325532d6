#pragma once

#include <cstdint>

namespace orvanta::sequence {

// How a playback paces its frames: each frame stays on the preview for as long as a laser
// scanning at pointsPerSecond takes to draw it once; 0 plays as fast as the window shows frames.
// With loop set the sequence starts again at frame 1 until it is stopped.
struct PlaybackPace {
    std::int32_t pointsPerSecond = 30000;
    bool loop = false;

    bool operator==(const PlaybackPace&) const = default;
};

// How long a frame of pointCount points stays on show at the pace, in nanoseconds: its point
// count / the scan rate, to the nearest nanosecond; 0 when the pace is as fast as possible.
std::int64_t frameNanoseconds(std::int32_t pointCount, std::int32_t pointsPerSecond);

// When each frame of a playback is due. Frame k is due when the times of the frames before it
// have passed since the start, so a late tick delays one frame and never the rest: the playback
// lasts the sum of its frames' times, within the lateness of the last tick. Times are in
// nanoseconds of one steady clock, the caller's.
class PlaybackSchedule {
public:
    explicit PlaybackSchedule(std::int32_t pointsPerSecond = 30000) : m_pointsPerSecond(pointsPerSecond) {}

    // The playback starts now: the first frame is due at once.
    void start(std::int64_t now);
    // A frame of pointCount points has gone on show; the next one is due when its time has passed.
    void shown(std::int32_t pointCount);
    // When the next frame is due.
    std::int64_t due() const { return m_due; }
    // How long to wait from now until the next frame is due; 0 when it is due or late.
    std::int64_t waitFrom(std::int64_t now) const;
    // The sum of the times of the frames shown so far.
    std::int64_t planned() const { return m_due - m_start; }

private:
    std::int32_t m_pointsPerSecond;
    std::int64_t m_start = 0;
    std::int64_t m_due = 0;
};

} // namespace orvanta::sequence
