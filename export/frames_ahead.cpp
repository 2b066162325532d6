#include "export/frames_ahead.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <sched.h>

#include "engine/numeric.h"
#include "export/frame_rule.h"
#include "export/ilda_writer.h"

namespace orvanta::sequence {

namespace {

// Frames computed ahead per worker: enough that no worker waits for another's slow frame.
constexpr std::size_t kFramesAheadPerWorker = 4;

// The parameters as far as they decide a frame: a colour code 0..6 sets the preview colour
// before the first line, so the colour left over from before matters only for the other codes.
engine::FrameParameters deciding(const engine::PatternState& state)
{
    engine::FrameParameters p = engine::FrameParameters::of(state);
    if (p.color <= 6)
        p.drawColor = 0;
    return p;
}

} // namespace

ComputedFrame computeSequenceFrame(const engine::PatternState& inputs, std::int32_t i, IldaFormat format)
{
    ComputedFrame r;
    try {
        const FrameArgs args = frameRule(inputs, i);
        const engine::FrameParameters parameters = engine::FrameParameters::of(inputs);
        if (engine::readsPreviousFrame(parameters, args.complexity)) {
            r.deferred = true;
            return r;
        }
        std::optional<engine::Frame> frame =
            engine::computeFrame(parameters, args.amplitude, args.complexity, inputs.PointStep, {});
        if (!frame) {
            r.refused = true;
            return r;
        }
        r.frame = std::make_shared<const engine::Frame>(std::move(*frame));
    } catch (...) {
        r.computeError = std::current_exception();
        return r;
    }
    try {
        appendFrame(r.bytes, *r.frame, engine::toNearest<std::uint16_t>(i - 1),
                    engine::toNearest<std::uint16_t>(inputs.FrameCount), format);
    } catch (...) {
        r.writeError = std::current_exception();
    }
    return r;
}

bool sameFrames(const engine::PatternState& a, const engine::PatternState& b)
{
    return a.FrameCount == b.FrameCount && a.PointStep == b.PointStep && deciding(a) == deciding(b)
           && a.AmpSamples == b.AmpSamples && a.CmpSamples == b.CmpSamples;
}

unsigned saveThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

FramesAhead::FramesAhead(unsigned workers, IldaFormat format)
    : m_format(format)
    , m_slots(workers * kFramesAheadPerWorker)
{
    m_threads.reserve(workers);
    for (unsigned w = 0; w < workers; ++w)
        m_threads.emplace_back([this] { work(); });
}

FramesAhead::~FramesAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workReady.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void FramesAhead::restart(std::shared_ptr<const engine::PatternState> inputs, std::int32_t first, std::int32_t last)
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        m_inputs = std::move(inputs);
        m_next = first;
        m_taken = first;
        m_last = last;
        for (Slot& slot : m_slots) {
            slot.ready = false;
            slot.result = {};
        }
    }
    m_workReady.notify_all();
}

ComputedFrame FramesAhead::take(std::int32_t i)
{
    if (m_threads.empty()) {
        m_taken = i + 1;
        return computeSequenceFrame(*m_inputs, i, m_format);
    }
    ComputedFrame result;
    {
        std::unique_lock lock(m_mutex);
        Slot& slot = m_slots[std::size_t(i) % m_slots.size()];
        m_frameReady.wait(lock, [&] { return slot.ready && slot.number == i && slot.generation == m_generation; });
        result = std::move(slot.result);
        slot.ready = false;
        slot.result = {};
        m_taken = i + 1;
    }
    // One slot came free: one more frame to compute.
    m_workReady.notify_one();
    return result;
}

void FramesAhead::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [&] {
            return m_stopping
                   || (m_inputs && m_next <= m_last && std::size_t(m_next - m_taken) < m_slots.size());
        });
        if (m_stopping)
            return;
        const std::int32_t i = m_next++;
        const std::uint64_t generation = m_generation;
        const std::shared_ptr<const engine::PatternState> inputs = m_inputs;
        lock.unlock();
        ComputedFrame result = computeSequenceFrame(*inputs, i, m_format);
        lock.lock();
        if (generation == m_generation) {
            Slot& slot = m_slots[std::size_t(i) % m_slots.size()];
            slot.number = i;
            slot.generation = generation;
            slot.ready = true;
            slot.result = std::move(result);
            m_frameReady.notify_one();
        }
    }
}

} // namespace orvanta::sequence
