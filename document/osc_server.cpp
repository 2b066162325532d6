/*
 * Turns OSC datagrams into Document edits and window actions, and sends the values in force back.
 * A datagram runs from readDatagrams through receive, which parses and translates it, to apply.
 * The Document's signals lead the other way: feedbackDue arms a zero timer, and sendFeedback
 * compares valuesInForce with m_lastSent and sends the difference. Feedback needs both a listening
 * socket and a known feedback address; listen and setFeedback may come in either order, since each
 * ends in a full sending once its own part is ready.
 */
#include "document/osc_server.h"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <vector>

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "document/document.h"
#include "engine/limits.h"
#include "envelope/presets.h"
#include "export/frame_rule.h"
#include "export/osc_packet.h"

namespace orvanta::document {

namespace {

namespace limits = engine::limits;
using namespace sequence;

// Joins lambdas into one object whose call operator is overloaded, so that std::visit picks the
// lambda by the command's type. An alternative that no lambda accepts stops the build.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Of a name's addresses, an IPv4 one when there is one: controllers mostly listen on IPv4 only.
QHostAddress preferredAddress(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& address : addresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    // Needs a list that is not empty; both callers test for that first.
    return addresses.constFirst();
}

// A host as an address: read as one, else looked up (the names of this computer, from the hosts
// file, come at once).
std::optional<QHostAddress> addressOf(const std::string& host)
{
    QHostAddress address;
    if (address.setAddress(QString::fromStdString(host)))
        return address;
    // Blocks until the lookup ends, unlike the lookup in setFeedback, because listen has to return
    // its result.
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
    if (info.addresses().isEmpty())
        return std::nullopt;
    return preferredAddress(info.addresses());
}

QString shown(const UdpEndpoint& endpoint)
{
    // An IPv6 host gets brackets, so that its own colons stay apart from the one before the port:
    // ::1 with port 9000 shows as [::1]:9000.
    const QString host = QString::fromStdString(endpoint.host);
    return (host.contains(u':') ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2")).arg(host).arg(endpoint.port);
}

// The controls the window locks while a preview plays or a file is saved: the panels, the point
// step, the algorithm, the frame count, the preview's keys and the history. The factors, the
// colour and preset lists and the show-points box stay live.
bool isLocked(const OscCommand& command, ControlLock lock)
{
    if (lock == ControlLock::None)
        return false;
    // Under Playback a play command with on false passes and one with on true is held; under Save
    // both are held.
    if (const auto* play = std::get_if<OscPlay>(&command))
        // The Preview button stops a playback; it is locked during a save.
        return lock == ControlLock::Save || play->on;
    return std::holds_alternative<OscAlgorithm>(command) || std::holds_alternative<OscPointStep>(command)
           || std::holds_alternative<OscFrameCount>(command) || std::holds_alternative<OscPanelPress>(command)
           || std::holds_alternative<OscShowFrame>(command) || std::holds_alternative<OscUndo>(command)
           || std::holds_alternative<OscRedo>(command);
}

} // namespace

OscServer::OscServer(Document& document, RemoteActions actions, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_actions(std::move(actions))
{
    // At zero interval the timer fires once control is back in the event loop, so several signals
    // from one change end in one sending.
    m_feedbackDue.setSingleShot(true);
    m_feedbackDue.setInterval(0);
    connect(&m_feedbackDue, &QTimer::timeout, this, &OscServer::sendFeedback);
    m_frameLimit.setSingleShot(true);
    m_frameLimit.setTimerType(Qt::PreciseTimer);
    // Rounded up so that the rate stays under the limit: (1000 + 29) / 30 gives 34 ms, about 29.4
    // sendings a second, where 33 ms would give 30.3.
    m_frameLimit.setInterval((1000 + kFrameFeedbackPerSecond - 1) / kFrameFeedbackPerSecond);
    connect(&m_frameLimit, &QTimer::timeout, this, [this] {
        if (m_frameWaiting)
            sendFeedback();
    });
    connect(&m_document, &Document::stateChanged, this, &OscServer::feedbackDue);
    connect(&m_document, &Document::frameShown, this, &OscServer::feedbackDue);
}

// Defined here because the header only declares QUdpSocket, and the unique_ptr members need the
// complete type to delete it.
OscServer::~OscServer() = default;

QString OscServer::listen(const UdpEndpoint& endpoint)
{
    // Closing comes first, so a failed listen leaves the server closed and does not fall back to
    // the earlier endpoint.
    close();
    const std::optional<QHostAddress> address = addressOf(endpoint.host);
    if (!address)
        return tr("Cannot listen on %1: the host is not known.").arg(shown(endpoint));
    // Kept local until bind succeeds: a non-null m_socket is what isListening and the feedback
    // checks take as listening.
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(*address, endpoint.port, QUdpSocket::DontShareAddress))
        return tr("Cannot listen on %1: %2").arg(shown(endpoint), socket->errorString());
    connect(socket.get(), &QUdpSocket::readyRead, this, &OscServer::readDatagrams);
    m_socket = std::move(socket);
    m_run = Gesture::None;
    emit listeningChanged(true);
    // Has to follow the assignment of m_socket, without which sendFeedback returns at once.
    sendAll();
    return {};
}

void OscServer::close()
{
    if (!m_socket)
        return;
    // Reset before the signal, so its receivers already see isListening() as false. The sending
    // socket and the feedback address stay for the next listen.
    m_socket.reset();
    emit listeningChanged(false);
}

bool OscServer::isListening() const
{
    return m_socket != nullptr;
}

std::uint16_t OscServer::port() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void OscServer::setFeedback(const std::optional<UdpEndpoint>& endpoint)
{
    // Counted up even when the address is taken away, so that a lookup still under way cannot
    // bring the old one back.
    const int lookup = ++m_feedbackLookups;
    m_feedbackHost.reset();
    m_feedbackPort = 0;
    if (!endpoint)
        return;
    QHostAddress address;
    if (address.setAddress(QString::fromStdString(endpoint->host))) {
        sendFeedbackTo(address, endpoint->port);
        return;
    }
    // Passing this as the context keeps the lambda from running once the server is destroyed.
    QHostInfo::lookupHost(QString::fromStdString(endpoint->host), this,
                          [this, lookup, where = *endpoint](const QHostInfo& info) {
                              // With host A set as lookup 1 and host B as lookup 2, A's late
                              // answer finds 1 != 2 and is dropped.
                              if (lookup != m_feedbackLookups)
                                  return;
                              if (info.addresses().isEmpty())
                                  emit feedbackFailed(
                                      tr("Cannot send feedback to %1: the host is not known.").arg(shown(where)));
                              else
                                  sendFeedbackTo(preferredAddress(info.addresses()), where.port);
                          });
}

void OscServer::sendFeedbackTo(const QHostAddress& address, std::uint16_t port)
{
    if (!m_sender)
        m_sender = std::make_unique<QUdpSocket>();
    m_feedbackHost = address;
    m_feedbackPort = port;
    sendAll();
}

void OscServer::readDatagrams()
{
    // Reads until nothing is pending, since readyRead does not come again for datagrams left
    // unread. The socket is tested on each turn because handling a datagram can run code that
    // calls close().
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // Must outlive the call to receive, whose span points into these bytes.
        const QByteArray data = m_socket->receiveDatagram().data();
        receive({reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())});
    }
}

