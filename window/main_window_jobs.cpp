// The jobs that take time: the playback, a single-shot QTimer showing each frame of the sequence
// when it is due at the playback's pace, and the save, a SaveTask on other threads; the lock-out
// of the controls while they run; About.

#include <QGuiApplication>
#include <QCoreApplication>
#include <QStringList>

#include "document/document.h"
#include "document/laser_view_choice.h"
#include "document/playback.h"
#include "document/save_task.h"
#include "document/system_path.h"
#include "window/envelope_editor.h"
#include "window/info_box.h"
#include "window/main_window.h"
#include "window/playback_menu.h"
#include "window/preview_keys.h"
#include "window/remote_control.h"

namespace orvanta::window {

using LockOut = ParameterControls::LockOut;

QString aboutText()
{
    return QStringList{QStringLiteral("Orvanta"),
                       MainWindow::tr("Author: ") + QStringLiteral(ORVANTA_AUTHOR),
                       MainWindow::tr("email: ") + QStringLiteral(ORVANTA_CONTACT)}
        .join(QStringLiteral("\r\n"));
}

bool MainWindow::isPlaying() const
{
    return m_playback->isPlaying();
}

void MainWindow::togglePlayback()
{
    if (isPlaying()) {
        m_playback->stop();
        return;
    }
    m_document->setHeld(true);
    setLockOut(LockOut::Playback);
    m_controls->showPlaying(true);
    m_playback->start(m_document->state().design);
}

void MainWindow::setPlaybackPace(const sequence::PlaybackPace& pace)
{
    m_playbackMenu->showPace(pace);
    m_playback->setPace(pace);
    m_laserView->setRate(document::laserViewRate(pace));
}

void MainWindow::showAbout()
{
    // The About box holds a playback until it is closed, off the playback's clock; a save goes
    // on meanwhile.
    m_playback->hold();
    m_desktop.showAbout(aboutText().toStdString());
    m_playback->resume();
}

void MainWindow::finishPlayback()
{
    m_document->setHeld(false);
    m_controls->showPlaying(false);
    setLockOut(LockOut::None);
    emit playbackFinished();
}

void MainWindow::startSave()
{
    if (isBusy())
        return;
    std::optional<document::SaveTarget> target;
    if (closedDuringDialog([&] { target = m_desktop.askSavePath(m_save.format, suggestedPath("ild")); }) || !target)
        return;
    m_save.format = target->format;
    m_save.path = document::pathFromSystem(QByteArray::fromStdString(target->path));
    std::string error;
    std::unique_ptr<sequence::OutputFile> output = m_files.open(target->path, error);
    if (!output) {
        finishSave(error.empty() ? tr("the file could not be opened") : QString::fromStdString(error));
        return;
    }
    setLockOut(LockOut::Save);
    m_document->setHeld(true);
    m_save.task = std::make_unique<document::SaveTask>(m_document->state().design, std::move(output), m_save.format, this);
    connect(m_save.task.get(), &document::SaveTask::frameWritten, m_document,
            [this](int number, std::shared_ptr<const engine::Frame> frame) {
                m_document->showSequenceFrame(std::move(frame), number);
            });
    connect(m_save.task.get(), &document::SaveTask::finished, this, &MainWindow::finishSave);
    m_save.task->start();
}

void MainWindow::finishSave(const QString& error)
{
    // The task is inside its own signal: it goes once the signal is over.
    if (m_save.task)
        m_save.task.release()->deleteLater();
    m_document->setHeld(false);
    setLockOut(LockOut::None);
    QString message;
    if (!error.isEmpty()) {
        message = tr("Could not save \"%1\": %2").arg(m_save.path, error);
        m_desktop.showSaveFailure(message.toStdString());
    }
    emit saveFinished(message);
}

void MainWindow::cancelSave()
{
    if (!m_save.task)
        return;
    // The output is dropped uncommitted: any older file stays as it was.
    m_save.task.reset();
    m_document->setHeld(false);
    setLockOut(LockOut::None);
}

void MainWindow::setLockOut(LockOut lockOut)
{
    const bool saving = lockOut == LockOut::Save;
    if (saving != m_waitCursor) {
        if (saving)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
        m_waitCursor = saving;
    }
    m_controls->setLockOut(lockOut);
    if (m_remote)
        m_remote->server().setLock(lockOut == LockOut::Playback ? document::ControlLock::Playback
                       : lockOut == LockOut::Save   ? document::ControlLock::Save
                                                    : document::ControlLock::None);
    updateActions(lockOut);
    m_previewKeys->setLocked(lockOut != LockOut::None);
    m_amplitudeEditor->setPanelEnabled(lockOut == LockOut::None);
    m_complexityEditor->setPanelEnabled(lockOut == LockOut::None);
}

} // namespace orvanta::window
