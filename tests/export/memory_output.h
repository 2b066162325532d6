#pragma once

// Outputs for the export tests: one kept in memory that fails on request and logs what happened
// to it, for the saves' failures and their order of events.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/output_file.h"

namespace orvanta::testing {

// What happened to a MemoryOutput; it outlives the output.
struct OutputLog {
    std::vector<std::uint8_t> bytes;
    int writes = 0;
    bool committed = false;
    bool destroyed = false;
};

// Keeps the written bytes; fails the write that would pass byte `failAtByte` (keeping the bytes
// before it), or the commit.
class MemoryOutput : public sequence::OutputFile {
public:
    explicit MemoryOutput(OutputLog& log, std::optional<std::size_t> failAtByte = std::nullopt,
                          bool failCommit = false)
        : m_log(log), m_failAtByte(failAtByte), m_failCommit(failCommit)
    {
    }
    ~MemoryOutput() override { m_log.destroyed = true; }
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;

    bool write(const std::uint8_t* data, std::size_t size) override
    {
        ++m_log.writes;
        if (m_log.committed)
            return false;
        if (m_failAtByte && m_log.bytes.size() + size > *m_failAtByte) {
            m_log.bytes.insert(m_log.bytes.end(), data, data + (*m_failAtByte - m_log.bytes.size()));
            m_error = "No space left on device";
            return false;
        }
        m_log.bytes.insert(m_log.bytes.end(), data, data + size);
        return true;
    }
    bool commit() override
    {
        if (m_failCommit) {
            m_error = "Input/output error";
            return false;
        }
        m_log.committed = true;
        return true;
    }
    std::string errorString() const override { return m_error; }

private:
    OutputLog& m_log;
    std::optional<std::size_t> m_failAtByte;
    bool m_failCommit;
    std::string m_error;
};

inline std::unique_ptr<MemoryOutput> memoryOutput(OutputLog& log, std::optional<std::size_t> failAtByte = std::nullopt,
                                                  bool failCommit = false)
{
    return std::make_unique<MemoryOutput>(log, failAtByte, failCommit);
}

} // namespace orvanta::testing
