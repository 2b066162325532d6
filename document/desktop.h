#pragma once

#include <optional>
#include <string>

#include "export/ilda_format.h"

namespace orvanta::document {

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
    // chosen at the start; nothing when the user cancels. It starts at `suggested`: a folder, or
    // a folder and a file name to fill in.
    virtual std::optional<SaveTarget> askSavePath(sequence::IldaFormat offered, const std::string& suggested) = 0;
    // The file dialogs of designs, of the preview picture and of projector profiles, starting at
    // `suggested` as the save dialog does; nothing when cancelled.
    enum class FileDialog { OpenDesign, SaveDesign, SavePreview, OpenProjector, SaveProjector };
    virtual std::optional<std::string> askFilePath(FileDialog dialog, const std::string& suggested) = 0;
    // What to do with a modified design before it is closed or replaced: save it, drop the
    // changes or keep it open as it is.
    enum class UnsavedChanges { Save, Discard, Cancel };
    virtual UnsavedChanges askUnsavedChanges(const std::string& designName) = 0;
    // Whether to take back the design of a window that ended without closing (a crash, a kill),
    // kept in a recovery copy: Recover shows it, modified; Discard drops the copy; Later (the
    // question cancelled, as a termination request does) keeps it for the next start. designName
    // is the file the design belongs to, or "Untitled".
    enum class Recovery { Recover, Discard, Later };
    virtual Recovery askRecovery(const std::string& designName) = 0;
    // What to do when the design's file was changed by someone else since this window read or
    // wrote it, before Save writes over it: overwrite it, save under another name, or nothing.
    enum class ChangedFile { Overwrite, SaveAs, Cancel };
    virtual ChangedFile askChangedFile(const std::string& designName) = 0;
    // Tells the user that a save failed.
    virtual void showSaveFailure(const std::string& message) = 0;
    // A modal message that a design or a picture could not be opened or saved.
    virtual void showFileFailure(const std::string& message) = 0;
    // Tells the user that the laser output failed and has stopped.
    virtual void showOutputFailure(const std::string& message) = 0;
    // The About message, OK button only, no icon.
    virtual void showAbout(const std::string& text) = 0;
};

} // namespace orvanta::document
