// The jobs that take time: the playback, a single-shot QTimer showing each frame of the sequence
// when it is due at the playback's pace, and the save, a SaveTask on other threads; the lock-out
// of the controls while they run; About.

#include <QGuiApplication>
#include <QCoreApplication>
#include <QStringList>

#include "export/frame_rule.h"
#include "window/envelope_editor.h"
#include "window/info_box.h"
#include "window/main_window.h"
#include "window/playback_menu.h"
#include "document/save_task.h"
#include "document/system_path.h"

namespace orvanta::window {

using LockOut = ParameterControls::LockOut;

QString aboutText()
{
    return QStringList{QStringLiteral("Orvanta"),
                       MainWindow::tr("Author: ") + QStringLiteral(ORVANTA_AUTHOR),
                       MainWindow::tr("email: ") + QStringLiteral(ORVANTA_CONTACT)}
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
    m_schedule = sequence::PlaybackSchedule(m_pace.pointsPerSecond);
    m_pausedNs = 0;
    m_plannedBeforeNs = 0;
    m_playedNs = 0;
    m_playClock.start();
    m_schedule.start(playbackClock());
    setLockOut(LockOut::Playback);
    m_controls->showPlaying(true);
    m_playTimer.start(0);
}

std::int64_t MainWindow::playbackClock() const
{
    return m_playClock.nsecsElapsed() - m_pausedNs;
}

void MainWindow::armPlaybackTimer()
{
    // Whole milliseconds, rounded up: a tick never comes before its frame is due, and as the
    // frames are due at their times from the start, its lateness does not add up. The end of
    // the playback, when the last frame has stayed its time, is met closer: the timer is set for
    // the whole milliseconds and the rest is waited for on the next turns of the event loop.
    const std::int64_t wait = m_schedule.waitFrom(playbackClock());
    const bool end = m_playFrame >= m_playLength && !m_pace.loop;
    const std::int64_t ms = end ? wait / 1000000 : (wait + 999999) / 1000000;
    m_playTimer.start(int(ms));
}

void MainWindow::showNextPlaybackFrame()
{
    if (m_schedule.waitFrom(playbackClock()) > 0) {
        armPlaybackTimer();
        return;
    }
    int i = m_playFrame + 1;
    if (i > m_playLength) {
        if (!m_pace.loop || m_playLength < 1) {
            stopPlayback();
            return;
        }
        i = 1;
    }
    std::shared_ptr<const engine::Frame> frame;
    try {
        frame = sequence::frameAt(*m_state.design, i);
    } catch (const std::exception&) {
        // Playback has nothing to report: a frame that cannot be computed just ends it.
        stopPlayback();
        return;
    }
    m_playFrame = i;
    const std::int32_t points = frame->pointCount();
    // Every frame of the playback reaches the laser in turn, at the laser's frame times.
    showFrame(std::move(frame), i, true);
    m_schedule.shown(points);
    // As fast as possible, the playback ends with its last frame; at a scan rate, once the last
    // frame has stayed its time.
    if (i == m_playLength && !m_pace.loop && m_pace.pointsPerSecond == 0)
        stopPlayback();
    else
        armPlaybackTimer();
}

void MainWindow::setPlaybackPace(const sequence::PlaybackPace& pace)
{
    m_playbackMenu->showPace(pace);
    if (pace == m_pace)
        return;
    if (m_playing && pace.pointsPerSecond != m_pace.pointsPerSecond) {
        // The frames from the next one on go at the new rate.
        m_plannedBeforeNs += m_schedule.planned();
        const std::int64_t due = m_schedule.due();
        m_schedule = sequence::PlaybackSchedule(pace.pointsPerSecond);
        m_schedule.start(due);
    }
    m_pace = pace;
    if (m_playing)
        armPlaybackTimer();
}

void MainWindow::showAbout()
{
    // The About box holds a playback until it is closed, off the playback's clock; a save goes
    // on meanwhile.
    m_playTimer.stop();
    QElapsedTimer held;
    held.start();
    m_desktop.showAbout(aboutText().toStdString());
    if (m_playing) {
        m_pausedNs += held.nsecsElapsed();
        armPlaybackTimer();
    }
}

void MainWindow::stopPlayback()
{
    m_playing = false;
    m_playTimer.stop();
    m_playedNs = playbackClock();
    m_controls->showPlaying(false);
    setLockOut(LockOut::None);
    emit playbackFinished();
}

void MainWindow::startSave()
{
    if (isBusy())
        return;
    std::optional<document::SaveTarget> target;
    if (closedDuringDialog([&] { target = m_desktop.askSavePath(m_saveFormat, suggestedPath("ild")); }) || !target)
        return;
    m_saveFormat = target->format;
    m_savePath = document::pathFromSystem(QByteArray::fromStdString(target->path));
    std::string error;
    std::unique_ptr<sequence::OutputFile> output = m_files.open(target->path, error);
    if (!output) {
        finishSave(error.empty() ? tr("the file could not be opened") : QString::fromStdString(error));
        return;
    }
    setLockOut(LockOut::Save);
    m_save = std::make_unique<document::SaveTask>(m_state.design, std::move(output), m_saveFormat, this);
    connect(m_save.get(), &document::SaveTask::frameWritten, this,
            [this](int number, std::shared_ptr<const engine::Frame> frame) { showFrame(std::move(frame), number); });
    connect(m_save.get(), &document::SaveTask::finished, this, &MainWindow::finishSave);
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
        message = tr("Could not save \"%1\": %2").arg(m_savePath, error);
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