void OscServer::receive(std::span<const std::uint8_t> datagram)
{
    const OscPacket packet = parseOscPacket(datagram);
    if (packet.dropped > 0)
        refuse(packet.problem, packet.dropped);
    // Each message of a bundle stands alone: one refused leaves the others to act.
    for (const OscMessage& message : packet.messages) {
        // There are three outcomes: refused and counted, a command to apply, or neither, which
        // passes without effect.
        const OscTranslation translation = translateOscMessage(message);
        if (translation.isRefused())
            refuse(translation.refusal);
        else if (translation.command)
            apply(*translation.command);
    }
    emit handled();
}

void OscServer::refuse(const std::string& reason, int count)
{
    // The total is still 0 only before the first refusal, so later reasons do not replace the
    // first. A packet that drops 3 messages adds 3 under one reason.
    if (m_refused == 0)
        m_firstRefusal = QString::fromStdString(reason);
    m_refused += count;
    emit refused(m_refused, m_firstRefusal);
}

int OscServer::runNumber(Gesture gesture)
{
    // The pause is measured from the last step, not from the start of the run: steps 400 ms apart
    // keep one number however long they go on, while a gap of 500 ms starts a new one. The first
    // run gets -1, the next -2.
    if (gesture != m_run || !m_sinceRunStep.isValid() || m_sinceRunStep.elapsed() >= kRunPauseMs) {
        m_run = gesture;
        m_runNumber = --m_lastNumber;
    }
    m_sinceRunStep.start();
    return m_runNumber;
}

