#include "export/save_job.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>

#include "engine/numeric.h"
#include "export/frame_rule.h"
#include "export/frames_ahead.h"
#include "export/ilda_writer.h"

namespace orvanta::sequence {

namespace {

using envelope::SampledDesign;

// The bytes handed to the output at once: large enough that the writes cost little beside the
// copying, small enough to stay in the caches.
constexpr std::size_t kBlockSize = std::size_t(1) << 20;
// A block is written once it reaches kBlockSize, so it holds at most one frame more.
constexpr std::size_t kLargestFrame = kIldaHeaderSize + kIldaRecordSize * std::size_t(engine::kMaxPoint);

// What the output said went wrong, never empty: an empty reason would read as success.
std::string outputError(const OutputFile& out, const char* fallback)
{
    std::string reason = out.errorString();
    return reason.empty() ? std::string(fallback) : reason;
}

// What the user reads when frame i could not be computed or written.
std::string frameError(std::int32_t i, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const engine::ConversionOverflow&) {
        return "frame " + std::to_string(i) + " has a point outside the range of the file's coordinates";
    } catch (const std::exception& e) {
        return "frame " + std::to_string(i) + " could not be written (" + e.what() + ")";
    } catch (...) {
        return "frame " + std::to_string(i) + " could not be written (an unknown failure)";
    }
}

// True when both give the same frames. Everything of a design decides its frames (the
// show-points flag decides the preview's dots), so only equal values are the same.
bool sameDesign(const SampledDesign& a, const SampledDesign& b)
{
    return &a == &b || (a.design == b.design && a.amplitude == b.amplitude && a.complexity == b.complexity);
}

// Where a save takes a design handed over while it runs; any thread may hand one over.
class DesignInbox {
public:
    void put(std::shared_ptr<const SampledDesign> design)
    {
        const std::lock_guard lock(m_mutex);
        m_design = std::move(design);
        m_waiting.store(true, std::memory_order_release);
    }
    // The design handed over since the last call, or null; one atomic load when there is none.
    std::shared_ptr<const SampledDesign> take()
    {
        if (!m_waiting.load(std::memory_order_acquire))
            return nullptr;
        const std::lock_guard lock(m_mutex);
        m_waiting.store(false, std::memory_order_relaxed);
        return std::move(m_design);
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<const SampledDesign> m_design;
    std::atomic<bool> m_waiting{false};
};

// The writing side of a save: takes the frames in order, from the frames computed ahead or
// computing them itself, gathers their bytes in blocks and writes the blocks, then the end
// header. It does not commit.
class SequenceWriter {
public:
    using FrameWritten = std::function<void(std::int32_t, const std::shared_ptr<const engine::Frame>&)>;

    SequenceWriter(OutputFile& out, IldaFormat format) : m_out(out), m_format(format) {}

    // Frames computed ahead by these workers instead of by the writer.
    void computeAheadOn(FramesAhead* ahead) { m_ahead = ahead; }
    // Designs handed over during the save, asked for before every frame.
    void takeDesignsFrom(DesignInbox* inbox) { m_inbox = inbox; }
    void reportFramesTo(FrameWritten* frameWritten) { m_frameWritten = frameWritten; }
    void stopWhen(const std::atomic<bool>* stop) { m_stop = stop; }

    // Writes the whole sequence; an empty text when it was written, the reason when not, and
    // nothing when stopped.
    std::optional<std::string> write(std::shared_ptr<const SampledDesign> design)
    {
        std::optional<std::string> result = writeFrames(std::move(design));
        m_run.reset();
        return result;
    }

private:
    std::optional<std::string> writeFrames(std::shared_ptr<const SampledDesign> design)
    {
        std::int32_t frames = 0;
        try {
            frames = sequenceLength(design->design);
        } catch (const engine::ConversionOverflow&) {
            return "the frame count is out of range";
        }
        m_block.reserve(kBlockSize + kLargestFrame);
        if (m_ahead && frames >= 1)
            m_ahead->restart(design, 1, frames);
        for (std::int32_t i = 1; i <= frames; ++i) {
            if (m_stop && m_stop->load(std::memory_order_relaxed))
                return std::nullopt;
            takeDesignHandedOver(design, i, frames);
            std::shared_ptr<const engine::Frame> frame;
            std::optional<std::string> end;
            if (!(m_ahead ? appendComputedAhead(i, frame, end) : appendComputedHere(*design, i, frame, end)))
                return end;
            if (m_block.size() >= kBlockSize && !flush())
                return outputError(m_out, "the file could not be written");
            if (m_frameWritten && *m_frameWritten)
                (*m_frameWritten)(i, frame);
        }
        appendEndHeader(m_block, m_format);
        if (!flush())
            return outputError(m_out, "the file could not be written");
        return std::string();
    }

