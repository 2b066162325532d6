#pragma once

// Recovery copies: the work of a window that ends without closing (a crash, a kill, a power cut)
// is not lost. While its design is modified, each window keeps a copy of it in the user's data
// folder (recoveryFolder()), written through the atomic output a moment after each change: a
// design file with one more key, "recoveryOf", naming the file the design belongs to (its bytes
// percent-encoded; empty for an untitled design). Next to the copy NAME.orvanta lies
// NAME.orvanta.lock, which the window holds locked (flock) while it runs, so that the copy of a
// running window is never taken for one left behind; the system lets go of the lock however the
// window's process ends. A copy goes once its design is saved, discarded or back to its file; a
// close that asks nothing (a termination signal, the end of the session) keeps it.

#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "document/design_file.h"
#include "document/desktop.h"

namespace orvanta::document {

class Document;

// The folder of the recovery copies: orvanta/recovery in the user's data folder
// (~/.local/share/orvanta/recovery unless XDG_DATA_HOME says otherwise).
QString recoveryFolder();

// The key a recovery copy adds to its design file.
inline constexpr char kRecoveryKey[] = "recoveryOf";

// The text of a recovery copy: the design file of the document's design with "recoveryOf".
QByteArray recoveryCopyText(const Document& document);

// A recovery copy as read back: the design and the file it belongs to, or what is wrong with it.
struct RecoveryRead {
    DesignRead read;
    QString path; // the file the design belongs to; empty for an untitled design
};
RecoveryRead recoveryFromJson(const QByteArray& text);

// The recovery copy of one window's document.
class RecoveryCopy : public QObject {
    Q_OBJECT

public:
    // How long after a change the copy is written: every change reaches the copy within it.
    static constexpr int kDelayMs = 2000;

    explicit RecoveryCopy(Document& document, QString folder = recoveryFolder(), QObject* parent = nullptr);
    // Lets go of the lock; the copy, if any, stays for the next start.
    ~RecoveryCopy() override;

    // Writes the copy now when the design is modified and a change is not yet in it (the window
    // ends without asking); removes it when the design is not modified.
    void flush();
    // Removes the copy and its lock: the work is saved or dropped.
    void remove();
    // The copy's path while there is one; empty otherwise.
    const QString& copyPath() const { return m_copy; }
    // Why the last write failed; empty when it did not.
    const QString& problem() const { return m_problem; }

private:
    void changed();
    void write();
    // Takes a free name in the folder and holds its lock; false when the folder takes none.
    bool claimName();

    Document& m_document;
    QString m_folder;
    QString m_copy;
    int m_lockFd = -1;
    QTimer m_timer;
    QString m_problem;
};

// At the start of a window: offers the newest recovery copy in the folder whose window is not
// running, through the desktop. Recover shows its design in the document, modified, belonging to
// the file it names, and hands it to `own` (the window's own copy then keeps it); Discard removes
// it; Later keeps it. A copy that cannot be read is set aside as NAME.orvanta.unreadable, told through the desktop,
// and the next one is looked at. True when a design was recovered.
bool offerRecovery(Document& document, Desktop& desktop, RecoveryCopy& own, const QString& folder = recoveryFolder());

} // namespace orvanta::document
