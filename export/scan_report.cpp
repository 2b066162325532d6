#include "export/scan_report.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/numeric.h"
#include "export/frame_rule.h"

namespace orvanta::sequence {

namespace {

// Points a block of frames holds, about a millisecond of work: handing a block over costs
// little beside computing it, so light frames travel many to a block and heavy ones few.
constexpr std::int32_t kPointsPerBlock = 32768;
constexpr std::int32_t kMaxFramesPerBlock = 1024;
// Blocks handed out per thread and not yet written: enough that no thread waits for another's
// slower block, few enough that the lines waiting stay small.
constexpr std::size_t kBlocksAheadPerThread = 4;

template <typename T>
void appendNumber(std::string& out, T value)
{
    // std::to_chars writes the C locale's form, and for a double the shortest text that reads
    // back as the same double.
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof(text), value);
    out.append(text, r.ptr);
}

void appendField(std::string& out, std::string_view key)
{
    out += out.empty() ? "{\"" : ",\"";
    out += key;
    out += "\":";
}

void appendJsonText(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    out += '"';
}

// What the user reads when frame i could not be computed.
std::string frameError(std::int32_t i, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const engine::ConversionOverflow&) {
        return "frame " + std::to_string(i) + " has a point outside the range of the file's coordinates";
    } catch (const std::exception& e) {
        return "frame " + std::to_string(i) + " could not be computed (" + e.what() + ")";
    } catch (...) {
        return "frame " + std::to_string(i) + " could not be computed (an unknown failure)";
    }
}

// Consecutive frames' report lines, computed together.
struct Block {
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::string lines;
    std::int32_t lastPoints = 0;   // the point count of the block's last frame
    std::exception_ptr error;       // set when frame first + (frames done) failed; the block ends there
    std::int32_t failedFrame = 0;
    bool ready = false;
};

// Computes frames first..first + count - 1 into the block.
void computeBlock(const envelope::SampledDesign& design, const ScanModel& model, Block& block)
{
    for (std::int32_t i = block.first; i < block.first + block.count; ++i) {
        try {
            const std::shared_ptr<const engine::Frame> frame = frameAt(design, i);
            const ScanFigures figures = scanFigures(*frame, model);
            block.lines += scanReportLine(i, figures, model);
            block.lines += '\n';
            block.lastPoints = figures.points;
        } catch (...) {
            block.error = std::current_exception();
            block.failedFrame = i;
            return;
        }
    }
}

// The report on worker threads: they take blocks of frames in order, at most a few blocks per
// thread ahead of the block the calling thread writes.
class ReportWorkers {
public:
    ReportWorkers(const envelope::SampledDesign& design, const ScanModel& model, std::int32_t frames,
                  unsigned threads)
        : m_design(design)
        , m_model(model)
        , m_last(frames)
        , m_threads(threads)
        , m_maxBlocks(threads * kBlocksAheadPerThread)
    {
        m_workers.reserve(threads);
        for (unsigned t = 0; t < threads; ++t)
            m_workers.emplace_back([this] { work(); });
    }
    ~ReportWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workReady.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }
    ReportWorkers(const ReportWorkers&) = delete;
    ReportWorkers& operator=(const ReportWorkers&) = delete;

    // The next block in frame order once it is computed; null after the last.
    std::shared_ptr<Block> take()
    {
        std::shared_ptr<Block> block;
        {
            std::unique_lock lock(m_mutex);
            m_blockReady.wait(lock, [&] { return m_taken == m_last || (!m_blocks.empty() && m_blocks.front()->ready); });
            if (m_taken == m_last)
                return nullptr;
            block = m_blocks.front();
            m_blocks.pop_front();
            m_taken = block->first + block->count - 1;
        }
        m_workReady.notify_one();
        return block;
    }

