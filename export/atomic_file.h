#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "export/output_file.h"

namespace orvanta::sequence {

// Why an atomic file could not be opened, written or committed, in parts, so that the window can
// tell it in the user's language; describe() tells it in English.
struct OutputFailure {
    enum class Kind {
        None,
        NoFileName,      // the path ends in no file name ("", "folder/", "..")
        NotARegularFile, // a FIFO, device, socket or folder at the path or at the end of its links
        NotWritable,     // the file at the path may not be written by this user
        NoTemporary,     // the folder is there but takes no temporary file: `folder`, `code`
        System,          // the system's reason: `code`
        FolderNotSynced, // the file is in place but its folder did not reach the disk: `code`
        Closed,          // a write or commit after the commit or after a failure
    };
    Kind kind = Kind::None;
    int code = 0;               // the errno value, where there is one
    std::string folder;         // NoTemporary: the folder, as the system's bytes
    std::string fileName;       // FolderNotSynced: the name of the file the path gave
    bool replacedOlder = false; // FolderNotSynced: a file was at the path when the save began
};

// The failure in English, as the command line tells it; empty for none.
std::string describe(const OutputFailure& failure);

// An output file that reaches its path whole or not at all, also after a crash or a power cut.
// The bytes go to a temporary file in the folder of the path: an unnamed one (O_TMPFILE) where
// the file system has them, so that nothing shows in the folder until the commit and nothing is
// left by a kill, else a hidden named one beside the path. commit() syncs the file to the disk,
// links or renames it over the path and syncs the folder. A symbolic link at the path is written
// through (the file it names is replaced, the link stays); only a regular file is ever replaced.
// The new file keeps the permissions of the file it replaces, or gets those the umask gives a new
// file. An output dropped without a commit leaves nothing behind. Paths are the system's bytes.
// One thread at a time uses it.
class AtomicFile : public OutputFile {
public:
    // Which temporary file to write to: the file system decides, or a named one in any case (for
    // tests, which check both ways on one file system).
    enum class Temporary { UnnamedWherePossible, Named };

    // Opens the temporary file for `path`; null with `failure` set when it cannot be made.
    static std::unique_ptr<AtomicFile> open(const std::string& path, OutputFailure& failure,
                                            Temporary temporary = Temporary::UnnamedWherePossible);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool write(const std::uint8_t* data, std::size_t size) override;
    bool commit() override;
    std::string errorString() const override;
    const OutputFailure& failure() const { return m_failure; }

    // Where the file goes: the path with its links followed.
    const std::string& targetPath() const { return m_target; }
    // The named temporary file the bytes go to until the commit; empty for an unnamed one.
    const std::string& temporaryPath() const { return m_temporary; }

private:
    struct Opened;
    explicit AtomicFile(Opened opened);
    bool fail(OutputFailure::Kind kind, int code = 0);
    void startWriteBack();
    bool linkUnnamed();
    bool closeFile();
    bool syncFolder();

    std::string m_target;
    std::string m_folder;
    std::string m_shownName;  // the file name of the path as given, for messages
    std::string m_temporary;  // the named temporary, once there is one
    int m_fd = -1;
    bool m_replacesOlder = false;
    std::uint64_t m_written = 0;       // bytes written so far
    std::uint64_t m_writeBackFrom = 0; // where the bytes not yet handed to the disk begin
    bool m_committed = false;
    OutputFailure m_failure;
};

// Opens AtomicFile outputs, their failures told in English.
class AtomicFiles : public OutputFiles {
public:
    std::unique_ptr<OutputFile> open(const std::string& path, std::string& error) override;
};

} // namespace orvanta::sequence
