#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QSaveFile>
#include <QString>

#include "document/desktop.h"
#include "export/ilda_format.h"
#include "export/output_file.h"

namespace orvanta::window {

// The seam the desktop fills in lives with the document, which asks through it.
using document::Desktop;
using document::SaveTarget;

// The real desktop: QFileDialog and QMessageBox over the active window. A long path in a failure
// message is shortened in the middle, the whole message then shown as the details.
class DesktopPlatform : public Desktop {
public:
    std::optional<SaveTarget> askSavePath(sequence::IldaFormat format, const std::string& suggested) override;
    void showSaveFailure(const std::string& message) override;
    void showAbout(const std::string& text) override;
    std::optional<std::string> askFilePath(FileDialog dialog, const std::string& suggested) override;
    UnsavedChanges askUnsavedChanges(const std::string& designName) override;
    void showFileFailure(const std::string& message) override;
    void showOutputFailure(const std::string& message) override;
};

// An output file written through QSaveFile: the path is replaced only by a successful commit,
// and an output dropped without a commit leaves no temporary file behind. The commit ends with
// the folder flushed to disk, so that the new file, not the older one, is there after a power cut.
class SaveFileOutput : public sequence::OutputFile {
public:
    explicit SaveFileOutput(const QString& path);
    // Opens the temporary file next to the path; false with errorString() set on failure, the
    // system's own reason when the folder takes no temporary file.
    bool open();
    bool write(const std::uint8_t* data, std::size_t size) override;
    bool commit() override;
    std::string errorString() const override;

private:
    // Bytes written between two requests to the system to start writing them to the disk.
    static constexpr qint64 kWriteBackChunk = 16 << 20;

    void startWriteBack();

    QSaveFile m_file;
    QString m_writeError;
    bool m_replacesOlder = false; // a file was at the path when the save began
    qint64 m_writtenBack = 0;     // bytes the disk has been asked to write
};

// The desktop's output files: a SaveFileOutput opened on the path.
class SaveFileOutputs : public sequence::OutputFiles {
public:
    std::unique_ptr<sequence::OutputFile> open(const std::string& path, std::string& error) override;
};

} // namespace orvanta::window
