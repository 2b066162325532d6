#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "export/output_file.h"

namespace orvanta::sequence {

// An output file written with plain POSIX calls: the bytes go to a temporary file in the folder
// of the path, and commit() syncs it to the disk, renames it over the path and syncs the folder,
// so that the path holds either the older file or the whole new one, also after a crash. The
// disk starts writing every few mebibytes as they come. An output dropped without a commit
// removes its temporary file. For the command line and the
// benchmarks; the window uses its toolkit's own.
class PosixOutputFile : public OutputFile {
public:
    // Opens the temporary file for `path`; null with `error` set when it cannot be created.
    static std::unique_ptr<PosixOutputFile> open(const std::string& path, std::string& error);
    ~PosixOutputFile() override;
    PosixOutputFile(const PosixOutputFile&) = delete;
    PosixOutputFile& operator=(const PosixOutputFile&) = delete;

    bool write(const std::uint8_t* data, std::size_t size) override;
    bool commit() override;
    std::string errorString() const override;

    // Where the bytes go until the commit.
    const std::string& temporaryPath() const { return m_temporaryPath; }

private:
    PosixOutputFile(std::string path, std::string temporaryPath, int fd);
    bool fail(const std::string& what);
    void startWriteBack();

    std::string m_path;
    std::string m_temporaryPath;
    int m_fd = -1;
    std::uint64_t m_written = 0;       // bytes written so far
    std::uint64_t m_writeBackFrom = 0; // where the bytes not yet handed to the disk begin
    bool m_committed = false;
    bool m_failed = false;
    std::string m_error;
};

// Opens PosixOutputFile outputs.
class PosixOutputFiles : public OutputFiles {
public:
    std::unique_ptr<OutputFile> open(const std::string& path, std::string& error) override;
};

} // namespace orvanta::sequence
