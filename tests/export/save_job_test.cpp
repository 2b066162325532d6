/*
 * Checks the threaded save job against the one-thread save: whatever the thread count, the file in
 * memory has to equal byte for byte what writing the same designs in sequence gives. Most tests
 * build a job with callbacks, start it, wait for its end and then compare the reported frames and
 * the output log with frames computed afresh. Designs are also swapped while the job runs, from
 * its own callback and from a second thread, and cancelling, never starting and starting twice are
 * covered. Callbacks run on the writer thread, so a test reads what they stored after the job has
 * ended or through atomics. The last test drives the queue of precomputed frame runs directly,
 * without a job.
 */
#include "export/save_job.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/design.h"
#include "engine/limits.h"
#include "export/frame_rule.h"
#include "export/frames_ahead.h"
#include "export/atomic_file.h"
#include "tests/export/designs.h"
#include "tests/export/memory_output.h"
#include "tests/export/run_save_job.h"
#include "tests/support/files.h"
#include "tests/support/ilda_reader.h"
#include "tests/export/temporary_folder.h"

namespace orvanta::sequence {
namespace {

using orvanta::testing::Bytes;
using engine::Design;
using envelope::SampledDesign;
using testing::OutputLog;
using testing::TemporaryFolder;
namespace limits = engine::limits;

// Waits until `done` holds, for at most two minutes; false when it never did.
bool waitUntil(const std::function<bool()>& done)
{
    // The steady clock doesn't move with changes of the system time, so the two minutes can
    // neither shrink nor stretch.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Polling without a sleep keeps the delay short between the condition turning true and the
        // caller acting on it, which matters when the caller then cancels a running save.
        std::this_thread::yield();
    }
    return true;
}

// Compares the points, their status and colours, the dots and the line colour exactly, floats
// included. Exact equality is meant: a frame computed on a worker has to be the same as one
// computed here, not merely close to it.
bool sameFrame(const engine::Frame& a, const engine::Frame& b)
{
    return a.x == b.x && a.y == b.y && a.status == b.status && a.color == b.color && a.dots == b.dots
           && a.lineColor == b.lineColor;
}

// The frames a job reported are frames 1..N in order, each the frame of the design `designAt`
// gives for it.
void expectReportedFrames(const testing::JobOutcome& outcome, std::int32_t frames,
                          const std::function<const SampledDesign&(std::int32_t)>& designAt)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The size is checked
    // first because the loop indexes both lists up to `frames`; the callbacks append to both
    // together, so one check covers the two.
    ASSERT_EQ(outcome.numbers.size(), std::size_t(frames));
    for (std::int32_t i = 1; i <= frames; ++i) {
        // Frames count from 1 and the vectors from 0, so frame 1 sits at index 0.
        ASSERT_EQ(outcome.numbers[std::size_t(i - 1)], i);
        ASSERT_TRUE(sameFrame(*outcome.frames[std::size_t(i - 1)], *frameAt(designAt(i), i))) << "frame " << i;
    }
}

// `name` becomes the suffix of the test's name, so it has to be unique in the list and made of
// letters, digits and underscores.
struct SequenceCase {
    const char* name;
    Design design;
};

// GoogleTest finds this by argument lookup and prints the name for a failing parameter; without it
// the report would show the raw bytes of the struct.
void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

// The cases differ in how much work a frame is: a large point step gives few points and a step of
// 1 gives many. That varies how many frames a worker takes at a time, and so the order in which
// the frames become ready.
std::vector<SequenceCase> sequenceCases()
{
    Design quellinLight = testing::presetDesign("Quellin");
    quellinLight.pointStep = 30;
    quellinLight.color = engine::ColorChoice::Mixed;
    quellinLight.frameCount = 400;
    Design heavy;
    heavy.pointStep = 1;
    heavy.showPoints = true;
    heavy.color = engine::ColorChoice::Mixed;
    heavy.frameCount = 30;
    Design shared = testing::shapedDesign(700); // neighbouring frames share columns
    shared.algorithm = engine::Algorithm::Integer;
    shared.color = engine::ColorChoice::Magenta;
    shared.factor1Scroll = 31;
    shared.factor2Scroll = -92;
    return {
        {"Shaped", testing::shapedDesign()},
        {"Golden", testing::goldenDesign()},
        {"LightFramesManyToARun", quellinLight},
        {"HeavyFramesWithDots", heavy},
        {"SharedColumnsIntegerFactors", shared},
    };
}

