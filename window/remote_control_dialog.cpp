/*
 * Shows and edits the settings of an OSC server without changing the server itself. The fields go
 * out through applyRequested when Apply is clicked, and showChoice fills them from outside. The
 * status and refusal labels are read from the server, once at construction and again on its
 * signals. The server is held by reference, so it must outlive the dialog's use of it.
 */
#include "window/remote_control_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/osc_server.h"

namespace orvanta::window {

RemoteControlDialog::RemoteControlDialog(const document::OscServer& server, QWidget* parent)
    : QDialog(parent)
    , m_server(server)
{
    setObjectName(QStringLiteral("remoteControlDialog"));
    setWindowTitle(tr("Remote control"));
    m_on = new QCheckBox(tr("&Listen for OSC messages"), this);
    m_on->setObjectName(QStringLiteral("remoteControlOnBox"));
    m_listen = new QLineEdit(this);
    m_listen->setObjectName(QStringLiteral("oscListenField"));
    m_listen->setPlaceholderText(QStringLiteral("[host:]port"));
    m_feedback = new QLineEdit(this);
    m_feedback->setObjectName(QStringLiteral("oscFeedbackField"));
    m_feedback->setPlaceholderText(QStringLiteral("host:port"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("remoteControlStatus"));
    m_status->setWordWrap(true);
    m_refusals = new QLabel(this);
    m_refusals->setObjectName(QStringLiteral("oscRefusals"));
    m_refusals->setWordWrap(true);
    auto* apply = new QPushButton(tr("&Apply"), this);
    apply->setObjectName(QStringLiteral("remoteControlApplyButton"));

    auto* form = new QFormLayout;
    form->addRow(m_on);
    form->addRow(tr("Listen &on:"), m_listen);
    form->addRow(tr("Send &feedback to:"), m_feedback);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(apply, QDialogButtonBox::ApplyRole);
    buttons->addButton(QDialogButtonBox::Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(m_refusals);
    layout->addWidget(buttons);

    // An ApplyRole button triggers neither accepted nor rejected of the button box, so its click
    // is connected directly. Trimming keeps stray spaces out of the addresses; their form is not
    // checked here.
    connect(apply, &QPushButton::clicked, this,
            [this] { emit applyRequested(m_on->isChecked(), m_listen->text().trimmed(), m_feedback->text().trimmed()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(&m_server, &document::OscServer::refused, this, &RemoteControlDialog::showRefusals);
    // The lambda passes no problem, so a change of listening replaces a problem shown earlier; a
    // caller reporting one must call showState after that change.
    connect(&m_server, &document::OscServer::listeningChanged, this, [this] { showState(); });
    // The signals report only later changes, so both labels are first filled from the server as it
    // is now.
    showState();
    showRefusals();
}

// Setting the fields requests nothing, since only a click on Apply emits applyRequested.
void RemoteControlDialog::showChoice(bool on, const QString& listen, const QString& feedback)
{
    m_on->setChecked(on);
    m_listen->setText(listen);
    m_feedback->setText(feedback);
}

void RemoteControlDialog::showState(const QString& problem)
{
    // A problem takes precedence even while the server listens.
    if (!problem.isEmpty())
        m_status->setText(problem);
    else if (m_server.isListening())
        m_status->setText(tr("Remote control: on, port %1").arg(m_server.port()));
    else
        m_status->setText(tr("Remote control: off"));
}

void RemoteControlDialog::showRefusals()
{
    // The first reason is told once, however many follow.
    if (m_server.refusedCount() == 0)
        m_refusals->setText(tr("Refused messages: none"));
    else
        m_refusals->setText(tr("Refused messages: %1 (the first: %2)").arg(m_server.refusedCount()).arg(m_server.firstRefusal()));
}

} // namespace orvanta::window
