#include "document/recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUndoStack>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/document.h"
#include "document/system_path.h"
#include "export/atomic_file.h"

namespace orvanta::document {

namespace {

// The messages in the user's language.
struct RecoveryText {
    Q_DECLARE_TR_FUNCTIONS(orvanta::document::Recovery)
};

const QString kCopySuffix = QStringLiteral(".") + QLatin1StringView(kDesignSuffix);
const QString kLockSuffix = QStringLiteral(".lock");
const QString kUnreadableSuffix = QStringLiteral(".unreadable");

QByteArray lockName(const QString& copy)
{
    return systemPath(copy + kLockSuffix);
}

// Opens and locks the lock of a copy without waiting; -1 when its window holds it (or it cannot
// be opened at all).
int takeLock(const QString& copy, int extraFlags = 0)
{
    const int fd = ::open(lockName(copy).constData(), O_RDWR | O_CREAT | O_CLOEXEC | extraFlags, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes a copy and then its lock, which the caller holds, and lets go of it.
void removeCopy(const QString& copy, int lockFd)
{
    ::unlink(systemPath(copy).constData());
    ::unlink(lockName(copy).constData());
    if (lockFd >= 0)
        ::close(lockFd);
}

// The copies in the folder, newest first.
QStringList copiesNewestFirst(const QString& folder)
{
    const QFileInfoList found = QDir(folder).entryInfoList({QStringLiteral("*") + kCopySuffix},
                                                          QDir::Files | QDir::Hidden, QDir::Time);
    QStringList copies;
    for (const QFileInfo& info : found)
        copies << info.absoluteFilePath();
    return copies;
}

QString nameOf(const QString& path)
{
    return path.isEmpty() ? RecoveryText::tr("Untitled") : shownPath(QFileInfo(path).fileName());
}

} // namespace

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvanta/recovery");
}

QByteArray recoveryCopyText(const Document& document)
{
    QJsonObject object =
        QJsonDocument::fromJson(designToJson(document.design(), document.columnOnShow(), document.previewRedraw()))
            .object();
    // The bytes the system names the file by, which need not be UTF-8.
    object.insert(QLatin1StringView(kRecoveryKey),
                  QString::fromLatin1(systemPath(document.path()).toPercentEncoding("/")));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

RecoveryRead recoveryFromJson(const QByteArray& text)
{
    RecoveryRead recovered{designFromJson(text), {}};
    if (!recovered.read.design)
        return recovered;
    const QJsonValue key = QJsonDocument::fromJson(text).object().value(QLatin1StringView(kRecoveryKey));
    if (!key.isString()) {
        recovered.read.design.reset();
        recovered.read.problem = RecoveryText::tr("it is not a recovery copy");
        return recovered;
    }
    recovered.path = pathFromSystem(QByteArray::fromPercentEncoding(key.toString().toLatin1()));
    return recovered;
}

RecoveryCopy::RecoveryCopy(Document& document, QString folder, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_folder(std::move(folder))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryCopy::write);
    connect(&m_document.undoStack(), &QUndoStack::indexChanged, this, &RecoveryCopy::changed);
    connect(&m_document.undoStack(), &QUndoStack::cleanChanged, this, &RecoveryCopy::changed);
    connect(&m_document, &Document::fileChanged, this, &RecoveryCopy::changed);
}

RecoveryCopy::~RecoveryCopy()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void RecoveryCopy::changed()
{
    // Back at its file (saved, undone to it, opened): nothing to recover.
    if (!m_document.isModified()) {
        remove();
        return;
    }
    // Started once: a long drag is copied while it goes on, not only once it ends.
    if (!m_timer.isActive())
        m_timer.start();
}

void RecoveryCopy::flush()
{
    if (!m_document.isModified())
        remove();
    else if (m_timer.isActive() || m_copy.isEmpty())
        write();
}

void RecoveryCopy::remove()
{
    m_timer.stop();
    if (m_copy.isEmpty())
        return;
    removeCopy(m_copy, m_lockFd);
    m_lockFd = -1;
    m_copy.clear();
}

bool RecoveryCopy::claimName()
{
    if (!QDir().mkpath(m_folder)) {
        m_problem = RecoveryText::tr("the folder \"%1\" cannot be made").arg(shownPath(m_folder));
        return false;
    }
    // A name no copy and no lock has: a copy left by an earlier window of the same process number
    // stays as it is.
    const QString stem = QDir(m_folder).filePath(QStringLiteral("design-%1-").arg(QCoreApplication::applicationPid()));
    for (int n = 1; n < 10000; ++n) {
        const QString copy = stem + QString::number(n) + kCopySuffix;
        if (QFileInfo::exists(copy))
            continue;
        const int fd = takeLock(copy, O_EXCL);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_problem = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_copy = copy;
        m_lockFd = fd;
        return true;
    }
    m_problem = QString::fromLocal8Bit(std::strerror(EEXIST));
    return false;
}

void RecoveryCopy::write()
{
    m_timer.stop();
    if (!m_document.isModified())
        return remove();
    if (m_copy.isEmpty() && !claimName())
        return;
    const QByteArray text = recoveryCopyText(m_document);
    sequence::AtomicFiles files;
    m_problem = writeOutputFile(files, m_copy, text);
}

bool offerRecovery(Document& document, Desktop& desktop, RecoveryCopy& own, const QString& folder)
{
    // A lock whose window ended before it wrote its first copy has nothing to offer.
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*") + kCopySuffix + kLockSuffix},
                                                            QDir::Files | QDir::Hidden)) {
        const QString copy = info.absoluteFilePath().chopped(kLockSuffix.size());
        if (QFileInfo::exists(copy))
            continue;
        if (const int lock = takeLock(copy); lock >= 0)
            removeCopy(copy, lock);
    }
    for (const QString& copy : copiesNewestFirst(folder)) {
        // Held by its window: it runs, and keeps the copy itself.
        const int lock = takeLock(copy);
        if (lock < 0)
            continue;
        QString problem;
        const std::optional<QByteArray> text = readDesignText(copy, problem);
        if (!text && !QFileInfo::exists(copy)) {
            // Removed by its window just now.
            ::close(lock);
            continue;
        }
        RecoveryRead recovered;
        if (text) {
            recovered = recoveryFromJson(*text);
            problem = recovered.read.problem;
        }
        if (!recovered.read.design) {
            // Never opened half, never deleted: set aside where no start offers it again.
            const QString aside = copy + kUnreadableSuffix;
            ::rename(systemPath(copy).constData(), systemPath(aside).constData());
            ::unlink(lockName(copy).constData());
            ::close(lock);
            desktop.showFileFailure(RecoveryText::tr("The recovery copy \"%1\" cannot be read: %2. It has been set "
                                                     "aside as \"%3\".")
                                        .arg(shownPath(copy), problem, shownPath(aside))
                                        .toStdString());
            continue;
        }
        const Desktop::Recovery answer = desktop.askRecovery(nameOf(recovered.path).toStdString());
        if (answer != Desktop::Recovery::Recover) {
            if (answer == Desktop::Recovery::Discard)
                removeCopy(copy, lock);
            else
                ::close(lock);
            return false;
        }
        document.restore(recovered.read, recovered.path);
        // The window's own copy holds the design before the one it came from goes.
        own.flush();
        if (own.copyPath().isEmpty() || !own.problem().isEmpty()) {
            ::close(lock);
            return true;
        }
        removeCopy(copy, lock);
        return true;
    }
    return false;
}

} // namespace orvanta::document
