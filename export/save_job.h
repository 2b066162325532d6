#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/frame.h"
#include "envelope/envelope_model.h"
#include "export/ilda_format.h"
#include "export/output_file.h"

namespace orvanta::sequence {

// How many threads a save computes frames on: the processors this process may run on.
unsigned saveThreads();

// A save of a design's sequence as an ILDA file, running off the caller's thread: worker threads
// compute frames ahead and a writer thread writes them in order to the output, in large blocks,
// then commits it. Every frame is the frame the design in force when it is written gives
// (frameAt), so a design handed over with setDesign() during the save applies from the next
// frame written on, and the file is the one a save on one thread would write with that change
// at that frame.
class SaveJob {
public:
    struct Callbacks {
        // A frame has been written: its number (1-based) and the frame. Called on the writer
        // thread, for every frame, in order; it must return quickly.
        std::function<void(std::int32_t number, const std::shared_ptr<const engine::Frame>& frame)> frameWritten;
        // The save is over: an empty text when the file was committed, else what went wrong
        // (the output was then dropped, any older file kept). Called once, on the writer thread,
        // not at all when the job is cancelled.
        std::function<void(const std::string& error)> finished;
    };

    // `threads` computing threads (one: the writer computes the frames itself; the file is the
    // same for any number).
    SaveJob(std::shared_ptr<const envelope::SampledDesign> design, std::unique_ptr<OutputFile> output,
            IldaFormat format, Callbacks callbacks, unsigned threads = saveThreads());
    // Cancels a running save and waits for its threads: the output is dropped uncommitted. Not
    // from the job's own callbacks.
    ~SaveJob();
    SaveJob(const SaveJob&) = delete;
    SaveJob& operator=(const SaveJob&) = delete;

    // Starts the threads; returns at once.
    void start();
    // The design for the frames not yet written: it applies from the next frame the writer
    // begins. Any thread may call it.
    void setDesign(std::shared_ptr<const envelope::SampledDesign> design);
    // Ends the save after the frame in hand and waits for its threads; nothing is committed and
    // `finished` is not called. Once `finished` has begun it changes nothing. From a callback it
    // does not wait: the save ends when the callback returns.
    void cancel();
    // True once `finished` has been called or the job was cancelled.
    bool isDone() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The whole save on the calling thread: writes the design's sequence to the output and commits
// it. Gives an empty text on success, else what went wrong. A reference for the job and tests.
std::string writeSequence(const envelope::SampledDesign& design, OutputFile& output,
                          IldaFormat format = IldaFormat::Indexed);

} // namespace orvanta::sequence
