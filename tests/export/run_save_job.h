#pragma once

// Runs a save job to its end for a test and keeps what its callbacks reported.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/frame.h"
#include "envelope/envelope_model.h"
#include "export/ilda_format.h"
#include "export/output_file.h"
#include "export/save_job.h"

namespace orvanta::testing {

struct JobOutcome {
    bool finished = false; // `finished` was called, once
    std::string error;     // what it reported
    std::vector<std::int32_t> numbers;                         // frameWritten's numbers, in order
    std::vector<std::shared_ptr<const engine::Frame>> frames;  // and its frames
};

// Saves `design` on a job with `threads` threads and waits for its end. `atFrame` runs inside
// frameWritten, on the writer thread, after frame i has been written; `atFinish` inside finished.
inline JobOutcome runSaveJob(std::shared_ptr<const envelope::SampledDesign> design,
                             std::unique_ptr<sequence::OutputFile> output, sequence::IldaFormat format,
                             unsigned threads,
                             const std::function<void(sequence::SaveJob&, std::int32_t)>& atFrame = {},
                             const std::function<void()>& atFinish = {})
{
    JobOutcome outcome;
    int finishedCalls = 0;
    std::promise<void> ended;
    std::unique_ptr<sequence::SaveJob> job;
    sequence::SaveJob::Callbacks callbacks;
    callbacks.frameWritten = [&](std::int32_t i, const std::shared_ptr<const engine::Frame>& frame) {
        outcome.numbers.push_back(i);
        outcome.frames.push_back(frame);
        if (atFrame)
            atFrame(*job, i);
    };
    callbacks.finished = [&](const std::string& error) {
        outcome.error = error;
        ++finishedCalls;
        if (atFinish)
            atFinish();
        ended.set_value();
    };
    job = std::make_unique<sequence::SaveJob>(std::move(design), std::move(output), format, std::move(callbacks),
                                              threads);
    job->start();
    if (ended.get_future().wait_for(std::chrono::minutes(2)) != std::future_status::ready)
        ADD_FAILURE() << "the save did not end";
    job.reset(); // joins the writer
    outcome.finished = finishedCalls == 1;
    return outcome;
}

} // namespace orvanta::testing
