// The save job seen from the window's thread: reports coalesced into the latest frame, the last
// frame before the end, and a cancel that commits nothing.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "envelope/envelope_model.h"
#include "export/frame_rule.h"
#include "document/save_task.h"

namespace {

using orvanta::document::SaveTask;

// An output in memory that says when it has been committed.
struct MemoryOutput : orvanta::sequence::OutputFile {
    // The task takes ownership of the output, so the test keeps the flag outside and the output
    // only refers to it. The flag must outlive the task.
    explicit MemoryOutput(std::atomic<bool>& committed) : m_committed(committed) {}
    bool write(const std::uint8_t*, std::size_t size) override
    {
        bytes += size;
        return true;
    }
    // Runs on the job's thread while the test reads the flag from its own, hence the atomic.
    bool commit() override
    {
        m_committed = true;
        return true;
    }
    std::string errorString() const override { return {}; }
    std::size_t bytes = 0;
    std::atomic<bool>& m_committed;
};

std::shared_ptr<const orvanta::envelope::SampledDesign> designOf(float frames)
{
    orvanta::engine::Design d;
    d.frameCount = frames;
    return std::make_shared<const orvanta::envelope::SampledDesign>(orvanta::envelope::sampled(d));
}

// Polls for at most 2000 x 10 ms, about 20 seconds, without running the event loop, so no queued
// signal can be delivered meanwhile. A timeout returns false.
bool waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 2000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag;
}

TEST(SaveTask, FramesWrittenWhileTheWindowIsBusyArriveAsTheLatestOneThenTheEnd)
{
    std::atomic<bool> committed{false};
    SaveTask task(designOf(500), std::make_unique<MemoryOutput>(committed), orvanta::sequence::IldaFormat::Indexed);
    QSignalSpy frames(&task, &SaveTask::frameWritten);
    QSignalSpy finished(&task, &SaveTask::finished);
    task.start();
    // The window's thread is busy until the whole file is written.
    ASSERT_TRUE(waitFor(committed));
    // Leaves the job time to post what follows the commit. The count must still be 0, because this
    // thread has not yet returned to its event loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frames.count(), 0) << "nothing arrives outside the event loop";
    // Waiting on the spy runs the event loop, which is when the pending reports arrive.
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(frames.count(), 1) << "500 frames written in one turn arrive as one, the last";
    EXPECT_EQ(frames.at(0).at(0).toInt(), 500);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), QString());
}

TEST(SaveTask, FramesArriveInOrderAndEndWithTheLast)
{
    std::atomic<bool> committed{false};
    SaveTask task(designOf(2000), std::make_unique<MemoryOutput>(committed), orvanta::sequence::IldaFormat::Indexed);
    std::vector<int> numbers;
    // The vector has no lock: this relies on the signal being emitted from this thread's event
    // loop.
    QObject::connect(&task, &SaveTask::frameWritten, [&](int number, std::shared_ptr<const orvanta::engine::Frame> f) {
        EXPECT_NE(f, nullptr);
        numbers.push_back(number);
    });
    QSignalSpy finished(&task, &SaveTask::finished);
    task.start();
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_FALSE(numbers.empty());
    // Sorted and without equal neighbours means strictly increasing. Gaps are allowed, since
    // frames written between two turns of the loop are merged into the latest.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "no frame arrives twice";
    EXPECT_EQ(numbers.back(), 2000);
}

TEST(SaveTask, DestroyedMidSaveCommitsNothingAndSaysNothing)
{
    std::atomic<bool> committed{false};
    // With 32000 frames the job should still be writing when the task is destroyed 20 ms after its
    // start.
    auto task = std::make_unique<SaveTask>(designOf(32000), std::make_unique<MemoryOutput>(committed),
                                           orvanta::sequence::IldaFormat::Indexed);
    bool finished = false;
    QObject::connect(task.get(), &SaveTask::finished, [&] { finished = true; });
    task->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    task.reset();
    // Delivers anything still queued, so that a late end signal would be caught by the check
    // below.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(committed);
    EXPECT_FALSE(finished);
}

} // namespace
