#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>
#include <QString>

#include "export/save_job.h"

namespace orvanta::document {

// A save job seen from the window's thread: the writer thread's reports arrive as queued signals.
// Frames written faster than the window thread takes them are coalesced, so the window shows at
// most the latest frame per turn of its event loop; the last frame always arrives before finished.
// Destroying the task cancels a running save: nothing is committed and finished is not emitted.
class SaveTask : public QObject {
    Q_OBJECT

public:
    SaveTask(std::shared_ptr<const envelope::SampledDesign> design, std::unique_ptr<sequence::OutputFile> output,
             sequence::IldaFormat format, QObject* parent = nullptr);
    ~SaveTask() override;

    // Starts the save; returns at once.
    void start();
    // The design for the frames not yet written.
    void setDesign(std::shared_ptr<const envelope::SampledDesign> design);

signals:
    // The latest frame written and its number (1-based).
    void frameWritten(int number, std::shared_ptr<const engine::Frame> frame);
    // The save is over: an empty text when the file was committed, else what went wrong.
    void finished(const QString& error);

private:
    void onFrameWritten(std::int32_t number, const std::shared_ptr<const engine::Frame>& frame);
    void onFinished(const std::string& error);
    // Emits the latest frame written, if one came since the last.
    void deliverFrame();

    std::mutex m_mutex;
    std::int32_t m_latestNumber = 0;
    std::shared_ptr<const engine::Frame> m_latestFrame;
    bool m_deliveryQueued = false;
    std::unique_ptr<sequence::SaveJob> m_job;
};

} // namespace orvanta::document
