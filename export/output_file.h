#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvanta::sequence {

// One output file being written: an ILDA file, a design or a picture. Nothing reaches the path
// until commit() succeeds; an output destroyed without a commit leaves no file behind and any
// older file untouched. One thread at a time uses it.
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

// Where output files come from: atomic files on the disk (atomic_file.h), or memory in tests.
class OutputFiles {
public:
    virtual ~OutputFiles() = default;
    // Opens the output for the path; null with `error` set when it cannot be opened.
    virtual std::unique_ptr<OutputFile> open(const std::string& path, std::string& error) = 0;
};

} // namespace orvanta::sequence
