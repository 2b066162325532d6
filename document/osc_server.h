#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include "document/state_change.h"
#include "export/osc_commands.h"
#include "export/udp_endpoint.h"

class QUdpSocket;

namespace orvanta::document {

class Document;

// What of the window is locked while a preview plays or a file is saved, as its controls are.
enum class ControlLock { None, Playback, Save };

// What the remote control does through the window: starting and stopping a playback as the
// Preview button does, and stopping the laser output as Escape does.
struct RemoteActions {
    std::function<void(bool play)> play;
    std::function<void()> blackout;
};

// The remote control: OSC 1.0 messages and bundles over UDP (export/osc_packet.h), each one acting
// as the window's own control does (export/osc_commands.h), and the values in force sent back to a
// feedback address after every change, wherever it came from.
//
// - Every edit goes through the Document as one undo step. The steps of a run on one division
//   factor or on the point step (by either of its two addresses) merge, as a drag's do, until the
//   run pauses for half a second or another command comes; panel presses never merge.
// - A command for a control the window has locked (setLock) is refused quietly, as the window
//   refuses it. Play, frame, undo, redo, blackout and refresh are no edits.
// - A malformed packet, an unknown address, wrong type tags or a value out of range change
//   nothing; they are counted (refusedCount) and the first reason is kept.
// - Feedback: the values that changed since the last sending (every one after a refresh, or when
//   the feedback address is set), the point count and the number of the frame on show among
//   them. While the window is locked the frames of a playback or a save follow each other fast:
//   the frame's values then go at most kFrameFeedbackPerSecond times a second, the latest ones.
//
// No message names a file: nothing here opens or writes one.
class OscServer : public QObject {
    Q_OBJECT

public:
    // How often a frame's values go while frames follow one another.
    static constexpr int kFrameFeedbackPerSecond = 30;
    // The pause that ends a run of one factor or the point step.
    static constexpr int kRunPauseMs = 500;

    OscServer(Document& document, RemoteActions actions, QObject* parent = nullptr);
    ~OscServer() override;

    // Listens on the endpoint; one already listening is closed first. Gives the problem, one
    // sentence, when it cannot listen (the host is no address of this computer, the port is
    // taken).
    QString listen(const sequence::UdpEndpoint& endpoint);
    void close();
    bool isListening() const;
    // The port listened on (0 when not listening).
    std::uint16_t port() const;

    // Where feedback goes; nothing sends none. Every value goes there at once while listening.
    // A host name is looked up without waiting for it: feedbackFailed tells when it is not found.
    void setFeedback(const std::optional<sequence::UdpEndpoint>& endpoint);

    // What the window locks from now on.
    void setLock(ControlLock lock) { m_lock = lock; }

    // The messages refused as bad input so far, and why the first one was.
    int refusedCount() const { return m_refused; }
    const QString& firstRefusal() const { return m_firstRefusal; }

    // Acts on one datagram as if it had come in: for the tests and the benchmarks.
    void receive(std::span<const std::uint8_t> datagram);

signals:
    // Another message was refused as bad input.
    void refused(int count, const QString& first);
    void listeningChanged(bool listening);
    // The feedback's host name was not found; no feedback goes.
    void feedbackFailed(const QString& problem);
    // A datagram was acted on, or refused.
    void handled();

private:
    void readDatagrams();
    void refuse(const std::string& reason, int count = 1);
    void apply(const sequence::OscCommand& command);
    // The gesture number of the next step of a run on the control.
    int runNumber(Gesture gesture);
    sequence::OscValues valuesInForce() const;
    // Sends what changed, soon: a change shows in the state and then in its frame.
    void feedbackDue();
    void sendFeedback();
    void sendAll();
    void sendFeedbackTo(const QHostAddress& address, std::uint16_t port);

    Document& m_document;
    RemoteActions m_actions;
    std::unique_ptr<QUdpSocket> m_socket;
    std::unique_ptr<QUdpSocket> m_sender;
    std::optional<QHostAddress> m_feedbackHost;
    std::uint16_t m_feedbackPort = 0;
    int m_feedbackLookups = 0; // counts the feedback addresses set, so that an older lookup's answer is dropped
    std::optional<sequence::OscValues> m_lastSent;
    QTimer m_feedbackDue;  // zero time: gathers what one change tells
    QTimer m_frameLimit;   // runs while a frame's values wait their turn
    bool m_frameWaiting = false;
    ControlLock m_lock = ControlLock::None;
    Gesture m_run = Gesture::None;
    int m_runNumber = 0;
    int m_lastNumber = 0; // counts down: the window's own gesture numbers count up from 0
    QElapsedTimer m_sinceRunStep;
    int m_refused = 0;
    QString m_firstRefusal;
};

} // namespace orvanta::document
