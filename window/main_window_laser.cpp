// The live laser output: Playback > Laser output... and the preview's menu open its dialog; the
// frame on show goes to the laser on every change, and a playback's frames go one after another,
// each in turn, through the projector profile the dialog edits; nothing is lit until the user
// arms the output. Escape anywhere in the window darkens and stops it at once; Stop output, a
// failure and a close end it. The menu bar's corner says whether it is off, on or armed. The
// profile last used is kept in the config folder for the next start.

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>

#include "document/document.h"
#include "document/laser_output.h"
#include "document/projector_file.h"
#include "document/system_path.h"
#include "window/laser_dialog.h"
#include "window/main_window.h"

namespace orvanta::window {

namespace {

// Where the profile last used is kept.
QString keptProfilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/orvanta/projector.json");
}

} // namespace

void MainWindow::setUpLaserOutput()
{
    m_laser = new document::LaserOutput(this);
    m_laser->setFrame(m_document->frameOnShow());
    // The profile last used, if there is one; one that cannot be read leaves the default.
    if (QFileInfo::exists(keptProfilePath())) {
        QString error;
        if (const auto kept = document::readProjectorFile(keptProfilePath(), &error))
            m_laser->setProfile(*kept);
        else
            m_laserProblem = error;
    }
    m_keptProfile = m_laser->profile();

    auto* open = new QAction(tr("&Laser output..."), this);
    open->setObjectName(QStringLiteral("laserOutput"));
    connect(open, &QAction::triggered, this, &MainWindow::showLaserDialog);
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

    connect(m_laser, &document::LaserOutput::stateChanged, this, [this, stop, readout](document::LaserState state) {
        stop->setEnabled(state != document::LaserState::Off);
        readout->setText(laserStateText(state));
        if (m_laserDialog)
            m_laserDialog->showState(state);
    });
    connect(m_laser, &document::LaserOutput::failed, this, [this](const QString& message) {
        m_desktop.showOutputFailure(tr("The laser output has stopped: %1").arg(message).toStdString());
    });
}

void MainWindow::showLaserDialog()
{
    if (!m_laserDialog) {
        m_laserDialog = new LaserDialog(this);
        m_laserDialog->showState(m_laser->state());
        m_laserDialog->showProfile(m_laser->profile());
        m_laserDialog->showContent(m_laser->content());
        m_laserDialog->showMessage(m_laserProblem);
        connect(m_laserDialog, &LaserDialog::startRequested, this, &MainWindow::startLaserOutput);
        connect(m_laserDialog, &LaserDialog::stopRequested, this, &MainWindow::stopLaserOutput);
        connect(m_laserDialog, &LaserDialog::emergencyStopRequested, this, &MainWindow::emergencyStopLaserOutput);
        connect(m_laserDialog, &LaserDialog::armRequested, m_laser, &document::LaserOutput::arm);
        connect(m_laserDialog, &LaserDialog::disarmRequested, m_laser, &document::LaserOutput::disarm);
        connect(m_laserDialog, &LaserDialog::contentChosen, m_laser, &document::LaserOutput::setContent);
        connect(m_laserDialog, &LaserDialog::profileEdited, this, [this](const sequence::ProjectorProfile& profile) {
            // The controls keep their values in range; corners that no longer make a convex
            // quadrilateral are told, and the output goes on with the profile it had.
            const std::optional<QString> problem = m_laser->setProfile(profile);
            m_laserDialog->showMessage(problem ? tr("The projector profile is not used: %1").arg(*problem) : QString());
        });
        connect(m_laserDialog, &LaserDialog::loadProfileRequested, this, &MainWindow::loadProjectorProfile);
        connect(m_laserDialog, &LaserDialog::saveProfileRequested, this, &MainWindow::saveProjectorProfile);
    }
    m_laserDialog->show();
    m_laserDialog->raise();
    m_laserDialog->activateWindow();
}

void MainWindow::loadProjectorProfile()
{
    std::optional<std::string> chosen;
    const std::string suggested = document::systemPath(QFileInfo(keptProfilePath()).path()).toStdString();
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
    const std::string suggested = document::systemPath(QFileInfo(keptProfilePath()).path()).toStdString();
    if (closedDuringDialog([&] { chosen = m_desktop.askFilePath(document::Desktop::FileDialog::SaveProjector, suggested); })
        || !chosen)
        return;
    const QString path = document::pathFromSystem(QByteArray::fromStdString(*chosen));
    if (const QString error = document::writeProjectorFile(m_files, path, m_laser->profile()); !error.isEmpty())
        m_desktop.showFileFailure(error.toStdString());
}

bool MainWindow::useProjectorFile(const QString& path, QString* error)
{
    const std::optional<sequence::ProjectorProfile> profile = document::readProjectorFile(path, error);
    if (!profile) {
        // The output keeps the profile it had.
        if (m_laserDialog && error)
            m_laserDialog->showMessage(*error);
        return false;
    }
    useProjectorProfile(*profile);
    return true;
}

void MainWindow::useProjectorProfile(const sequence::ProjectorProfile& profile)
{
    if (m_laser->setProfile(profile))
        return; // a profile with a problem never reaches the output
    if (m_laserDialog) {
        m_laserDialog->showProfile(profile);
        m_laserDialog->showMessage({});
    }
}

void MainWindow::startLaserOutput(const document::LaserAddress& address, int pointsPerSecond)
{
    // The frame the preview shows, whatever made it: an edit, a step, a stopped playback, an open.
    m_laser->setFrame(m_document->frameOnShow());
    m_laser->start(address, pointsPerSecond);
}

void MainWindow::stopLaserOutput()
{
    if (m_laser)
        m_laser->stop();
}

void MainWindow::emergencyStopLaserOutput()
{
    if (m_laser)
        m_laser->emergencyStop();
}

void MainWindow::armLaserOutput()
{
    if (m_laser)
        m_laser->arm();
}

document::LaserState MainWindow::laserState() const
{
    return m_laser ? m_laser->state() : document::LaserState::Off;
}

bool MainWindow::isLaserOutputOn() const
{
    return m_laser && m_laser->isRunning();
}

void MainWindow::keepProjectorProfile()
{
    if (!m_laser || m_laser->profile() == m_keptProfile)
        return;
    // A profile that cannot be kept does not keep the window open.
    QDir().mkpath(QFileInfo(keptProfilePath()).path());
    if (document::writeProjectorFile(m_files, keptProfilePath(), m_laser->profile()).isEmpty())
        m_keptProfile = m_laser->profile();
}

} // namespace orvanta::window
