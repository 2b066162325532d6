#include "document/recent_designs.h"

#include <QSettings>

#include "document/system_path.h"

namespace orvanta::document::RecentDesigns {

namespace {

// The list as the names' bytes, percent-encoded: a name that is not UTF-8 comes back as it was.
const QString kKey = QStringLiteral("recentDesignFiles");
// The list as text, as older versions keep it, read while there is no other.
const QString kTextKey = QStringLiteral("recentDesigns");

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
    QStringList names;
    for (const QString& path : paths)
        names << QString::fromLatin1(systemPath(path).toPercentEncoding("/"));
    Store().setValue(kKey, names);
}

} // namespace

QStringList list()
{
    const Store store;
    QStringList paths;
    if (store.contains(kKey)) {
        for (const QString& name : store.value(kKey).toStringList())
            paths << pathFromSystem(QByteArray::fromPercentEncoding(name.toLatin1()));
    } else {
        paths = store.value(kTextKey).toStringList();
    }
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
