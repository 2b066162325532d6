// The remote control: Playback > Remote control... opens its dialog; an OSC server acts on the
// document as the window's own controls do and sends the values in force back. None listens
// before the user asks for one; the dialog's choice is kept for the next start.

#include <QAction>
#include <QMenu>
#include <QSettings>

#include "document/osc_server.h"
#include "document/playback.h"
#include "export/udp_endpoint.h"
#include "window/main_window.h"
#include "window/remote_control_dialog.h"

namespace orvanta::window {

namespace {

const QString kOnKey = QStringLiteral("remoteControl/on");
const QString kListenKey = QStringLiteral("remoteControl/listen");
const QString kFeedbackKey = QStringLiteral("remoteControl/feedback");

QSettings keptSettings()
{
    return QSettings(QStringLiteral("orvanta"), QStringLiteral("orvanta"));
}

} // namespace

void MainWindow::setUpRemoteControl()
{
    document::RemoteActions actions;
    actions.play = [this](bool play) {
        if (play != isPlaying())
            togglePlayback();
    };
    actions.blackout = [this] { stopLaserOutput(); };
    m_osc = new document::OscServer(*m_document, std::move(actions), this);
    connect(m_osc, &document::OscServer::feedbackFailed, this, [this](const QString& problem) {
        m_remoteProblem = problem;
        if (m_remoteDialog)
            m_remoteDialog->showState(problem);
    });

    auto* open = new QAction(tr("Remote &control..."), this);
    open->setObjectName(QStringLiteral("remoteControl"));
    connect(open, &QAction::triggered, this, &MainWindow::showRemoteControlDialog);
    m_menus.playbackBar->addSeparator();
    m_menus.playbackBar->addAction(open);

    // A server the user turned on listens again.
    const QSettings settings = keptSettings();
    if (settings.value(kOnKey, false).toBool())
        m_remoteProblem = startRemoteControl(settings.value(kListenKey).toString(), settings.value(kFeedbackKey).toString());
}

QString MainWindow::startRemoteControl(const QString& listen, const QString& feedback)
{
    const sequence::UdpEndpointRead where = sequence::parseListenEndpoint(listen.toStdString());
    if (!where.endpoint)
        return tr("Cannot listen: %1").arg(QString::fromStdString(where.problem));
    std::optional<sequence::UdpEndpoint> feedbackTo;
    if (!feedback.isEmpty()) {
        const sequence::UdpEndpointRead to = sequence::parseSendEndpoint(feedback.toStdString());
        if (!to.endpoint)
            return tr("Cannot send feedback: %1").arg(QString::fromStdString(to.problem));
        feedbackTo = to.endpoint;
    }
    if (QString problem = m_osc->listen(*where.endpoint); !problem.isEmpty())
        return problem;
    m_osc->setFeedback(feedbackTo);
    return {};
}

void MainWindow::stopRemoteControl()
{
    m_osc->close();
    m_osc->setFeedback(std::nullopt);
}

void MainWindow::showRemoteControlDialog()
{
    if (!m_remoteDialog) {
        m_remoteDialog = new RemoteControlDialog(*m_osc, this);
        const QSettings settings = keptSettings();
        m_remoteDialog->showChoice(m_osc->isListening() || settings.value(kOnKey, false).toBool(),
                                   settings.value(kListenKey).toString(), settings.value(kFeedbackKey).toString());
        m_remoteDialog->showState(m_remoteProblem);
        connect(m_remoteDialog, &RemoteControlDialog::applyRequested, this,
                [this](bool on, const QString& listen, const QString& feedback) {
                    QString problem;
                    if (on)
                        problem = startRemoteControl(listen, feedback);
                    else
                        stopRemoteControl();
                    m_remoteProblem = problem;
                    m_remoteDialog->showState(problem);
                    if (!problem.isEmpty())
                        return;
                    QSettings settings = keptSettings();
                    settings.setValue(kOnKey, on);
                    settings.setValue(kListenKey, listen);
                    settings.setValue(kFeedbackKey, feedback);
                });
    }
    m_remoteDialog->show();
    m_remoteDialog->raise();
    m_remoteDialog->activateWindow();
}

} // namespace orvanta::window
