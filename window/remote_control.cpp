/*
 * Runs the remote control's server from the kept settings or from the dialog's choice. Both ways
 * go through start(), which returns an empty string on success and otherwise the problem in words.
 * The last problem stays in m_problem, so a dialog opened later can still show it.
 */
#include "window/remote_control.h"

#include <optional>
#include <utility>

#include <QSettings>
#include <QWidget>

#include "export/udp_endpoint.h"
#include "window/remote_control_dialog.h"

namespace orvanta::window {

namespace {

const QString kOnKey = QStringLiteral("remoteControl/on");
const QString kListenKey = QStringLiteral("remoteControl/listen");
const QString kFeedbackKey = QStringLiteral("remoteControl/feedback");

// QSettings cannot be copied; returning it works because the object is built directly in the
// caller.
QSettings keptSettings()
{
    return QSettings(QStringLiteral("orvanta"), QStringLiteral("orvanta"));
}

} // namespace

RemoteControl::RemoteControl(document::Document& document, document::RemoteActions actions, QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_server(new document::OscServer(document, std::move(actions), this))
{
    connect(m_server, &document::OscServer::feedbackFailed, this, &RemoteControl::showProblem);
}

// A failure here opens no window: it waits in m_problem until showDialog() passes it on. The
// settings stay on, so the next start tries again.
void RemoteControl::startKept()
{
    const QSettings settings = keptSettings();
    if (settings.value(kOnKey, false).toBool())
        m_problem = start(settings.value(kListenKey).toString(), settings.value(kFeedbackKey).toString());
}

QString RemoteControl::start(const QString& listen, const QString& feedback)
{
    const sequence::UdpEndpointRead where = sequence::parseListenEndpoint(listen.toStdString());
    if (!where.endpoint)
        return tr("Cannot listen: %1").arg(QString::fromStdString(where.problem));
    // Both addresses are parsed before the server is touched, so a bad feedback address leaves it
    // as it was. An empty one means no feedback and clears an earlier target.
    std::optional<sequence::UdpEndpoint> feedbackTo;
    if (!feedback.isEmpty()) {
        const sequence::UdpEndpointRead to = sequence::parseSendEndpoint(feedback.toStdString());
        if (!to.endpoint)
            return tr("Cannot send feedback: %1").arg(QString::fromStdString(to.problem));
        feedbackTo = to.endpoint;
    }
    if (QString problem = m_server->listen(*where.endpoint); !problem.isEmpty())
        return problem;
    m_server->setFeedback(feedbackTo);
    return {};
}

void RemoteControl::stop()
{
    m_server->close();
    m_server->setFeedback(std::nullopt);
}

void RemoteControl::showDialog()
{
    if (!m_dialog) {
        m_dialog = new RemoteControlDialog(*m_server, m_window);
        const QSettings settings = keptSettings();
        // A kept start that failed still shows as on, next to its problem.
        m_dialog->showChoice(m_server->isListening() || settings.value(kOnKey, false).toBool(),
                             settings.value(kListenKey).toString(), settings.value(kFeedbackKey).toString());
        m_dialog->showState(m_problem);
        // Connected once, with the dialog's creation; connecting at each showing would run apply()
        // several times per request.
        connect(m_dialog, &RemoteControlDialog::applyRequested, this, &RemoteControl::apply);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void RemoteControl::apply(bool on, const QString& listen, const QString& feedback)
{
    QString problem;
    if (on)
        problem = start(listen, feedback);
    else
        stop();
    showProblem(problem);
    // A choice that failed is not kept, so the settings still hold the previous one. Turning off
    // stores the addresses too, ready for the next time.
    if (!problem.isEmpty())
        return;
    QSettings settings = keptSettings();
    settings.setValue(kOnKey, on);
    settings.setValue(kListenKey, listen);
    settings.setValue(kFeedbackKey, feedback);
}

void RemoteControl::showProblem(const QString& problem)
{
    m_problem = problem;
    if (m_dialog)
        m_dialog->showState(problem);
}

} // namespace orvanta::window