void OscServer::apply(const OscCommand& command)
{
    // Returns before the run is touched, so a locked command neither counts as refused nor ends a
    // run.
    if (isLocked(command, m_lock))
        return;
    // Any other command that gets past the lock ends the run, even a refresh. A change from one
    // factor to the other is caught in runNumber, where the gestures differ.
    const bool continuesRun = std::holds_alternative<OscFactor>(command) || std::holds_alternative<OscPointStep>(command);
    if (!continuesRun)
        m_run = Gesture::None;
    Document& d = m_document;
    std::visit(Overloaded{
                   [&](const OscPreset& c) { d.applyPreset(int(c.index)); },
                   [&](const OscAlgorithm& c) { d.chooseAlgorithm(c.algorithm == engine::Algorithm::Float ? 0 : 1); },
                   [&](const OscColor& c) { d.chooseColor(int(c.color)); },
                   [&](const OscShowPoints& c) { d.setShowPoints(c.on); },
                   [&](const OscFactor& c) {
                       const Gesture gesture = c.factor == DivisionFactor::First ? Gesture::Factor1ScrollBar
                                                                                 : Gesture::Factor2ScrollBar;
                       d.setFactor(gesture, c.scroll, runNumber(gesture));
                   },
                   [&](const OscPointStep& c) { d.setPointStep(c.degrees, runNumber(Gesture::PointStepSlider)); },
                   [&](const OscFrameCount& c) { d.setFrameCount(c.count); },
                   [&](const OscPanelPress& c) { d.press(c.envelope, float(c.column), float(c.row)); },
                   [&](const OscPlay& c) {
                       // Calling an empty std::function would throw, so an action that was not
                       // supplied is passed over.
                       if (m_actions.play)
                           m_actions.play(c.on);
                   },
                   [&](const OscShowFrame& c) {
                       int length = 0;
                       try {
                           length = sequenceLength(d.design());
                       } catch (const std::exception&) {
                           // With no length to compare against, the command is dropped without
                           // being counted as refused.
                           return;
                       }
                       // This bound depends on the design in force: with 24 frames, number 25 is
                       // refused and 24 is shown.
                       if (c.number > length) {
                           refuse(QStringLiteral("/orvanta/frame: the sequence has %1 frames, not %2")
                                      .arg(length)
                                      .arg(c.number)
                                      .toStdString());
                           return;
                       }
                       d.showFrameOfSequence(c.number);
                   },
                   [&](const OscUndo&) { d.undo(); },
                   [&](const OscRedo&) { d.redo(); },
                   [&](const OscBlackout&) {
                       if (m_actions.blackout)
                           m_actions.blackout();
                   },
                   [&](const OscRefresh&) { sendAll(); },
               },
               command);
}

OscValues OscServer::valuesInForce() const
{
    const DocumentState& state = m_document.state();
    const engine::Design& design = state.design->design;
    OscValues values;
    const auto& presets = envelope::presets();
    // An index outside the table leaves values.preset as OscValues sets it up.
    if (state.lists.preset >= 0 && std::size_t(state.lists.preset) < presets.size())
        values.preset = std::string(presets[std::size_t(state.lists.preset)].name);
    values.algorithm = design.algorithm;
    // The colour list shows a colour beyond its seven as its last one.
    values.color = engine::ColorChoice(std::min<std::size_t>(std::size_t(design.color), limits::kColorNames.size() - 1));
    values.showPoints = design.showPoints;
    values.factor1Scroll = design.factor1Scroll;
    values.factor2Scroll = design.factor2Scroll;
    values.pointStep = design.pointStep;
    values.frames = design.frameCount;
    if (const auto& frame = m_document.frameOnShow())
        values.points = frame->pointCount();
    values.frameNumber = m_document.frameNumberOnShow();
    return values;
}

void OscServer::feedbackDue()
{
    // A change dropped here is not lost: listen and setFeedback lead to a full sending later.
    if (m_socket && m_feedbackHost && !m_feedbackDue.isActive())
        m_feedbackDue.start();
}

void OscServer::sendFeedback()
{
    // Cleared first, because this sending either carries the latest frame values or sets the flag
    // again below.
    m_frameWaiting = false;
    if (!m_socket || !m_feedbackHost || !m_sender)
        return;
    OscValues now = valuesInForce();
    if (m_lastSent) {
        const bool frameChanged = now.points != m_lastSent->points || now.frameNumber != m_lastSent->frameNumber;
        if (frameChanged && m_frameLimit.isActive()) {
            // The frame's values wait for their turn; the others go now.
            m_frameWaiting = true;
            // Putting the old values back hides the frame from the comparison. While locked, frame
            // 5 goes and starts the 34 ms; frames 6 and 7 are held; when the timer fires, 7 goes
            // and 6 is skipped.
            now.points = m_lastSent->points;
            now.frameNumber = m_lastSent->frameNumber;
        } else if (frameChanged && m_lock != ControlLock::None) {
            m_frameLimit.start();
        }
    }
    for (const OscMessage& message : oscFeedback(now, m_lastSent)) {
        const std::vector<std::uint8_t> bytes = encodeOscMessage(message);
        m_sender->writeDatagram(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()), *m_feedbackHost,
                                m_feedbackPort);
    }
    // Holds what was sent, not what is in force, so that held-back frame values still count as
    // changed next time.
    m_lastSent = now;
}

void OscServer::sendAll()
{
    // With nothing to compare against, every value goes and the frame limit is bypassed.
    m_lastSent.reset();
    m_frameLimit.stop();
    // This sending covers whatever the pending one would have told.
    m_feedbackDue.stop();
    sendFeedback();
}

} // namespace orvanta::document
