// The menu bar, the title that names the design's file, the question before a modified design is
// set aside, Save to the same file and the recent designs.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QUndoStack>

#include <sys/stat.h>

#include "document/document.h"
#include "document/playback.h"
#include "document/recent_designs.h"
#include "document/system_path.h"
#include "window/main_window.h"
#include "window/parameter_controls.h"
#include "window/playback_menu.h"

namespace orvanta::window {

namespace {

// The keys Qt gives the desktop for a standard command, and `fallback` first where it gives
// none of them (as the generic X11 key scheme gives no Save As).
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence& fallback)
{
    // The first key in the list is the action's primary shortcut, the one a menu shows beside the
    // text, so the fallback goes in front. Where the desktop already names it, the list and its
    // order stay as they are.
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (!keys.contains(fallback))
        keys.prepend(fallback);
    return keys;
}

// A menu entry named for the tests and the accessibility tree, with its keys in the window.
template <typename Slot>
QAction* add(QMenu* menu, const char* name, const QString& text, const QList<QKeySequence>& keys, QObject* context,
             Slot slot)
{
    auto* action = menu->addAction(text);
    action->setObjectName(QLatin1StringView(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, context, slot);
    return action;
}

} // namespace

void MainWindow::setUpMenus()
{
    // The entries the preview's menu shares (setUpFileActions) are the window's actions by name.
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    add(file, "newDesign", tr("&New design"), standardKeys(QKeySequence::New, Qt::CTRL | Qt::Key_N),
        this, [this] { newDesign(); });
    file->addAction(findChild<QAction*>(QStringLiteral("openDesign")));
    m_menus.recent = file->addMenu(tr("Open &recent"));
    m_menus.recent->setObjectName(QStringLiteral("recentMenu"));
    connect(m_menus.recent, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();
    file->addSeparator();
    add(file, "saveDesign", tr("&Save design"), standardKeys(QKeySequence::Save, Qt::CTRL | Qt::Key_S),
        this, [this] { saveDesign(); });
    file->addAction(findChild<QAction*>(QStringLiteral("saveDesignAs")));
    add(file, "saveIlda", tr("Save &ILDA file..."), {}, this, [this] { startSave(); });
    file->addAction(findChild<QAction*>(QStringLiteral("savePreview")));
    file->addSeparator();
    add(file, "quit", tr("&Quit"), standardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q),
        this, [this] { close(); });
    m_menus.file = file;
    addEditAndPlaybackMenus();
    updateActions(ParameterControls::LockOut::None);
    connect(m_document, &document::Document::fileChanged, this, [this] {
        fillRecentMenu();
        updateTitle();
    });
    // At the end of the session the window closes without waiting for an answer.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { m_closing.withoutQuestion = true; });
    updateTitle();
}

void MainWindow::addEditAndPlaybackMenus()
{
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    for (const char* name : {"undo", "redo"}) {
        auto* action = findChild<QAction*>(QLatin1StringView(name));
        edit->addAction(action);
        connect(&m_document->undoStack(), name[0] == 'u' ? &QUndoStack::canUndoChanged : &QUndoStack::canRedoChanged, this,
                &MainWindow::updateUndoActions);
    }
    updateUndoActions();

    // The Preview entry, then the choices of how a preview plays, as the preview's menu has them.
    m_menus.playbackBar = menuBar()->addMenu(tr("&Playback"));
    m_menus.playbackBar->setObjectName(QStringLiteral("playbackBarMenu"));
    m_menus.play = add(m_menus.playbackBar, "playAction", tr("&Preview"), {}, this, [this] { togglePlayback(); });
    m_menus.playbackBar->addSeparator();
    m_menus.playbackBar->addActions(m_playbackMenu->paceActions());
    m_menus.playbackBar->addSeparator();
    m_menus.playbackBar->addActions(m_playbackMenu->laserViewActions());

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    add(help, "about", tr("&About Orvanta"), QKeySequence::keyBindings(QKeySequence::HelpContents),
        this, [this] { showAbout(); });
}

QString MainWindow::designName() const
{
    return m_document->path().isEmpty() ? tr("Untitled")
                                        : document::shownPath(QFileInfo(m_document->path()).fileName());
}

void MainWindow::updateTitle()
{
    const QString changedOnDisk = m_document->isChangedOnDisk() ? tr(" (changed on disk)") : QString();
    setWindowTitle(designName() + QStringLiteral("[*]") + changedOnDisk + QStringLiteral(" \u2014 Orvanta"));
    setWindowModified(!m_document->undoStack().isClean());
}

bool MainWindow::settleUnsavedChanges()
{
    if (!isWindowModified())
        return true;
    document::Desktop::UnsavedChanges answer = document::Desktop::UnsavedChanges::Cancel;
    if (closedDuringDialog([&] { answer = m_desktop.askUnsavedChanges(designName().toStdString()); }))
        return false;
    switch (answer) {
    case document::Desktop::UnsavedChanges::Save:
        // A close stops what runs anyway; saving the design waits for nothing else.
        cancelSave();
        m_playback->stop();
        return saveDesign();
    case document::Desktop::UnsavedChanges::Discard:
        return true;
    case document::Desktop::UnsavedChanges::Cancel:
        break;
    }
    return false;
}

void MainWindow::updateActions(ParameterControls::LockOut lockOut)
{
    if (!m_menus.file)
        return;
    // Quit stays: a close stops what runs.
    const bool busy = lockOut != ParameterControls::LockOut::None;
    for (QAction* action : m_menus.file->actions())
        if (action->objectName() != QLatin1StringView("quit"))
            action->setEnabled(!busy);
    m_menus.play->setText(lockOut == ParameterControls::LockOut::Playback ? tr("&Stop")
                                                                          : tr("&Preview"));
    m_menus.play->setEnabled(lockOut != ParameterControls::LockOut::Save);
    m_menus.locked = busy;
    updateUndoActions();
}

void MainWindow::updateUndoActions()
{
    // While a preview plays or a file is saved the history is locked, as the panels are.
    const QUndoStack& history = m_document->undoStack();
    const std::pair<const char*, bool> entries[] = {{"undo", history.canUndo()}, {"redo", history.canRedo()}};
    for (const auto& [name, possible] : entries)
        if (auto* action = findChild<QAction*>(QLatin1StringView(name)))
            action->setEnabled(possible && !m_menus.locked);
}

void MainWindow::newDesign()
{
    if (isBusy() || !settleUnsavedChanges())
        return;
    m_document->renew();
}

bool MainWindow::saveDesign()
{
    if (isBusy())
        return false;
    if (m_document->path().isEmpty())
        return saveDesignAs();
    // Written by someone else since this window read or wrote it: asked before it is replaced.
    if (m_document->fileChangedElsewhere()) {
        using ChangedFile = document::Desktop::ChangedFile;
        ChangedFile answer = ChangedFile::Cancel;
        if (closedDuringDialog([&] { answer = m_desktop.askChangedFile(designName().toStdString()); }))
            return false;
        if (answer == ChangedFile::SaveAs)
            return saveDesignAs();
        if (answer != ChangedFile::Overwrite)
            return false;
    }
    return saveDesignFile(m_document->path());
}

bool MainWindow::saveDesignAs()
{
    return runFileDialog(document::Desktop::FileDialog::SaveDesign);
}

void MainWindow::openDesignWithQuestion()
{
    if (isBusy() || !settleUnsavedChanges())
        return;
    runFileDialog(document::Desktop::FileDialog::OpenDesign);
}

void MainWindow::openRecentDesign(const QString& path)
{
    if (isBusy())
        return;
    // Asked of the system by the name's own bytes, which need not be UTF-8.
    struct stat file {};
    if (::stat(document::systemPath(path).constData(), &file) != 0 || !S_ISREG(file.st_mode)) {
        document::RecentDesigns::remove(path);
        fillRecentMenu();
        m_desktop.showFileFailure(tr("Cannot open the design \"%1\": the file is no longer there. It "
                                     "has been taken off the recent designs.")
                                      .arg(document::shownPath(path))
                                      .toStdString());
        return;
    }
    openDesignAsked(path);
}

void MainWindow::fillRecentMenu()
{
    m_menus.recent->clear();
    const QStringList paths = document::RecentDesigns::list();
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        // Numbered, the first nine with the number as a mnemonic; an ampersand in a name stays one.
        QString text = document::shownPath(QFileInfo(path).fileName()).replace(QLatin1Char('&'), tr("&&"));
        text = (i < 9 ? tr("&%1 %2") : QStringLiteral("%1 %2")).arg(i + 1).arg(text);
        QAction* action = m_menus.recent->addAction(text, this, [this, path] { openRecentDesign(path); });
        action->setToolTip(document::shownPath(path));
        action->setStatusTip(action->toolTip());
    }
    if (paths.isEmpty())
        m_menus.recent->addAction(tr("No recent designs"))->setEnabled(false);
}

std::string MainWindow::suggestedPath(const char* suffix) const
{
    if (m_document->path().isEmpty())
        return {};
    const QFileInfo file(m_document->path());
    if (!suffix)
        return file.absolutePath().toStdString();
    return file.dir().filePath(file.completeBaseName() + QLatin1Char('.') + QLatin1StringView(suffix)).toStdString();
}

} // namespace orvanta::window
