#pragma once

// The computing side of a save: worker threads that compute the frames of a sequence a bounded
// number ahead of the thread that writes them, in runs of consecutive frames.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/frame.h"
#include "envelope/envelope_model.h"
#include "export/ilda_format.h"

namespace orvanta::sequence {

// Appends frame i (1-based) of the design's sequence as the file holds it: its header, numbered
// i - 1 of the design's frame count, and its records. Returns the frame. Throws as frameAt and
// appendFrame do, and then appends nothing.
std::shared_ptr<const engine::Frame> appendSequenceFrame(std::vector<std::uint8_t>& out,
                                                         const envelope::SampledDesign& design, std::int32_t i,
                                                         IldaFormat format);

// Consecutive frames of one design, computed together by one worker.
struct FrameRun {
    std::int32_t first = 0;                                   // the number of the run's first frame
    std::vector<std::uint8_t> bytes;                          // the frames' bytes, one after another
    std::vector<std::size_t> ends;                            // where each frame's bytes end
    std::vector<std::shared_ptr<const engine::Frame>> frames; // the frames, in order
    // Set when frame first + frames.size() could not be computed or written; the run ends there.
    std::exception_ptr error;
};

// Computes the frames of a sequence on worker threads, at most a few runs per worker ahead of the
// frames taken. A run holds enough points that handing it over costs little beside computing it,
// so light frames travel many to a run and heavy ones alone. restart() drops whatever was
// computed before it. All members may be called from any thread; take() from one at a time.
class FramesAhead {
public:
    FramesAhead(unsigned workers, IldaFormat format);
    // Stops the workers and waits for them.
    ~FramesAhead();
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    // Computes frames first..last of `design` from now on, dropping every run computed or being
    // computed before.
    void restart(std::shared_ptr<const envelope::SampledDesign> design, std::int32_t first, std::int32_t last);
    // The run that begins at the first frame not yet taken (the `first` of the last restart, then
    // the frame after the last run taken); waits until it is computed. Null once stopped.
    std::unique_ptr<FrameRun> take();
    // Hands a run taken back once its frames are written, so that its buffers serve again: a
    // save would otherwise allocate and free all of its bytes once more, on every thread.
    void recycle(std::unique_ptr<FrameRun> run);
    // Ends the work: the workers stop after the frame in hand and take() gives null from now on.
    void stop();

private:
    struct Slot {
        std::uint64_t generation = 0;
        std::int32_t first = 0;
        std::int32_t count = 0;
        bool ready = false;
        std::unique_ptr<FrameRun> run;
    };

    void work();
    std::int32_t runLength() const;
    std::unique_ptr<FrameRun> spareRun();

    const IldaFormat m_format;
    const std::size_t m_workers;
    const std::size_t m_maxSlots;

    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_runReady;
    std::shared_ptr<const envelope::SampledDesign> m_design;
    // Runs handed out and not yet taken, in frame order.
    std::deque<std::shared_ptr<Slot>> m_slots;
    // Runs written or dropped, kept for their buffers.
    std::vector<std::unique_ptr<FrameRun>> m_spareRuns;
    std::int32_t m_next = 0; // the first frame not yet handed out
    std::int32_t m_last = 0; // the last frame of the sequence
    bool m_stopping = false;
    // Read by the workers between frames, so that a run of an older design ends early.
    std::atomic<std::uint64_t> m_generation{0};
    // The point count of the frame computed last: how long the next run is.
    std::atomic<std::int32_t> m_pointsPerFrame{0};

    std::vector<std::thread> m_threads;
};

} // namespace orvanta::sequence
