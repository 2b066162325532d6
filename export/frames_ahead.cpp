#include "export/frames_ahead.h"

#include <algorithm>
#include <utility>

#include "engine/numeric.h"
#include "export/frame_rule.h"
#include "export/ilda_writer.h"

namespace orvanta::sequence {

namespace {

// Points a run holds, about 256 KiB of records: computing them takes a millisecond or more,
// against some microseconds for waking the writer once.
constexpr std::int32_t kPointsPerRun = 32768;
constexpr std::int32_t kMaxFramesPerRun = 1024;
// Runs handed out per worker and not yet taken: enough that no worker waits for another's
// slower run, few enough that a change of design drops little.
constexpr std::size_t kRunsAheadPerWorker = 3;

} // namespace

std::shared_ptr<const engine::Frame> appendSequenceFrame(std::vector<std::uint8_t>& out,
                                                         const envelope::SampledDesign& design, std::int32_t i,
                                                         IldaFormat format)
{
    std::shared_ptr<const engine::Frame> frame = frameAt(design, i);
    appendFrame(out, *frame, engine::toNearest<std::uint16_t>(i - 1),
                engine::toNearest<std::uint16_t>(design.design.frameCount), format);
    return frame;
}

FramesAhead::FramesAhead(unsigned workers, IldaFormat format)
    : m_format(format)
    , m_workers(std::max(1u, workers))
    , m_maxSlots(m_workers * kRunsAheadPerWorker)
{
    m_threads.reserve(m_workers);
    for (std::size_t w = 0; w < m_workers; ++w)
        m_threads.emplace_back([this] { work(); });
}

FramesAhead::~FramesAhead()
{
    stop();
    for (std::thread& t : m_threads)
        t.join();
}

void FramesAhead::restart(std::shared_ptr<const envelope::SampledDesign> design, std::int32_t first,
                          std::int32_t last)
{
    {
        const std::lock_guard lock(m_mutex);
        m_generation.fetch_add(1);
        m_design = std::move(design);
        m_next = first;
        m_last = last;
        m_slots.clear();
        // The frames of another design may be far larger: its first run is one frame long.
        m_pointsPerFrame.store(0, std::memory_order_relaxed);
    }
    m_workReady.notify_all();
}

std::unique_ptr<FrameRun> FramesAhead::take()
{
    std::unique_ptr<FrameRun> run;
    {
        std::unique_lock lock(m_mutex);
        m_runReady.wait(lock, [&] { return m_stopping || (!m_slots.empty() && m_slots.front()->ready); });
        if (m_stopping)
            return nullptr;
        run = std::move(m_slots.front()->run);
        m_slots.pop_front();
    }
    // One slot came free: one more run to compute.
    m_workReady.notify_one();
    return run;
}

void FramesAhead::recycle(std::unique_ptr<FrameRun> run)
{
    if (!run)
        return;
    const std::lock_guard lock(m_mutex);
    if (m_spareRuns.size() < m_maxSlots + m_workers)
        m_spareRuns.push_back(std::move(run));
}

std::unique_ptr<FrameRun> FramesAhead::spareRun()
{
    if (m_spareRuns.empty())
        return std::make_unique<FrameRun>();
    std::unique_ptr<FrameRun> run = std::move(m_spareRuns.back());
    m_spareRuns.pop_back();
    return run;
}

void FramesAhead::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_generation.fetch_add(1); // ends the runs in hand after their current frame
    }
    m_workReady.notify_all();
    m_runReady.notify_all();
}

std::int32_t FramesAhead::runLength() const
{
    const std::int32_t remaining = m_last - m_next + 1;
    const std::int32_t points = m_pointsPerFrame.load(std::memory_order_relaxed);
    std::int32_t n = points > 0 ? std::clamp(kPointsPerRun / points, 1, kMaxFramesPerRun) : 1;
    // Towards the end the runs shrink, so that the last frames are shared out among the workers
    // instead of being left to one.
    n = std::min(n, std::max(1, remaining / std::int32_t(m_workers)));
    return std::min(n, remaining);
}

void FramesAhead::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [&] {
            return m_stopping || (m_design && m_next <= m_last && m_slots.size() < m_maxSlots);
        });
        if (m_stopping)
            return;
        const auto slot = std::make_shared<Slot>();
        slot->generation = m_generation.load();
        slot->first = m_next;
        slot->count = runLength();
        m_next += slot->count;
        m_slots.push_back(slot);
        const std::shared_ptr<const envelope::SampledDesign> design = m_design;
        const std::int32_t pointsEstimate = std::max(1, m_pointsPerFrame.load(std::memory_order_relaxed));
        std::unique_ptr<FrameRun> run = spareRun();
        lock.unlock();

        // The buffers keep their room; the frames of the run before are let go here, off the
        // writer's thread.
        run->bytes.clear();
        run->ends.clear();
        run->frames.clear();
        run->error = nullptr;
        run->first = slot->first;
        run->bytes.reserve(std::size_t(slot->count)
                           * (32u + 8u * std::size_t(std::min(pointsEstimate + 64, int(engine::kMaxPoint)))));
        run->ends.reserve(std::size_t(slot->count));
        run->frames.reserve(std::size_t(slot->count));
        for (std::int32_t k = 0; k < slot->count; ++k) {
            // A restart or a stop drops this run: leave it after the frame in hand.
            if (m_generation.load(std::memory_order_relaxed) != slot->generation)
                break;
            try {
                run->frames.push_back(appendSequenceFrame(run->bytes, *design, slot->first + k, m_format));
            } catch (...) {
                run->error = std::current_exception();
                break;
            }
            run->ends.push_back(run->bytes.size());
            if (m_generation.load(std::memory_order_relaxed) == slot->generation)
                m_pointsPerFrame.store(run->frames.back()->pointCount(), std::memory_order_relaxed);
        }

        lock.lock();
        if (slot->generation == m_generation.load()) {
            slot->run = std::move(run);
            slot->ready = true;
            if (m_slots.front() == slot)
                m_runReady.notify_one();
        } else if (m_spareRuns.size() < m_maxSlots + m_workers) {
            m_spareRuns.push_back(std::move(run));
        }
    }
}

} // namespace orvanta::sequence
