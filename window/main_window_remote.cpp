// The remote control: Playback > Remote control... opens its dialog; an OSC server acts on the
// document as the window's own controls do and sends the values in force back (RemoteControl).

#include <QAction>
#include <QMenu>

#include "window/main_window.h"
#include "window/remote_control.h"

namespace orvanta::window {

void MainWindow::setUpRemoteControl()
{
    document::RemoteActions actions;
    actions.play = [this](bool play) {
        if (play != isPlaying())
            togglePlayback();
    };
    actions.blackout = [this] { stopLaserOutput(); };
    m_remote = new RemoteControl(*m_document, std::move(actions), this);

    auto* open = new QAction(tr("Remote &control..."), this);
    open->setObjectName(QStringLiteral("remoteControl"));
    connect(open, &QAction::triggered, m_remote, &RemoteControl::showDialog);
    m_menus.playbackBar->addSeparator();
    m_menus.playbackBar->addAction(open);

    m_remote->startKept();
}

QString MainWindow::startRemoteControl(const QString& listen, const QString& feedback)
{
    return m_remote->start(listen, feedback);
}

void MainWindow::stopRemoteControl()
{
    m_remote->stop();
}

document::OscServer& MainWindow::remoteControl()
{
    return m_remote->server();
}

} // namespace orvanta::window
