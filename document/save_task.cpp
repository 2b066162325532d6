/*
 * Passes a save job's reports from its writer thread to the thread this object lives in. The
 * newest frame waits in one slot behind a mutex, beside a flag that tells whether a delivery is
 * already in the event queue. The end of the save takes the same queue, and empties the slot
 * before it is announced.
 */
#include "document/save_task.h"

#include <utility>

namespace orvanta::document {

SaveTask::SaveTask(std::shared_ptr<const envelope::SampledDesign> design, std::unique_ptr<sequence::OutputFile> output,
                   sequence::IldaFormat format, QObject* parent)
    : QObject(parent)
{
    sequence::SaveJob::Callbacks callbacks;
    callbacks.frameWritten = [this](std::int32_t number, const std::shared_ptr<const engine::Frame>& frame) {
        onFrameWritten(number, frame);
    };
    callbacks.finished = [this](const std::string& error) { onFinished(error); };
    m_job = std::make_unique<sequence::SaveJob>(std::move(design), std::move(output), format, std::move(callbacks));
}

SaveTask::~SaveTask()
{
    // The job's threads end before the members their callbacks use go.
    m_job.reset();
}

void SaveTask::start()
{
    m_job->start();
}

void SaveTask::setDesign(std::shared_ptr<const envelope::SampledDesign> design)
{
    m_job->setDesign(std::move(design));
}

// Writer thread.
void SaveTask::onFrameWritten(std::int32_t number, const std::shared_ptr<const engine::Frame>& frame)
{
    const std::lock_guard lock(m_mutex);
    m_latestNumber = number;
    m_latestFrame = frame;
    // The queued delivery reads the slot only when it runs: frames 5, 6 and 7 written before then
    // give one signal, for 7.
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(this, &SaveTask::deliverFrame, Qt::QueuedConnection);
}

// Writer thread.
void SaveTask::onFinished(const std::string& error)
{
    const QString text = QString::fromStdString(error);
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            deliverFrame();
            emit finished(text);
        },
        Qt::QueuedConnection);
}

void SaveTask::deliverFrame()
{
    std::int32_t number = 0;
    std::shared_ptr<const engine::Frame> frame;
    {
        const std::lock_guard lock(m_mutex);
        // Cleared under the lock that guards the slot, so a frame written after this queues a
        // delivery of its own.
        m_deliveryQueued = false;
        number = m_latestNumber;
        frame = std::move(m_latestFrame);
        m_latestFrame.reset();
    }
    // Emitted with the lock released, so the writer thread does not wait for the receivers. The
    // slot is empty when an earlier delivery took the frame.
    if (frame)
        emit frameWritten(int(number), std::move(frame));
}

} // namespace orvanta::document