class ThreadedSave : public ::testing::TestWithParam<SequenceCase> {};

// The reference comes from writeSequence, which uses no job at all. Each thread count then has to
// reproduce its bytes and report the frames 1 to N, with the outcome read only after runSaveJob
// has joined the writer.
TEST_P(ThreadedSave, EqualsTheSaveOnOneThread)
{
    const SampledDesign sampled = envelope::sampled(GetParam().design);
    const std::int32_t frames = sequenceLength(sampled.design);
    for (IldaFormat format : {IldaFormat::Indexed, IldaFormat::TrueColor}) {
        OutputLog reference;
        {
            // The output refers to `reference` and lives in a block of its own, so it is gone
            // before the log is compared.
            testing::MemoryOutput out(reference);
            ASSERT_EQ(writeSequence(sampled, out, format), "");
        }
        for (unsigned threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format) << ", " << threads << " threads");
            OutputLog log;
            const auto outcome = testing::runSaveJob(std::make_shared<const SampledDesign>(sampled),
                                                     testing::memoryOutput(log), format, threads);
            EXPECT_TRUE(outcome.finished);
            EXPECT_EQ(outcome.error, "");
            EXPECT_TRUE(log.committed);
            // Comparing sizes first gives a short message for a truncated file. The contents are
            // compared inside EXPECT_TRUE because EXPECT_EQ would print both byte vectors when
            // they differ.
            ASSERT_EQ(log.bytes.size(), reference.bytes.size());
            EXPECT_TRUE(log.bytes == reference.bytes) << "the files differ";
            expectReportedFrames(outcome, frames, [&](std::int32_t) -> const SampledDesign& { return sampled; });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, ThreadedSave, ::testing::ValuesIn(sequenceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

using Change = std::function<void(Design&)>;

// The changes add up: each edits the design left by the one before it. A key k needs a frame k + 1
// to apply to, so with the 60 frames of the test the keys end at 59; an empty `result` stands for
// a save that succeeds.
struct ChangeCase {
    const char* name;
    std::map<int, Change> changes; // handed over once frame k has been written
    std::string result = {};       // what the save reports
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Copies the shape, the scroll factors and the point step only. The frame count stays as it was,
// as do the colour, the algorithm and the dots, so a change in mid-save doesn't alter the length
// the test counts on.
void usePreset(Design& d, const char* name)
{
    const Design preset = testing::presetDesign(name);
    d.amplitude = preset.amplitude;
    d.complexity = preset.complexity;
    d.factor1Scroll = preset.factor1Scroll;
    d.factor2Scroll = preset.factor2Scroll;
    d.pointStep = preset.pointStep;
}

std::vector<ChangeCase> changeCases()
{
    return {
        {"ColourChoices",
         {{2, [](Design& d) { d.color = engine::ColorChoice::Mixed; }},
          {19, [](Design& d) { d.color = engine::ColorChoice::Blue; }},
          {20, [](Design& d) { d.color = engine::ColorChoice::Mixed; }}}},
        {"FactorsAndShowPoints",
         {{1, [](Design& d) { d.factor1Scroll = 31; }},
          {8, [](Design& d) { d.showPoints = true; }},
          {9, [](Design& d) { d.factor2Scroll = -92; }},
          {39, [](Design& d) { d.showPoints = false; }}}},
        {"PresetsAndAlgorithm",
         {{4, [](Design& d) { usePreset(d, "Quellin"); }},
          {5, [](Design& d) { d.algorithm = engine::Algorithm::Integer; }},
          {32, [](Design& d) { usePreset(d, "Star"); }},
          {33, [](Design& d) { d.pointStep = 4; }}}},
        {"EveryFrameChanges",
         [] {
             // Neighbouring values differ at every step, also where the remainder wraps: frame 6
             // hands over 56, frame 7 hands over 50 and frame 8 hands over 51. So no handover
             // repeats the design before it.
             std::map<int, Change> every;
             for (int k = 1; k < 60; ++k)
                 every[k] = [k](Design& d) { d.factor1Scroll = std::int16_t(50 + k % 7); };
             return every;
         }()},
        // An equal design in a new value: nothing to drop, the same file.
        {"TheSameDesignAgain", {{3, [](Design&) {}}, {4, [](Design&) {}}}},
        // A point outside the file's range ends the save at the first frame of the new design.
        {"PointOutsideTheRange",
         {{30, [](Design& d) { d.amplitude = testing::envelopeOfRows([](int) { return 300; }); }}},
         "frame 31 has a point outside the range of the file's coordinates"},
    };
}

class ChangedDuringTheSave : public ::testing::TestWithParam<ChangeCase> {};

// A design handed over from the frameWritten callback of frame k applies from frame k + 1: the
// file is that of a save on one thread that switched there.
TEST_P(ChangedDuringTheSave, AppliesFromTheNextFrameWritten)
{
    // The expected design of each frame is worked out before any job runs. The callback then only
    // picks from that table, and the same table drives both the frame check and the expected file.
    const ChangeCase& c = GetParam();
    const std::int32_t frames = 60;
    // designs[i]: the design in force for frame i.
    std::vector<std::shared_ptr<const SampledDesign>> designs(std::size_t(frames) + 1);
    // One design is edited in place as the loop runs, so a change stays in force until a later one
    // overrides it. With changes at 2 and 19, designs[3] to designs[19] hold the first and
    // designs[20] is the first to hold both.
    Design design = testing::shapedDesign(frames);
    for (std::int32_t i = 1; i <= frames; ++i) {
        if (const auto it = c.changes.find(i - 1); it != c.changes.end())
            it->second(design);
        // Sampled anew for every frame, even when nothing changed, so each entry is a separate
        // object. That is how an equal design reaches the job under a new pointer.
        designs[std::size_t(i)] = testing::sharedSampled(design);
    }
    const auto designAt = [&](std::int32_t i) -> const SampledDesign& { return *designs[std::size_t(i)]; };
    // The one case with an error hands over its bad design after frame 30, so frames 1 to 30 are
    // still written and reported and frame 31 ends the save.
    const std::int32_t written = c.result.empty() ? frames : 30;

    for (IldaFormat format : {IldaFormat::Indexed, IldaFormat::TrueColor}) {
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format) << ", " << threads << " threads");
            OutputLog log;
            const auto outcome = testing::runSaveJob(
                designs[1], testing::memoryOutput(log), format, threads, [&](SaveJob& job, std::int32_t i) {
                    // Runs on the writer thread between frame i and frame i + 1, so the handover
                    // has a fixed place in the sequence and the expected file is exact. The pause
                    // below is left out for the case with 59 changes, where it would come at
                    // nearly every frame.
                    if (c.changes.count(i))
                        job.setDesign(designs[std::size_t(i + 1)]);
                    // Time for the workers to fill the frames ahead, which the change must drop.
                    if (c.changes.count(i) && c.changes.size() < 10)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                });
            EXPECT_TRUE(outcome.finished);
            EXPECT_EQ(outcome.error, c.result);
            expectReportedFrames(outcome, written, designAt);
            if (c.result.empty()) {
                EXPECT_TRUE(log.committed);
                const Bytes expected = testing::expectedFile(designAt, frames, format);
                ASSERT_EQ(log.bytes.size(), expected.size());
                EXPECT_TRUE(log.bytes == expected) << "the files differ";
            } else {
                // The 30 good frames may have reached the output, but a save that ends in an error
                // must not commit them.
                EXPECT_FALSE(log.committed);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedDuringTheSave, ::testing::ValuesIn(changeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Designs handed over from another thread at any moment: each frame is the frame of the design
// in force when it was written, and the file is the one-thread save with those designs.
TEST(SaveJob, DesignsHandedOverFromAnotherThreadApplyFrameByFrame)
{
    // The two designs use different fixed colours, so the colour of a single point tells
    // afterwards which design a frame was made from. The moment of a handover can't be predicted
    // here, so the test reads the switches from the result instead of prescribing them.
    Design a = testing::shapedDesign(1500);
    a.color = engine::ColorChoice::Red;
    Design b = a;
    b.color = engine::ColorChoice::Green;
    b.factor1Scroll = 62;
    const auto sampledA = testing::sharedSampled(a);
    const auto sampledB = testing::sharedSampled(b);
    // Points are stored from index 1, so this is the colour of the first point.
    const std::uint8_t indexA = frameAt(*sampledA, 1)->color[1];
    const std::uint8_t indexB = frameAt(*sampledB, 1)->color[1];
    ASSERT_NE(indexA, indexB);

    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        OutputLog log;
        std::atomic<bool> running{true};
        // Declared outside the block below because the handing-over thread goes on using the job
        // after the save has ended, until `running` is cleared.
        std::unique_ptr<SaveJob> job;
        std::thread window;
        testing::JobOutcome outcome;
        {
            // runSaveJob builds its own job; this one is driven by hand to share it with the thread.
            std::mutex mutex;
            std::condition_variable ended;
            bool done = false;
            SaveJob::Callbacks callbacks;
            callbacks.frameWritten = [&](std::int32_t i, const std::shared_ptr<const engine::Frame>& frame) {
                outcome.numbers.push_back(i);
                outcome.frames.push_back(frame);
            };
            // The notification is sent with the mutex held. The waiting test needs that mutex to
            // go on, so it can't leave the block and destroy the condition variable while
            // notify_one is still at work.
            callbacks.finished = [&](const std::string& error) {
                const std::lock_guard lock(mutex);
                outcome.error = error;
                outcome.finished = true;
                done = true;
                ended.notify_one();
            };
            job = std::make_unique<SaveJob>(sampledA, testing::memoryOutput(log), IldaFormat::Indexed,
                                            std::move(callbacks), threads);
            job->start();
            window = std::thread([&] {
                for (int k = 0; running.load(); ++k) {
                    // The job starts with sampledA, so the first handover, at k = 0, brings
                    // sampledB and is a real change. Calls may still arrive after the last frame,
                    // and the job has to put up with them.
                    job->setDesign(k % 2 == 0 ? sampledB : sampledA);
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
            });
            std::unique_lock lock(mutex);
            EXPECT_TRUE(ended.wait_for(lock, std::chrono::minutes(2), [&] { return done; }));
        }
        running.store(false);
        // The thread calls setDesign through `job`, so it has to be joined before the job is
        // destroyed.
        window.join();
        job.reset();

        EXPECT_EQ(outcome.error, "");
        ASSERT_EQ(outcome.frames.size(), 1500u);
        int switches = 0;
        // One entry more than there are frames, so that it can be indexed by frame number; entry 0
        // stays null and unused.
        std::vector<const SampledDesign*> designOf(1501);
        for (std::int32_t i = 1; i <= 1500; ++i) {
            const std::uint8_t index = outcome.frames[std::size_t(i - 1)]->color[1];
            // The first point only names the design. The check of the reported frames below then
            // compares every point with that design's frame, so a frame mixed from both designs
            // would fail there.
            ASSERT_TRUE(index == indexA || index == indexB) << i;
            designOf[std::size_t(i)] = index == indexA ? sampledA.get() : sampledB.get();
            switches += i > 1 && designOf[std::size_t(i)] != designOf[std::size_t(i - 1)];
        }
        expectReportedFrames(outcome, 1500, [&](std::int32_t i) -> const SampledDesign& { return *designOf[std::size_t(i)]; });
        const Bytes expected = testing::expectedFile(
            [&](std::int32_t i) -> const SampledDesign& { return *designOf[std::size_t(i)]; }, 1500,
            IldaFormat::Indexed);
        EXPECT_TRUE(log.bytes == expected) << "the file is not the one-thread save with the same designs";
        // Without at least one switch the save would have run on a single design and the
        // comparison above would prove nothing about handovers.
        EXPECT_GT(switches, 0);
    }
}

// A long save of heavy frames that a cancel interrupts.
Design longSave()
{
    // Step 1 gives many points to a frame, and 32000 frames leave plenty still to write when the
    // cancel comes at about frame 3.
    Design d;
    d.pointStep = 1;
    d.frameCount = 32000;
    return d;
}

// Cancels once from the test's thread and once from inside frameWritten, on the writer thread
// itself, where a cancel that waited for the writer would wait for itself. In both cases
// `finished` must stay silent and the folder must look as it did before the save.
TEST(SaveJob, CancelLeavesNoFileAndTheOlderFileUntouched)
{
    enum class From { OtherThread, Callback };
    for (From from : {From::OtherThread, From::Callback}) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(::testing::Message() << (from == From::Callback ? "from a callback, " : "") << threads
                                              << " threads");
            const TemporaryFolder folder;
            const auto path = folder.path() / "figure.ild";
            // The temporary stream closes at the end of this statement, so the older content is on
            // disk before the output for the same path is opened.
            std::ofstream(path) << "older";
            std::string error;
            auto output = AtomicFiles().open(path.string(), error);
            ASSERT_TRUE(output) << error;

            // Atomic because the writer thread stores them while the test's thread polls or reads
            // them.
            std::atomic<int> written{0};
            std::atomic<bool> finished{false};
            std::unique_ptr<SaveJob> job;
            SaveJob::Callbacks callbacks;
            callbacks.frameWritten = [&](std::int32_t i, const std::shared_ptr<const engine::Frame>&) {
                written.store(i);
                if (from == From::Callback && i == 3)
                    job->cancel();
            };
            callbacks.finished = [&](const std::string&) { finished.store(true); };
            job = std::make_unique<SaveJob>(testing::sharedSampled(longSave()), std::move(output),
                                            IldaFormat::Indexed, std::move(callbacks), threads);
            EXPECT_FALSE(job->isDone());
            job->start();
            if (from == From::OtherThread) {
                // Waiting for the third frame makes sure that the cancel meets a save in progress
                // and not one that has yet to begin.
                EXPECT_TRUE(waitUntil([&] { return written.load() >= 3; }));
                job->cancel();
            } else {
                EXPECT_TRUE(waitUntil([&] { return job->isDone(); }));
            }
            // When cancelled from the test's thread, the job has to count as done as soon as
            // cancel() returns, since nothing waits in between.
            EXPECT_TRUE(job->isDone());
            // Destroying the job joins the writer and lets go of the output, so the folder is
            // inspected when nothing can change it any more.
            job.reset();

            EXPECT_FALSE(finished.load());
            EXPECT_LT(written.load(), 32000);
            EXPECT_EQ(orvanta::testing::readFile(path), (Bytes{'o', 'l', 'd', 'e', 'r'}));
            // The older file is the only name left, so no partly written companion file stays
            // behind.
            EXPECT_EQ(folder.names(), std::vector<std::string>{"figure.ild"});
        }
    }
}

// The job takes ownership of the output on construction, so its destructor has to release it even
// if no thread ever ran. The inner block forces that destructor to run before the log is read.
TEST(SaveJob, AJobNeverStartedDropsItsOutputAndReportsNothing)
{
    OutputLog log;
    bool called = false;
    {
        SaveJob::Callbacks callbacks;
        callbacks.frameWritten = [&](std::int32_t, const std::shared_ptr<const engine::Frame>&) { called = true; };
        callbacks.finished = [&](const std::string&) { called = true; };
        SaveJob job(testing::sharedSampled(testing::goldenDesign()), testing::memoryOutput(log), IldaFormat::Indexed,
                    std::move(callbacks), 2);
        EXPECT_FALSE(job.isDone());
    }
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.destroyed);
    EXPECT_FALSE(log.committed);
    EXPECT_EQ(log.writes, 0);
}

// The job gets no frameWritten callback here, so it also has to run with that one left empty.
TEST(SaveJob, IsDoneOnceFinishedAndACancelAfterwardsChangesNothing)
{
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        OutputLog log;
        std::atomic<int> finishedCalls{0};
        SaveJob::Callbacks callbacks;
        callbacks.finished = [&](const std::string& error) {
            EXPECT_EQ(error, "");
            finishedCalls.fetch_add(1);
        };
        SaveJob job(testing::sharedSampled(testing::shapedDesign(20)), testing::memoryOutput(log),
                    IldaFormat::Indexed, std::move(callbacks), threads);
        job.start();
        job.start(); // a second start does nothing
        ASSERT_TRUE(waitUntil([&] { return job.isDone(); }));
        // Read straight after isDone() turned true, so the job may report itself done only once
        // `finished` has been called.
        EXPECT_EQ(finishedCalls.load(), 1);
        job.cancel();
        EXPECT_TRUE(log.committed);
        EXPECT_EQ(finishedCalls.load(), 1);
        const auto file = testing::readIlda(log.bytes);
        EXPECT_TRUE(file.errors.empty());
        EXPECT_EQ(file.frames.size(), 20u);
    }
}

// Light frames travel many to a run and heavy ones alone, and the runs follow each other without
// a gap; a restart hands out runs from its first frame on.
TEST(FramesAhead, RunsOfConsecutiveFramesSizedByTheirPoints)
{
    // Both designs share everything but the point step, so the size of the runs can differ only
    // because of the number of points.
    Design light = testing::presetDesign("Quellin");
    light.pointStep = 30;
    light.frameCount = 3000;
    Design heavy = light;
    heavy.pointStep = 1;
    const auto sampledLight = testing::sharedSampled(light);
    const auto sampledHeavy = testing::sharedSampled(heavy);

    FramesAhead ahead(3, IldaFormat::Indexed);
    ahead.restart(sampledLight, 1, 3000);
    std::int32_t next = 1;
    std::size_t longest = 0;
    // Stops well short of frame 3000, so the restart below happens with light frames still to come
    // and has to replace them.
    while (next <= 2000) {
        const auto run = ahead.take();
        ASSERT_TRUE(run);
        ASSERT_EQ(run->first, next);
        ASSERT_FALSE(run->error);
        // `ends` has one entry for each frame of the run.
        ASSERT_EQ(run->ends.size(), run->frames.size());
        // The run's bytes are its frames' bytes, in order.
        Bytes expected;
        // Builds the bytes frame by frame on this thread. Frame k of the run is frame first + k of
        // the sequence, so a run from 41 with three frames must hold 41, 42 and 43.
        for (std::size_t k = 0; k < run->frames.size(); ++k)
            appendSequenceFrame(expected, *sampledLight, run->first + std::int32_t(k), IldaFormat::Indexed);
        ASSERT_TRUE(run->bytes == expected) << "run from frame " << run->first;
        longest = std::max(longest, run->frames.size());
        next += std::int32_t(run->frames.size());
    }
    // At least one run has to carry twenty light frames or more; the shorter ones are allowed.
    EXPECT_GE(longest, 20u);

    // Continues at the first frame not taken yet. The next run has to start exactly there and hold
    // frames of the heavy design, so light runs computed in advance must not be handed out after
    // the restart.
    ahead.restart(sampledHeavy, next, 3000);
    for (int k = 0; k < 5; ++k) {
        const auto run = ahead.take();
        ASSERT_TRUE(run);
        ASSERT_EQ(run->first, next);
        ASSERT_LE(run->frames.size(), 8u);
        for (std::size_t j = 0; j < run->frames.size(); ++j)
            ASSERT_TRUE(sameFrame(*run->frames[j], *frameAt(*sampledHeavy, next + std::int32_t(j))));
        next += std::int32_t(run->frames.size());
    }
    // After stop(), take() returns an empty result instead of waiting for more work, although
    // frames up to 3000 were still open.
    ahead.stop();
    EXPECT_FALSE(ahead.take());
}

} // namespace
} // namespace orvanta::sequence
