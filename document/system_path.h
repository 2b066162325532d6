#pragma once

// File names as the system gives them. A Linux file name is any string of bytes; most are UTF-8,
// but a name from another system or an old archive need not be, and it must still open. A name
// that is valid in the locale's encoding reads as QFile::decodeName reads it; each byte that is
// not becomes the lone surrogate U+DC80 + byte, which no valid name contains, so that turning the
// text back into bytes gives the very name it came from.

#include <QByteArray>
#include <QString>

namespace orvanta::document {

// The text for a name as the system gives it.
QString pathFromSystem(const QByteArray& name);
// The bytes to hand the system for a name read by pathFromSystem, or for any other text.
QByteArray systemPath(const QString& path);
// The name as it is shown to the user: the bytes that are not text shown as U+FFFD.
QString shownPath(const QString& path);

} // namespace orvanta::document
