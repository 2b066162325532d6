#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "export/ilda_format.h"

namespace orvanta::sequence {

// What the save dialog answers: the chosen path and the file type chosen with it.
struct SaveTarget {
    std::string path;
    IldaFormat format = IldaFormat::Indexed;
};

// The output file of one save. Nothing reaches the chosen path until commit() succeeds;
// a sink destroyed without a commit leaves no file behind and any older file untouched.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Appends bytes; false when they could not be written.
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
    // Makes the written bytes the file at the path; false when that failed.
    virtual bool commit() = 0;
    // Why the last open, write or commit failed, for the user.
    virtual std::string errorString() const = 0;
};

// Everything the program needs from the desktop around it: the window's platform fills it with
// the real event loop, dialogs and files; tests fill it with their own.
class Host {
public:
    virtual ~Host() = default;

    // Handles the pending window events once; other handlers, a Stop click among them, run here.
    virtual void pumpEvents() = 0;
    // The save dialog, which offers format 0 and format 5 as two ".ild" types with `format`
    // chosen at the start; nothing when the user cancels.
    virtual std::optional<SaveTarget> askSavePath(IldaFormat format) = 0;
    // Opens the output for the path; null with `error` set when it cannot be opened.
    virtual std::unique_ptr<OutputFile> openOutput(const std::string& path, std::string& error) = 0;
    // Tells the user that a save failed.
    virtual void showSaveFailure(const std::string& message) = 0;
    // The About message, OK button only, no icon.
    virtual void showAbout(const std::string& text) = 0;
    // The file dialogs of designs and of the preview picture; nothing when cancelled.
    enum class FileDialog { OpenDesign, SaveDesign, SavePreview };
    virtual std::optional<std::string> askFilePath(FileDialog dialog) = 0;
    // A modal message that a design or a picture could not be opened or saved.
    virtual void showFileFailure(const std::string& message) = 0;
};

} // namespace orvanta::sequence
