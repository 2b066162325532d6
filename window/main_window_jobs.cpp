// The jobs that take time: the playback, a QTimer showing one frame of the sequence a tick, and
// the save, a SaveTask on other threads; the lock-out of the controls while they run; About.

#include <QGuiApplication>
#include <QStringList>

#include "export/frame_rule.h"
#include "window/envelope_editor.h"
#include "window/info_box.h"
#include "window/main_window.h"
#include "window/save_task.h"

namespace orvanta::window {

using LockOut = ParameterControls::LockOut;

QString aboutText()
{
    return QStringList{QStringLiteral("Orvanta"), QStringLiteral("Author: ") + QStringLiteral(ORVANTA_AUTHOR),
                       QStringLiteral("email: ") + QStringLiteral(ORVANTA_CONTACT)}
        .join(QStringLiteral("\r\n"));
}

void MainWindow::togglePlayback()
{
    if (isPlaying()) {
        stopPlayback();
        return;
    }
    m_playing = true;
    m_playFrame = 0;
    m_playLength = sequence::sequenceLength(design());
    setLockOut(LockOut::Playback);
    m_controls->showPlaying(true);
    m_playTimer.start(0);
}

void MainWindow::showNextPlaybackFrame()
{
    const int i = m_playFrame + 1;
    if (i > m_playLength) {
        stopPlayback();
        return;
    }
    m_infoBox->showFrameNumber(i);
    std::shared_ptr<const engine::Frame> frame;
    try {
        frame = sequence::frameAt(*m_state.design, i);
    } catch (const std::exception&) {
        // Playback has nothing to report: a frame that cannot be computed just ends it.
        stopPlayback();
        return;
    }
    m_playFrame = i;
    showFrame(std::move(frame));
    if (i == m_playLength)
        stopPlayback();
}

void MainWindow::showAbout()
{
    // The About box holds a playback until it is closed; a save goes on meanwhile.
    m_playTimer.stop();
    m_desktop.showAbout(aboutText().toStdString());
    if (m_playing)
        m_playTimer.start(0);
}

void MainWindow::stopPlayback()
{
    m_playing = false;
    m_playTimer.stop();
    m_controls->showPlaying(false);
    setLockOut(LockOut::None);
    emit playbackFinished();
}

void MainWindow::startSave()
{
    if (isBusy())
        return;
    std::optional<SaveTarget> target;
    if (closedDuringDialog([&] { target = m_desktop.askSavePath(m_saveFormat, suggestedPath("ild")); }) || !target)
        return;
    m_saveFormat = target->format;
    m_savePath = QString::fromStdString(target->path);
    std::string error;
    std::unique_ptr<sequence::OutputFile> output = m_files.open(target->path, error);
    if (!output) {
        finishSave(QString::fromStdString(error.empty() ? std::string("the file could not be opened") : error));
        return;
    }
    setLockOut(LockOut::Save);
    m_save = std::make_unique<SaveTask>(m_state.design, std::move(output), m_saveFormat, this);
    connect(m_save.get(), &SaveTask::frameWritten, this,
            [this](int number, std::shared_ptr<const engine::Frame> frame) {
                m_infoBox->showFrameNumber(number);
                showFrame(std::move(frame));
            });
    connect(m_save.get(), &SaveTask::finished, this, &MainWindow::finishSave);
    m_save->start();
}

void MainWindow::finishSave(const QString& error)
{
    // The task is inside its own signal: it goes once the signal is over.
    if (m_save)
        m_save.release()->deleteLater();
    setLockOut(LockOut::None);
    QString message;
    if (!error.isEmpty()) {
        message = QStringLiteral("Could not save \"%1\": %2").arg(m_savePath, error);
        m_desktop.showSaveFailure(message.toStdString());
    }
    emit saveFinished(message);
}

void MainWindow::cancelSave()
{
    if (!m_save)
        return;
    // The output is dropped uncommitted: any older file stays as it was.
    m_save.reset();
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
    updateActions(lockOut);
    m_amplitudeEditor->setPanelEnabled(lockOut == LockOut::None);
    m_complexityEditor->setPanelEnabled(lockOut == LockOut::None);
}

} // namespace orvanta::window
