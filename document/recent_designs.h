#pragma once

#include <QString>
#include <QStringList>

namespace orvanta::document {

// The designs last opened or saved, newest first, kept with QSettings in the user's
// configuration folder (orvanta/orvanta.conf there) and shared by every window. The names are
// kept as the bytes the system names the files by (see system_path.h).
namespace RecentDesigns {

// How many designs the list keeps.
inline constexpr int kMaxRecentDesigns = 10;

// The list, newest first.
QStringList list();
// Puts the design's file first; an older entry of the same file goes.
void add(const QString& path);
// Takes the file off the list.
void remove(const QString& path);

} // namespace RecentDesigns

} // namespace orvanta::document