    // Takes a design handed over since the last frame: from frame i on the frames are its own,
    // and what the workers computed from the older one for frames i.. is dropped.
    void takeDesignHandedOver(std::shared_ptr<const SampledDesign>& design, std::int32_t i, std::int32_t frames)
    {
        std::shared_ptr<const SampledDesign> newer = m_inbox ? m_inbox->take() : nullptr;
        if (!newer)
            return;
        const bool restart = !sameDesign(*newer, *design);
        design = std::move(newer);
        if (restart && m_ahead) {
            m_ahead->restart(design, i, frames);
            m_ahead->recycle(std::move(m_run));
        }
    }

    // Frame i computed by the writer and appended to the block; false with the reason in `end`
    // when it could not be.
    bool appendComputedHere(const SampledDesign& design, std::int32_t i, std::shared_ptr<const engine::Frame>& frame,
                            std::optional<std::string>& end)
    {
        try {
            frame = appendSequenceFrame(m_block, design, i, m_format);
            return true;
        } catch (...) {
            end = frameError(i, std::current_exception());
            return false;
        }
    }

    // Frame i taken from the workers' runs and appended to the block; false with the reason in
    // `end` when a worker failed on it, or with nothing there when the workers were stopped.
    bool appendComputedAhead(std::int32_t i, std::shared_ptr<const engine::Frame>& frame,
                             std::optional<std::string>& end)
    {
        while (!m_run || m_inRun == m_run->frames.size()) {
            if (m_run && m_run->error) {
                end = frameError(i, m_run->error);
                return false;
            }
            m_ahead->recycle(std::move(m_run));
            m_run = m_ahead->take();
            m_inRun = 0;
            if (!m_run)
                return false;
        }
        const std::size_t from = m_inRun == 0 ? 0 : m_run->ends[m_inRun - 1];
        const std::size_t to = m_run->ends[m_inRun];
        m_block.insert(m_block.end(), m_run->bytes.begin() + std::ptrdiff_t(from),
                       m_run->bytes.begin() + std::ptrdiff_t(to));
        frame = m_run->frames[m_inRun];
        ++m_inRun;
        return true;
    }

    bool flush()
    {
        const bool written = m_out.write(m_block.data(), m_block.size());
        m_block.clear();
        return written;
    }

    OutputFile& m_out;
    const IldaFormat m_format;
    FramesAhead* m_ahead = nullptr;
    DesignInbox* m_inbox = nullptr;
    FrameWritten* m_frameWritten = nullptr;
    const std::atomic<bool>* m_stop = nullptr;
    std::vector<std::uint8_t> m_block;
    std::unique_ptr<FrameRun> m_run; // the workers' run in hand
    std::size_t m_inRun = 0;         // the frames of it written
};

} // namespace

unsigned saveThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

struct SaveJob::Impl {
    // Running until the writer finishes or a cancel comes first; the one that moves the job on
    // from Running decides whether the output is committed.
    enum class State { Idle, Running, Finishing, Finished, Cancelled };

    Impl(std::shared_ptr<const SampledDesign> design, std::unique_ptr<OutputFile> out, IldaFormat format,
         Callbacks callbacks, unsigned threads)
        : initialDesign(std::move(design))
        , output(std::move(out))
        , format(format)
        , callbacks(std::move(callbacks))
        , threads(std::max(1u, threads))
    {
        if (!initialDesign || !output)
            throw std::invalid_argument("a save needs a design and an output");
    }

