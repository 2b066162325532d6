#pragma once

#include <optional>
#include <string>

#include "export/ilda_format.h"

namespace orvanta::window {

// Paths here and in the output files are the bytes the system names the file by (systemPath).

// What the save dialog answers: the chosen path and the file type chosen with it.
struct SaveTarget {
    std::string path;
    sequence::IldaFormat format = sequence::IldaFormat::Indexed;
};

// The dialogs and messages the window needs from the desktop around it: DesktopPlatform shows
// the real ones, tests answer them themselves. Each call returns once the dialog is closed.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The save dialog, which offers format 0 and format 5 as two ".ild" types with `offered`
    // chosen at the start; nothing when the user cancels.
    virtual std::optional<SaveTarget> askSavePath(sequence::IldaFormat offered) = 0;
    // The file dialogs of designs and of the preview picture; nothing when cancelled.
    enum class FileDialog { OpenDesign, SaveDesign, SavePreview };
    virtual std::optional<std::string> askFilePath(FileDialog dialog) = 0;
    // Tells the user that a save failed.
    virtual void showSaveFailure(const std::string& message) = 0;
    // A modal message that a design or a picture could not be opened or saved.
    virtual void showFileFailure(const std::string& message) = 0;
    // The About message, OK button only, no icon.
    virtual void showAbout(const std::string& text) = 0;
};

} // namespace orvanta::window
