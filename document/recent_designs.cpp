#include "document/recent_designs.h"

#include <QSettings>

namespace orvanta::document::RecentDesigns {

namespace {

const QString kKey = QStringLiteral("recentDesigns");

// The program's settings in the user's configuration folder.
struct Store : QSettings {
    Store()
        : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("orvanta"), QStringLiteral("orvanta"))
    {
    }
};

void keep(QStringList paths)
{
    while (paths.size() > kMaxRecentDesigns)
        paths.removeLast();
    Store().setValue(kKey, paths);
}

} // namespace

QStringList list()
{
    QStringList paths = Store().value(kKey).toStringList();
    paths.removeAll(QString());
    return paths.mid(0, kMaxRecentDesigns);
}

void add(const QString& path)
{
    QStringList paths = list();
    paths.removeAll(path);
    paths.prepend(path);
    keep(paths);
}

void remove(const QString& path)
{
    QStringList paths = list();
    paths.removeAll(path);
    keep(paths);
}

} // namespace orvanta::document::RecentDesigns