    void run()
    {
        writerId.store(std::this_thread::get_id());
        SequenceWriter writer(*output, format);
        writer.computeAheadOn(ahead.get());
        writer.takeDesignsFrom(&inbox);
        writer.reportFramesTo(&callbacks.frameWritten);
        writer.stopWhen(&stopping);
        std::optional<std::string> result;
        try {
            result = writer.write(std::move(initialDesign));
        } catch (const std::exception& e) {
            // Out of memory for a block, or a callback that threw: the save ends as after a
            // failed write.
            result = std::string("the file could not be written (") + e.what() + ")";
        }
        // The workers are done before the end is known to anyone.
        std::unique_ptr<FramesAhead> done;
        {
            const std::lock_guard lock(aheadMutex);
            done = std::move(ahead);
        }
        done.reset();
        State running = State::Running;
        if (!result || !state.compare_exchange_strong(running, State::Finishing)) {
            output.reset();
            return;
        }
        if (result->empty() && !output->commit())
            result = outputError(*output, "the file could not be finished");
        // Dropped before the end is reported, so that the file is as the report says.
        output.reset();
        if (callbacks.finished)
            callbacks.finished(*result);
        state.store(State::Finished);
    }

    std::shared_ptr<const SampledDesign> initialDesign;
    std::unique_ptr<OutputFile> output;
    const IldaFormat format;
    Callbacks callbacks;
    const unsigned threads;

    DesignInbox inbox;
    std::atomic<bool> stopping{false};
    std::atomic<State> state{State::Idle};
    // Set before the writer starts; the writer drops it at its end, a cancel stops it.
    std::mutex aheadMutex;
    std::unique_ptr<FramesAhead> ahead;
    std::thread writerThread;
    // Known to the writer itself, so that a cancel from its callbacks does not wait for itself.
    std::atomic<std::thread::id> writerId{};
};

SaveJob::SaveJob(std::shared_ptr<const SampledDesign> design, std::unique_ptr<OutputFile> output,
                 IldaFormat format, Callbacks callbacks, unsigned threads)
    : m_impl(std::make_unique<Impl>(std::move(design), std::move(output), format, std::move(callbacks), threads))
{
}

SaveJob::~SaveJob()
{
    cancel();
}

void SaveJob::start()
{
    using State = Impl::State;
    Impl& d = *m_impl;
    State idle = State::Idle;
    if (!d.state.compare_exchange_strong(idle, State::Running))
        return;
    // One thread: the writer computes the frames itself.
    if (d.threads > 1)
        d.ahead = std::make_unique<FramesAhead>(d.threads, d.format);
    d.writerThread = std::thread([&d] { d.run(); });
}

void SaveJob::setDesign(std::shared_ptr<const SampledDesign> design)
{
    if (design)
        m_impl->inbox.put(std::move(design));
}

void SaveJob::cancel()
{
    using State = Impl::State;
    Impl& d = *m_impl;
    State expected = State::Running;
    if (d.state.compare_exchange_strong(expected, State::Cancelled)) {
        d.stopping.store(true);
        // Wakes a writer that waits for a run.
        const std::lock_guard lock(d.aheadMutex);
        if (d.ahead)
            d.ahead->stop();
    } else if (expected == State::Idle) {
        d.state.compare_exchange_strong(expected, State::Cancelled);
    }
    // From a callback the writer cannot wait for itself: it ends after the callback, and the
    // destructor joins it.
    if (d.writerId.load() == std::this_thread::get_id())
        return;
    if (d.writerThread.joinable())
        d.writerThread.join();
    d.output.reset();
}

bool SaveJob::isDone() const
{
    using State = Impl::State;
    const State s = m_impl->state.load();
    return s == State::Finished || s == State::Cancelled;
}

std::string writeSequence(const SampledDesign& design, OutputFile& output, IldaFormat format)
{
    SequenceWriter writer(output, format);
    // The caller's design lives through the call: a shared pointer that owns nothing.
    std::optional<std::string> result =
        writer.write(std::shared_ptr<const SampledDesign>(std::shared_ptr<const SampledDesign>(), &design));
    if (!result)
        return "the save was stopped";
    if (result->empty() && !output.commit())
        return outputError(output, "the file could not be finished");
    return *result;
}

} // namespace orvanta::sequence