private:
    std::int32_t blockLength() const
    {
        const std::int32_t remaining = m_last - m_next + 1;
        std::int32_t n = m_points > 0 ? std::clamp(kPointsPerBlock / m_points, 1, kMaxFramesPerBlock) : 1;
        // Towards the end the blocks shrink, so that the last frames are shared out among the
        // threads instead of being left to one.
        n = std::min(n, std::max(1, remaining / std::int32_t(m_threads)));
        return std::min(n, remaining);
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_workReady.wait(lock, [&] { return m_stopping || (m_next <= m_last && m_blocks.size() < m_maxBlocks); });
            if (m_stopping)
                return;
            auto block = std::make_shared<Block>();
            block->first = m_next;
            block->count = blockLength();
            m_next += block->count;
            m_blocks.push_back(block);
            lock.unlock();

            computeBlock(m_design, m_model, *block);

            lock.lock();
            block->ready = true;
            if (block->lastPoints > 0)
                m_points = block->lastPoints;
            if (m_blocks.front() == block)
                m_blockReady.notify_one();
        }
    }

    const envelope::SampledDesign& m_design;
    const ScanModel& m_model;
    const std::int32_t m_last;
    const unsigned m_threads;
    const std::size_t m_maxBlocks;

    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_blockReady;
    std::deque<std::shared_ptr<Block>> m_blocks; // handed out and not yet taken, in frame order
    std::int32_t m_next = 1;                     // the first frame not yet handed out
    std::int32_t m_taken = 0;                    // the last frame taken
    std::int32_t m_points = 0;                   // the point count of a frame computed lately
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

constexpr const char* kOutputFailed = "the report could not be written";

} // namespace

std::string scanReportLine(std::int32_t frame, const ScanFigures& figures, const ScanModel& model)
{
    const Scanner& scanner = model.scanner();
    std::string line;
    line.reserve(256);
    appendField(line, "frame");
    appendNumber(line, frame);
    appendField(line, "points");
    appendNumber(line, figures.points);
    appendField(line, "rate");
    appendNumber(line, model.rate());
    appendField(line, "scanner");
    appendJsonText(line, scanner.name);
    appendField(line, "naturalHz");
    if (scanner.ideal)
        line += "null";
    else
        appendNumber(line, scanner.naturalHz);
    appendField(line, "damping");
    if (scanner.ideal)
        line += "null";
    else
        appendNumber(line, scanner.damping);
    appendField(line, "maxDeviation");
    appendNumber(line, figures.maxDeviation);
    appendField(line, "maxLitDeviation");
    appendNumber(line, figures.maxLitDeviation);
    appendField(line, "meanLitDeviation");
    appendNumber(line, figures.meanLitDeviation);
    line += '}';
    return line;
}

std::string writeScanReport(const envelope::SampledDesign& design, const ScanModel& model, unsigned threads,
                            const ScanReportSink& sink)
{
    std::int32_t frames = 0;
    try {
        frames = sequenceLength(design.design);
    } catch (const engine::ConversionOverflow&) {
        return "the frame count is out of range";
    }
    if (frames < 1)
        return {};
    threads = std::max(1u, threads);
    if (threads == 1) {
        Block block;
        for (std::int32_t i = 1; i <= frames; ++i) {
            block.first = i;
            block.count = 1;
            block.lines.clear();
            computeBlock(design, model, block);
            if (!block.lines.empty() && !sink(block.lines))
                return kOutputFailed;
            if (block.error)
                return frameError(block.failedFrame, block.error);
        }
        return {};
    }
    ReportWorkers workers(design, model, frames, threads);
    while (const std::shared_ptr<Block> block = workers.take()) {
        if (!block->lines.empty() && !sink(block->lines))
            return kOutputFailed;
        if (block->error)
            return frameError(block->failedFrame, block->error);
    }
    return {};
}

std::string writeScanReport(const envelope::SampledDesign& design, const ScanModel& model, unsigned threads,
                            std::ostream& out)
{
    return writeScanReport(design, model, threads, [&out](std::string_view lines) {
        out.write(lines.data(), std::streamsize(lines.size()));
        return bool(out);
    });
}

} // namespace orvanta::sequence
