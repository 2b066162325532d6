#pragma once

// What the soak and fault tests share: the window's parts found by their object names, the files
// of a folder as bytes, and frames compared point by point.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QObject>

#include "engine/frame.h"

namespace orvanta::testing {

using Bytes = std::vector<std::uint8_t>;

// The window's part of that object name; throws when the window has none of that kind, so that
// the test fails naming it.
template <class T>
T* part(const QObject& window, const char* name)
{
    T* widget = window.findChild<T*>(QLatin1StringView(name));
    if (!widget)
        throw std::runtime_error(std::string("the window has no ") + T::staticMetaObject.className() + " named \""
                                 + name + "\"");
    return widget;
}

inline Bytes readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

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
