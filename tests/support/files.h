#pragma once

// Whole files for the tests: the bytes a file holds, a file written with given bytes, and the
// settings file's name. Tests built on Qt name their files by QString and may hand over a
// QByteArray; the rest name them by std::filesystem::path.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#endif

#include "engine/settings_file.h"

namespace orvanta::testing {

using Bytes = std::vector<std::uint8_t>;

// Every byte the file holds; none when it cannot be read.
inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the file hold exactly these bytes, creating it or emptying it first. The test fails when
// the file cannot be written.
inline void writeFile(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    out.close();
    EXPECT_FALSE(out.fail()) << "cannot write " << path;
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    writeFile(path, bytes.data(), bytes.size());
}

#ifdef QT_CORE_LIB

// The settings file's name, for a window that a test starts in a folder of its own.
inline QString settingsFileName()
{
    return QString::fromLatin1(engine::kSettingsFileName);
}

inline std::filesystem::path fileSystemPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline Bytes readFile(const QString& path)
{
    return readFile(fileSystemPath(path));
}

inline void writeFile(const QString& path, const Bytes& bytes)
{
    writeFile(fileSystemPath(path), bytes);
}

inline void writeFile(const QString& path, QByteArrayView bytes)
{
    writeFile(fileSystemPath(path), reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size()));
}

// The bytes of a QByteArray (a design's text, say), to compare with what a file holds.
inline Bytes bytesOf(QByteArrayView bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

#endif

} // namespace orvanta::testing
