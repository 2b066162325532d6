#pragma once

// What the soak and fault tests share: the window's output files with a hook in the middle of a
// save, the files of a folder as bytes, and frames compared point by point.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "engine/frame.h"
#include "export/output_file.h"
#include "tests/support/files.h"
#include "window/platform.h"

namespace orvanta::testing {

// The window's own output files, with a hook that runs on the thread writing a file just before
// its first bytes go out, with their number: the file is open then and not yet committed, so what
// the hook does happens in the middle of the save.
class HookedOutputs : public sequence::OutputFiles {
public:
    std::unique_ptr<sequence::OutputFile> open(const std::string& path, std::string& error) override
    {
        auto file = m_files.open(path, error);
        if (!file)
            return nullptr;
        return std::make_unique<Hooked>(std::move(file), beforeFirstWrite);
    }

    // Set by the test while no save runs; nothing for no hook.
    std::function<void(std::size_t bytes)> beforeFirstWrite;

private:
    class Hooked : public sequence::OutputFile {
    public:
        Hooked(std::unique_ptr<sequence::OutputFile> file, std::function<void(std::size_t)> hook)
            : m_file(std::move(file))
            , m_hook(std::move(hook))
        {
        }
        bool write(const std::uint8_t* data, std::size_t size) override
        {
            if (m_hook)
                std::exchange(m_hook, nullptr)(size);
            return m_file->write(data, size);
        }
        bool commit() override { return m_file->commit(); }
        std::string errorString() const override { return m_file->errorString(); }

    private:
        std::unique_ptr<sequence::OutputFile> m_file;
        std::function<void(std::size_t)> m_hook;
    };

    window::SaveFileOutputs m_files;
};

// Every entry of a folder with its contents (folders with none), to see what changed.
inline std::map<QString, Bytes> snapshot(const QString& dir)
{
    std::map<QString, Bytes> entries;
    const QDir d(dir);
    for (const QString& name : d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        entries[name] = QFileInfo(d.filePath(name)).isDir() ? Bytes{} : readFile(d.filePath(name));
    return entries;
}

// True when both frames have the same point list: what a file gets of a frame.
inline bool samePoints(const engine::Frame& a, const engine::Frame& b)
{
    return a.x == b.x && a.y == b.y && a.status == b.status && a.color == b.color;
}

} // namespace orvanta::testing
