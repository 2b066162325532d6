// The window's files besides the ILDA save: design files and the preview picture, reached from
// the File menu, the preview's context menu and their shortcuts, and design files dropped on the
// window. All of it is refused while a preview plays or a file is saved.

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "document/design_file.h"
#include "document/document.h"
#include "document/system_path.h"
#include "window/main_window.h"
#include "window/playback_menu.h"
#include "window/surface_widget.h"

namespace orvanta::window {

namespace {

// The one design file a drag carries, or an empty text when it carries anything else.
QString draggedDesign(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().constFirst().isLocalFile())
        return {};
    // The name as the bytes the URL spells, which need not be UTF-8.
    const QUrl url = data->urls().constFirst();
    const QString path = document::pathFromSystem(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    if (QFileInfo(path).suffix().compare(QLatin1StringView(document::kDesignSuffix), Qt::CaseInsensitive) != 0)
        return {};
    return path;
}

} // namespace

void MainWindow::setUpFileActions()
{
    using Dialog = document::Desktop::FileDialog;
    // The desktop's Save As keys, and Ctrl+Shift+S also where the desktop names none (as the
    // generic X11 key scheme does).
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    if (const QKeySequence ctrlShiftS(Qt::CTRL | Qt::SHIFT | Qt::Key_S); !saveAsKeys.contains(ctrlShiftS))
        saveAsKeys.prepend(ctrlShiftS);
    QAction* open = addFileAction("openDesign", tr("Open design..."),
                                  QKeySequence::keyBindings(QKeySequence::Open), Dialog::OpenDesign);
    QAction* saveDesign =
        addFileAction("saveDesignAs", tr("Save design as..."), saveAsKeys, Dialog::SaveDesign);
    QAction* savePreview =
        addFileAction("savePreview", tr("Save preview as PNG..."), {}, Dialog::SavePreview);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("previewMenu"));
    menu->addActions({open, saveDesign});
    menu->addSeparator();
    menu->addAction(savePreview);
    menu->addSeparator();
    menu->addMenu(m_playbackMenu);
    connect(menu, &QMenu::aboutToShow, this, [this, open, saveDesign, savePreview] {
        for (auto* a : {open, saveDesign, savePreview})
            a->setEnabled(!isBusy());
    });
    m_preview->setContextMenuPolicy(Qt::CustomContextMenu);
    // popup(), not exec(): a menu opened while a preview plays must not hold the playback.
    connect(m_preview, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& position) { menu->popup(m_preview->mapToGlobal(position)); });

    // A design dropped anywhere on the window opens, also over a text field, which would
    // otherwise take the file's name as typed text.
    setAcceptDrops(true);
    installEventFilter(this);
    for (auto* edit : findChildren<QLineEdit*>())
        edit->installEventFilter(this);
}

QAction* MainWindow::addFileAction(const char* name, const QString& text, const QList<QKeySequence>& keys,
                                   document::Desktop::FileDialog dialog)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1StringView(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, dialog] {
        if (dialog == document::Desktop::FileDialog::OpenDesign)
            openDesignWithQuestion();
        else
            runFileDialog(dialog);
    });
    addAction(action);
    return action;
}

bool MainWindow::runFileDialog(document::Desktop::FileDialog dialog)
{
    // Open starts in the design's folder; the saves also fill in its name.
    const std::string suggested = dialog == document::Desktop::FileDialog::OpenDesign  ? suggestedPath(nullptr)
                                  : dialog == document::Desktop::FileDialog::SaveDesign ? m_document->path().toStdString()
                                                                              : suggestedPath("png");
    std::optional<std::string> chosen;
    if (isBusy() || closedDuringDialog([&] { chosen = m_desktop.askFilePath(dialog, suggested); }) || !chosen)
        return false;
    const QString path = document::pathFromSystem(QByteArray::fromStdString(*chosen));
    switch (dialog) {
    case document::Desktop::FileDialog::OpenDesign:
        return openDesignFile(path);
    case document::Desktop::FileDialog::SaveDesign:
        return saveDesignFile(path);
    case document::Desktop::FileDialog::SavePreview:
        return savePreviewFile(path);
    case document::Desktop::FileDialog::OpenProjector:
    case document::Desktop::FileDialog::SaveProjector:
        break; // the laser output dialog's (main_window_laser.cpp)
    }
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = draggedDesign(drop->mimeData());
    if (path.isEmpty())
        return QWidget::eventFilter(watched, event);
    // The file is only read: whatever the source proposes, the drop is a copy, so that a source
    // which honours a move does not delete the design; a source that allows no copy is refused.
    if (isBusy() || !(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Opened once the drop is over: a question or a refusal's message must not run inside the drag.
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(this, [this, path] { openDesignAsked(path); }, Qt::QueuedConnection);
    return true;
}

void MainWindow::openDesignAsked(const QString& path)
{
    if (!isBusy() && settleUnsavedChanges())
        openDesignFile(path);
}

bool MainWindow::openDesignFile(const QString& path)
{
    if (isBusy())
        return false;
    if (const QString problem = m_document->open(path); !problem.isEmpty()) {
        m_desktop.showFileFailure(problem.toStdString());
        return false;
    }
    return true;
}

bool MainWindow::saveDesignFile(const QString& path)
{
    if (isBusy())
        return false;
    if (const QString problem = m_document->save(path, m_files); !problem.isEmpty()) {
        m_desktop.showFileFailure(problem.toStdString());
        return false;
    }
    return true;
}

bool MainWindow::savePreviewFile(const QString& path)
{
    if (isBusy())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const QString shownPath = QDir::toNativeSeparators(path);
    QString problem;
    if (!m_preview->image().save(&buffer, "PNG"))
        problem = tr("Could not save the picture \"%1\": it could not be made into a PNG image.")
                      .arg(shownPath);
    else if (const QString reason = document::writeOutputFile(m_files, path, png); !reason.isEmpty())
        problem = tr("Could not save the picture \"%1\": %2.").arg(shownPath, reason);
    if (!problem.isEmpty())
        m_desktop.showFileFailure(problem.toStdString());
    return problem.isEmpty();
}

} // namespace orvanta::window
