// The live laser output: Playback > Laser output... and the preview's menu open its dialog; the
// frame on show goes to the laser on every change, and a playback's frames go one after another,
// each in turn, through the projector profile the dialog edits; nothing is lit until the user
// arms the output. Escape anywhere in the window darkens and stops it at once; Stop output, a
// failure and a close end it. The menu bar's corner says whether it is off, on or armed. The
// profile last used is kept in the config folder for the next start.

#include <algorithm>

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "document/document.h"
#include "document/laser_output.h"
#include "document/projector_file.h"
#include "document/system_path.h"
#include "window/laser_control.h"
#include "window/laser_dialog.h"
#include "window/main_window.h"

namespace orvanta::window {

void MainWindow::setUpLaserOutput()
{
    m_laser = new LaserControl(*m_document, m_files, this);
    connect(m_laser, &LaserControl::loadProfileRequested, this, &MainWindow::loadProjectorProfile);
    connect(m_laser, &LaserControl::saveProfileRequested, this, &MainWindow::saveProjectorProfile);

    auto* open = new QAction(tr("&Laser output..."), this);
    open->setObjectName(QStringLiteral("laserOutput"));
    connect(open, &QAction::triggered, m_laser, &LaserControl::showDialog);
    // Escape stops the output from anywhere in the window; it is taken only while the output runs.
    auto* stop = new QAction(tr("Stop laser output"), this);
    stop->setObjectName(QStringLiteral("stopLaserOutput"));
    stop->setShortcut(Qt::Key_Escape);
    stop->setShortcutContext(Qt::WindowShortcut);
    stop->setEnabled(false);
    connect(stop, &QAction::triggered, this, &MainWindow::emergencyStopLaserOutput);
    m_menus.playbackBar->addSeparator();
    m_menus.playbackBar->addActions({open, stop});
    if (auto* previewMenu = findChild<QMenu*>(QStringLiteral("previewMenu"))) {
        previewMenu->addSeparator();
        previewMenu->addAction(open);
    }

    // The read-out takes the room of its longest text from the start, so that no state's text is
    // cut short by the menu bar's layout.
    auto* readout = new QLabel(laserStateText(document::LaserState::Off), menuBar());
    readout->setObjectName(QStringLiteral("laserReadout"));
    readout->setContentsMargins(0, 0, 6, 0);
    int widest = 0;
    for (const auto state : {document::LaserState::Off, document::LaserState::On, document::LaserState::Armed})
        widest = std::max(widest, readout->fontMetrics().horizontalAdvance(laserStateText(state)));
    readout->setMinimumWidth(widest + readout->contentsMargins().left() + readout->contentsMargins().right() + 2);
    menuBar()->setCornerWidget(readout, Qt::TopRightCorner);

    document::LaserOutput* output = &m_laser->output();
    connect(output, &document::LaserOutput::stateChanged, this, [stop, readout](document::LaserState state) {
        stop->setEnabled(state != document::LaserState::Off);
        readout->setText(laserStateText(state));
    });
    connect(output, &document::LaserOutput::failed, this, [this](const QString& message) {
        m_desktop.showOutputFailure(tr("The laser output has stopped: %1").arg(message).toStdString());
    });
}

void MainWindow::loadProjectorProfile()
{
    std::optional<std::string> chosen;
    const std::string suggested = document::systemPath(LaserControl::keptProfileFolder()).toStdString();
    if (closedDuringDialog([&] { chosen = m_desktop.askFilePath(document::Desktop::FileDialog::OpenProjector, suggested); })
        || !chosen)
        return;
    QString error;
    const QString path = document::pathFromSystem(QByteArray::fromStdString(*chosen));
    if (!useProjectorFile(path, &error))
        m_desktop.showFileFailure(error.toStdString());
}

void MainWindow::saveProjectorProfile()
{
    std::optional<std::string> chosen;
    const std::string suggested = document::systemPath(LaserControl::keptProfileFolder()).toStdString();
    if (closedDuringDialog([&] { chosen = m_desktop.askFilePath(document::Desktop::FileDialog::SaveProjector, suggested); })
        || !chosen)
        return;
    const QString path = document::pathFromSystem(QByteArray::fromStdString(*chosen));
    if (const QString error = document::writeProjectorFile(m_files, path, m_laser->output().profile()); !error.isEmpty())
        m_desktop.showFileFailure(error.toStdString());
}

bool MainWindow::useProjectorFile(const QString& path, QString* error)
{
    return m_laser->useProjectorFile(path, error);
}

void MainWindow::useProjectorProfile(const sequence::ProjectorProfile& profile)
{
    m_laser->useProjectorProfile(profile);
}

void MainWindow::startLaserOutput(const document::LaserAddress& address, int pointsPerSecond)
{
    m_laser->start(address, pointsPerSecond);
}

void MainWindow::stopLaserOutput()
{
    if (m_laser)
        m_laser->output().stop();
}

void MainWindow::emergencyStopLaserOutput()
{
    if (m_laser)
        m_laser->output().emergencyStop();
}

void MainWindow::armLaserOutput()
{
    if (m_laser)
        m_laser->output().arm();
}

document::LaserState MainWindow::laserState() const
{
    return m_laser ? m_laser->output().state() : document::LaserState::Off;
}

bool MainWindow::isLaserOutputOn() const
{
    return m_laser && m_laser->output().isRunning();
}

void MainWindow::keepProjectorProfile()
{
    if (m_laser)
        m_laser->keepProfile();
}

} // namespace orvanta::window
