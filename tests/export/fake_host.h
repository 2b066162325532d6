#pragma once

// Test doubles for the window around playback and saving: a host that records the lock-out
// calls and runs a chosen callback inside a chosen event pumping, an output kept in memory that
// fails on request, and an output on a real file that appears only on commit.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/host.h"
#include "tests/support/fakes.h"

namespace orvanta::testing {

// What happened to the last output a FakeHost opened.
struct OutputLog {
    std::vector<std::uint8_t> bytes;
    int writes = 0;
    bool committed = false;
    bool destroyed = false;
};

// Keeps the written bytes; fails the write that would pass byte `failAtByte` (writing the bytes
// before it), or the commit.
class MemoryOutput : public sequence::OutputFile {
public:
    MemoryOutput(OutputLog& log, std::vector<std::string>& calls, std::optional<std::size_t> failAtByte,
                 bool failCommit)
        : m_log(log), m_calls(calls), m_failAtByte(failAtByte), m_failCommit(failCommit)
    {
    }
    ~MemoryOutput() override
    {
        m_log.destroyed = true;
        m_calls.push_back("closeOutput");
    }

    bool write(const std::uint8_t* data, std::size_t size) override
    {
        ++m_log.writes;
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
    std::vector<std::string>& m_calls;
    std::optional<std::size_t> m_failAtByte;
    bool m_failCommit;
    std::string m_error;
};

// Writes next to the path and moves the file into place on commit; without a commit the
// partial file is removed and the path keeps what it held.
class TempFileOutput : public sequence::OutputFile {
public:
    explicit TempFileOutput(std::string path)
        : m_path(std::move(path)), m_partPath(m_path + ".part"), m_file(m_partPath, std::ios::binary | std::ios::trunc)
    {
    }
    ~TempFileOutput() override
    {
        if (!m_committed) {
            m_file.close();
            std::remove(m_partPath.c_str());
        }
    }
    bool isOpen() const { return m_file.is_open(); }
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        m_file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        return bool(m_file);
    }
    bool commit() override
    {
        m_file.close();
        m_committed = !m_file.fail() && std::rename(m_partPath.c_str(), m_path.c_str()) == 0;
        return m_committed;
    }
    std::string errorString() const override { return m_committed ? std::string() : "write error"; }

private:
    std::string m_path;
    std::string m_partPath;
    std::ofstream m_file;
    bool m_committed = false;
};

// Records every call as its name ("pumpEvents" included), in order, together with the lock-out
// calls the form gets; the form's close request is `closing`.
class FakeHost : public sequence::Host {
public:
    explicit FakeHost(FakeForm& form)
    {
        form.captions.log = &calls;
        form.captions.closing = &closing;
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    void pumpEvents() override
    {
        calls.push_back("pumpEvents");
        ++pumps;
        const auto it = atPump.find(pumps);
        if (it != atPump.end()) {
            const auto handler = it->second; // the handler may pump again
            handler();
        }
    }

    std::optional<sequence::SaveTarget> askSavePath(sequence::IldaFormat) override
    {
        calls.push_back("askSavePath");
        if (!savePath)
            return std::nullopt;
        return sequence::SaveTarget{*savePath, saveFormat};
    }
    std::unique_ptr<sequence::OutputFile> openOutput(const std::string& path, std::string& error) override
    {
        calls.push_back("openOutput");
        openedPath = path;
        if (refuseOpen) {
            error = "Permission denied";
            return nullptr;
        }
        if (fileOutput) {
            auto out = std::make_unique<TempFileOutput>(path);
            if (!out->isOpen()) {
                error = "cannot create the file";
                return nullptr;
            }
            return out;
        }
        output = OutputLog{};
        return std::make_unique<MemoryOutput>(output, calls, failAtByte, failCommit);
    }
    void showSaveFailure(const std::string& message) override
    {
        calls.push_back("showSaveFailure");
        failures.push_back(message);
    }
    void showAbout(const std::string& text) override { abouts.push_back(text); }
    std::optional<std::string> askFilePath(FileDialog) override { return std::nullopt; }
    void showFileFailure(const std::string& message) override { failures.push_back(message); }

    // The calls without the event pumpings.
    std::vector<std::string> lockOutCalls() const
    {
        std::vector<std::string> r;
        for (const auto& c : calls)
            if (c != "pumpEvents")
                r.push_back(c);
        return r;
    }

    std::vector<std::string> calls;
    int pumps = 0;
    std::map<int, std::function<void()>> atPump; // run inside pumping number k (1-based)
    bool closing = false;

    std::optional<std::string> savePath = std::string("/home/user/figure.ild");
    sequence::IldaFormat saveFormat = sequence::IldaFormat::Indexed; // the type chosen with it
    std::string openedPath;
    bool refuseOpen = false;
    bool fileOutput = false; // a TempFileOutput on the path instead of memory
    std::optional<std::size_t> failAtByte;
    bool failCommit = false;
    OutputLog output;
    std::vector<std::string> failures;
    std::vector<std::string> abouts;
};

} // namespace orvanta::testing
