// The live laser output: Playback > Laser output... and the preview's menu open its dialog; the
// frame on show goes to the laser on every change, and a playback's frames go one after another,
// each in turn; Escape anywhere in the window, Stop output, a failure and a close end it. The menu
// bar's corner says whether it runs.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "document/document.h"
#include "document/laser_output.h"
#include "window/laser_dialog.h"
#include "window/main_window.h"

namespace orvanta::window {

void MainWindow::setUpLaserOutput()
{
    m_laser = new document::LaserOutput(this);
    m_laser->setFrame(m_document->state().frame);

    auto* open = new QAction(tr("&Laser output..."), this);
    open->setObjectName(QStringLiteral("laserOutput"));
    connect(open, &QAction::triggered, this, &MainWindow::showLaserDialog);
    // Escape stops the output from anywhere in the window; it is taken only while the output runs.
    auto* stop = new QAction(tr("Stop laser output"), this);
    stop->setObjectName(QStringLiteral("stopLaserOutput"));
    stop->setShortcut(Qt::Key_Escape);
    stop->setShortcutContext(Qt::WindowShortcut);
    stop->setEnabled(false);
    connect(stop, &QAction::triggered, this, &MainWindow::stopLaserOutput);
    m_menus.playbackBar->addSeparator();
    m_menus.playbackBar->addActions({open, stop});
    if (auto* previewMenu = findChild<QMenu*>(QStringLiteral("previewMenu"))) {
        previewMenu->addSeparator();
        previewMenu->addAction(open);
    }

    auto* readout = new QLabel(menuBar());
    readout->setObjectName(QStringLiteral("laserReadout"));
    readout->setContentsMargins(0, 0, 6, 0);
    readout->hide(); // shown from the first start on
    menuBar()->setCornerWidget(readout, Qt::TopRightCorner);

    connect(m_laser, &document::LaserOutput::runningChanged, this, [this, stop, readout](bool running) {
        stop->setEnabled(running);
        readout->setText(running ? tr("Laser output: on") : tr("Laser output: off"));
        readout->show();
        if (m_laserDialog)
            m_laserDialog->showRunning(running);
    });
    connect(m_laser, &document::LaserOutput::failed, this, [this](const QString& message) {
        m_desktop.showOutputFailure(tr("The laser output has stopped: %1").arg(message).toStdString());
    });
}

void MainWindow::showLaserDialog()
{
    if (!m_laserDialog) {
        m_laserDialog = new LaserDialog(this);
        m_laserDialog->showRunning(m_laser->isRunning());
        connect(m_laserDialog, &LaserDialog::startRequested, this, &MainWindow::startLaserOutput);
        connect(m_laserDialog, &LaserDialog::stopRequested, this, &MainWindow::stopLaserOutput);
    }
    m_laserDialog->show();
    m_laserDialog->raise();
    m_laserDialog->activateWindow();
}

void MainWindow::startLaserOutput(const document::LaserAddress& address, int pointsPerSecond)
{
    m_laser->setFrame(m_document->state().frame);
    m_laser->start(address, pointsPerSecond);
}

void MainWindow::stopLaserOutput()
{
    if (m_laser)
        m_laser->stop();
}

bool MainWindow::isLaserOutputOn() const
{
    return m_laser && m_laser->isRunning();
}

} // namespace orvanta::window
