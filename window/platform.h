#pragma once

#include <memory>
#include <optional>
#include <string>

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
    Recovery askRecovery(const std::string& designName) override;
    ChangedFile askChangedFile(const std::string& designName) override;
    void showFileFailure(const std::string& message) override;
    void showOutputFailure(const std::string& message) override;
};

// The desktop's output files: atomic files (export/atomic_file.h), their failures told in the
// user's language.
class SaveFileOutputs : public sequence::OutputFiles {
public:
    std::unique_ptr<sequence::OutputFile> open(const std::string& path, std::string& error) override;
};

} // namespace orvanta::window
