#pragma once

#include <QObject>
#include <QString>

#include "document/osc_server.h"

class QWidget;

namespace orvanta::window {

class RemoteControlDialog;

// The window's remote control: the OSC server that acts on the document as the window's own
// controls do, its dialog, the choice the dialog keeps for the next start, and why the server
// last chosen does not listen or send. None listens before the user asks for one.
class RemoteControl : public QObject {
    Q_OBJECT

public:
    // The dialog opens over `window`.
    RemoteControl(document::Document& document, document::RemoteActions actions, QWidget* window);

    // A server the user turned on in the dialog listens again, as kept.
    void startKept();
    // An OSC server listening on "[HOST:]PORT", sending feedback to "HOST:PORT" (none when
    // empty). Gives the problem, one sentence, when it cannot listen or send there.
    QString start(const QString& listen, const QString& feedback);
    void stop();
    // Opens the dialog, with the choice kept and the last problem.
    void showDialog();

    document::OscServer& server() { return *m_server; }

private:
    // The dialog's Apply: the choice taken and, when it works, kept.
    void apply(bool on, const QString& listen, const QString& feedback);
    void showProblem(const QString& problem);

    QWidget* m_window;
    document::OscServer* m_server;
    RemoteControlDialog* m_dialog = nullptr;
    QString m_problem; // why the kept or last chosen server does not listen
};

} // namespace orvanta::window
