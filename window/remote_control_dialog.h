#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace orvanta::document {
class OscServer;
}

namespace orvanta::window {

// The Remote control dialog: whether the program listens for OSC messages, where ("[HOST:]PORT",
// this computer only unless a host is named), where the feedback goes ("HOST:PORT", none when
// empty), and how many messages were refused and why the first one was. It only asks: Apply hands
// the choice to the window, which starts or stops the server and keeps the choice.
class RemoteControlDialog : public QDialog {
    Q_OBJECT

public:
    RemoteControlDialog(const document::OscServer& server, QWidget* parent = nullptr);

    // Shows a choice in the fields.
    void showChoice(bool on, const QString& listen, const QString& feedback);
    // Shows whether the server listens, or why it does not; a problem stays until the next Apply.
    void showState(const QString& problem = {});

signals:
    void applyRequested(bool on, const QString& listen, const QString& feedback);

private:
    void showRefusals();

    const document::OscServer& m_server;
    QCheckBox* m_on = nullptr;
    QLineEdit* m_listen = nullptr;
    QLineEdit* m_feedback = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_refusals = nullptr;
};

} // namespace orvanta::window
