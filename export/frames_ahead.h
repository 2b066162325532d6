#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/frame.h"
#include "engine/pattern_state.h"
#include "export/ilda_format.h"

namespace orvanta::sequence {

// Frame i of a sequence as the computing side hands it to the writing side.
struct ComputedFrame {
    std::shared_ptr<const engine::Frame> frame; // null when refused or deferred
    std::vector<std::uint8_t> bytes;            // the frame's header and records
    std::exception_ptr computeError;            // the frame could not be computed
    std::exception_ptr writeError;              // computed, but its records could not be written
    bool refused = false;  // complexity 0: the point list before it is what the frame number gets
    bool deferred = false; // reads the frame before it, so it is computed in order by the writer
};

// Computes frame i (1-based) of the sequence from a state that nothing changes meanwhile, and
// writes its header and records in `format`.
ComputedFrame computeSequenceFrame(const engine::PatternState& inputs, std::int32_t i,
                                   IldaFormat format = IldaFormat::Indexed);

// True when both states give the same frames for every frame number.
bool sameFrames(const engine::PatternState& a, const engine::PatternState& b);

// How many threads a save computes frames on: the processors this process may run on.
unsigned saveThreads();

// Computes the frames of a sequence on worker threads, a bounded number ahead of the thread
// that takes them in order. restart() drops whatever was computed from older inputs. Without
// workers take() computes the frame on the calling thread.
class FramesAhead {
public:
    FramesAhead(unsigned workers, IldaFormat format);
    ~FramesAhead();
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    // Computes frames first..last from `inputs` from now on.
    void restart(std::shared_ptr<const engine::PatternState> inputs, std::int32_t first, std::int32_t last);
    // Frame i of the current inputs, i being the next frame not yet taken; waits until it is computed.
    ComputedFrame take(std::int32_t i);

private:
    struct Slot {
        std::int32_t number = 0;
        std::uint64_t generation = 0;
        bool ready = false;
        ComputedFrame result;
    };

    void work();

    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_frameReady;
    const IldaFormat m_format;
    std::vector<Slot> m_slots;
    std::shared_ptr<const engine::PatternState> m_inputs;
    std::uint64_t m_generation = 0;
    std::int32_t m_next = 0;  // the next frame a worker takes up
    std::int32_t m_last = 0;  // the last frame of the sequence
    std::int32_t m_taken = 0; // the first frame not yet taken
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace orvanta::sequence
