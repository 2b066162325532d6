#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QSaveFile>
#include <QString>

#include "export/ilda_format.h"
#include "export/sequence_host.h"

class QWidget;

namespace orvanta::window {

// What the user chose in the save dialog: the path and the file type.
struct SaveChoice {
    QString path;
    sequence::IldaFormat format = sequence::IldaFormat::Indexed;
};

// The modal and event-loop services the window takes from the desktop; tests replace them.
class Platform {
public:
    virtual ~Platform() = default;
    // Handles pending window events once.
    virtual void pumpEvents() = 0;
    // The save-file dialog for ".ild" files of the two formats, `format` chosen at the start;
    // nothing when cancelled.
    virtual std::optional<SaveChoice> askSavePath(QWidget* parent, sequence::IldaFormat format) = 0;
    // A modal message that a save failed.
    virtual void showSaveFailure(QWidget* parent, const QString& text) = 0;
    // The modal About message, OK button only, no icon.
    virtual void showAbout(QWidget* parent, const QString& text) = 0;
    // The file dialogs of designs and of the preview picture; nothing when cancelled.
    enum class FileDialog { OpenDesign, SaveDesign, SavePreview };
    virtual std::optional<QString> askFilePath(QWidget* parent, FileDialog dialog) = 0;
    // A modal message that a design or a picture could not be opened or saved.
    virtual void showFileFailure(QWidget* parent, const QString& text) = 0;
};

// The real desktop: QCoreApplication::processEvents, QFileDialog and QMessageBox. A long path
// in a failure message is shortened in the middle, the whole message then shown as the details.
class DesktopPlatform : public Platform {
public:
    void pumpEvents() override;
    std::optional<SaveChoice> askSavePath(QWidget* parent, sequence::IldaFormat format) override;
    void showSaveFailure(QWidget* parent, const QString& text) override;
    void showAbout(QWidget* parent, const QString& text) override;
    std::optional<QString> askFilePath(QWidget* parent, FileDialog dialog) override;
    void showFileFailure(QWidget* parent, const QString& text) override;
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
    QSaveFile m_file;
    QString m_writeError;
    bool m_replacesOlder = false; // a file was at the path when the save began
};

} // namespace orvanta::window
