/*
 * Drives one live laser output at a time, of either kind, through a common interface, and puts the
 * senders' failures into the user's language. Starting builds the sender with its callbacks, hands
 * it the profile, content and frame kept here, and then starts it. Callbacks are posted to the
 * controller's thread with the number of the start they belong to, so that a late report cannot
 * touch a newer output. The state shown to the window is kept apart from the sender, which stays
 * in place after it ends by itself until the next start or stop.
 */
#include "document/laser_output.h"

#include <cstring>
#include <stdexcept>

#include <QCoreApplication>
#include <QMetaObject>

#include "document/projector_file.h"
#include "export/ether_dream_output.h"
#include "export/idn_output.h"

namespace orvanta::document {

namespace {

// Gives the free functions below a tr() in the translation context of LaserOutput, since they are
// not members of it.
struct LaserText {
    Q_DECLARE_TR_FUNCTIONS(orvanta::document::LaserOutput)
};

} // namespace

QString laserErrorText(const sequence::IdnError& error)
{
    using Action = sequence::IdnError::Action;
    const QString host = QString::fromStdString(error.target);
    // Port 0 stands for an error with no port to name; the host is then shown alone.
    const QString target = error.port ? LaserText::tr("%1 port %2").arg(host).arg(error.port) : host;
    // The system's reason comes in the user's language from the C library.
    const QString why = error.code ? QString::fromLocal8Bit(std::strerror(error.code))
                                   : QString::fromStdString(error.detail);
    switch (error.action) {
    case Action::LookUp:
        // Both values go in with a single arg() call, so a percent sign in the target is not read
        // as a place for the reason.
        return LaserText::tr("Cannot look up %1: %2").arg(target, why);
    case Action::Wait:
        return LaserText::tr("Cannot wait for %1: %2").arg(target, why);
    case Action::Find:
        return LaserText::tr("Cannot find %1: %2").arg(target, why);
    case Action::Reach:
        return LaserText::tr("Cannot reach %1: %2").arg(target, why);
    case Action::Send:
        return LaserText::tr("Cannot send to %1: %2").arg(target, why);
    case Action::SendFrame:
        return LaserText::tr("A frame could not be sent to %1: %2").arg(target, why);
    case Action::NoServer:
        return LaserText::tr("No IDN server at %1: %2").arg(target, why);
    }
    // Reached by an action the switch does not list; the error's own message is then shown
    // untranslated. With no default label the compiler can warn of a missing case.
    return QString::fromStdString(error.message);
}

std::optional<LaserAddress> parseLaserAddress(const QString& text)
{
    const std::optional<sequence::LaserTarget> target = sequence::parseLaserTarget(text.toStdString());
    if (!target)
        return std::nullopt;
    return LaserAddress{QString::fromStdString(target->host), target->port, target->kind};
}

QString laserAddressText(const LaserAddress& address)
{
    // The braces follow the order of LaserTarget (kind, host, port), which is not that of
    // LaserAddress (host, port, kind).
    return QString::fromStdString(sequence::laserTargetText({address.kind, address.host.toStdString(), address.port}));
}

// The place is put into the text as given: start() passes "dac port 7765" for host "dac" and port
// 7765. A nonzero system code takes precedence over the error's detail.
QString laserErrorText(const sequence::EtherDreamError& error, const QString& where)
{
    using Kind = sequence::EtherDreamError::Kind;
    // The system's reason comes in the user's language from the C library.
    const QString why = error.code ? QString::fromLocal8Bit(std::strerror(error.code))
                                   : QString::fromStdString(error.detail);
    switch (error.kind) {
    case Kind::HostNotFound:
        return LaserText::tr("Cannot find %1: %2").arg(where, why);
    case Kind::Unreachable:
    case Kind::Refused:
        return LaserText::tr("Cannot reach the Ether Dream at %1: %2").arg(where, why);
    case Kind::Socket:
        return LaserText::tr("The connection to the Ether Dream at %1 failed: %2").arg(where, why);
    case Kind::DacGone:
        return LaserText::tr("The Ether Dream at %1 has gone away").arg(where);
    case Kind::DacRefused:
        return LaserText::tr("The Ether Dream at %1 refuses to play").arg(where);
    case Kind::Protocol:
        return LaserText::tr("The Ether Dream at %1 answered what it was not asked").arg(where);
    case Kind::Unsteady:
        return LaserText::tr("The Ether Dream at %1 keeps losing the stream; it is started again each time").arg(where);
    case Kind::BadFrame:
        return LaserText::tr("A frame could not be sent to %1: %2").arg(where, why);
    }
    return QString::fromStdString(error.message);
}

// What the controller asks of an output, whatever its kind.
class LiveLaser {
public:
    // LaserOutput destroys the sender through a pointer to this base, so the destructor has to be
    // virtual.
    virtual ~LiveLaser() = default;
    virtual void start(const std::string& host, std::uint16_t port, std::int32_t pointsPerSecond) = 0;
    virtual void emergencyStop() = 0;
    virtual void setFrame(std::shared_ptr<const engine::Frame> frame) = 0;
    virtual void queueFrame(std::shared_ptr<const engine::Frame> frame) = 0;
    virtual void setProfile(const sequence::ProjectorProfile& profile) = 0;
    virtual void setContent(sequence::LaserContent content) = 0;
    virtual void arm() = 0;
    virtual void disarm() = 0;
    virtual bool isArmed() const = 0;
    virtual bool isRunning() const = 0;
};

namespace {

// An output of one kind behind LiveLaser; destroying it stops the output.
template <typename Output>
class LiveLaserOf : public LiveLaser {
public:
    // The callbacks are handed over at construction, so they are in place before start() can cause
    // a report.
    template <typename Events>
    explicit LiveLaserOf(Events events)
        : m_output(std::move(events))
    {
    }
    void start(const std::string& host, std::uint16_t port, std::int32_t pointsPerSecond) override
    {
        m_output.start(host, port, pointsPerSecond);
    }
    void emergencyStop() override { m_output.emergencyStop(); }
    void setFrame(std::shared_ptr<const engine::Frame> frame) override { m_output.setFrame(std::move(frame)); }
    void queueFrame(std::shared_ptr<const engine::Frame> frame) override { m_output.queueFrame(std::move(frame)); }
    void setProfile(const sequence::ProjectorProfile& profile) override { m_output.setProfile(profile); }
    void setContent(sequence::LaserContent content) override { m_output.setContent(content); }
    void arm() override { m_output.arm(); }
    void disarm() override { m_output.disarm(); }
    bool isArmed() const override { return m_output.isArmed(); }
    bool isRunning() const override { return m_output.isRunning(); }

private:
    // Held by value: its lifetime is that of the wrapper, and resetting the controller's pointer
    // runs its destructor.
    Output m_output;
};

} // namespace

LaserOutput::LaserOutput(QObject* parent)
    : QObject(parent)
{
}

// Leaves out setState(), so no stateChanged goes out from an object being destroyed. It is defined
// here because deleting m_output needs the complete LiveLaser.
LaserOutput::~LaserOutput()
{
    // The sender ends here, before this object goes: no report of it comes later.
    ++m_starts;
    m_output.reset();
}

void LaserOutput::start(const LaserAddress& address, int pointsPerSecond)
{
    stop();
    // Together with stop() this makes old numbers stale: the first start gets 1, a restart raises
    // the count to 2 in stop() and to 3 here, and a report still carrying 1 is dropped.
    const int start = ++m_starts;
    // The reports come on the sender's thread; they are handed to this object's, where a report
    // of an output that has since been replaced is dropped.
    const auto report = [this, start](const QString& message) {
        // The number is compared inside the queued call, so m_starts is read on this object's
        // thread and needs no lock.
        QMetaObject::invokeMethod(
            this, [this, start, message] {
                if (start != m_starts)
                    return;
                // A failure darkens the output, whatever it was.
                disarm();
                // Emitted after disarm(), so a slot that asks for the state no longer finds it
                // Armed.
                emit failed(message);
            },
            Qt::QueuedConnection);
    };
    const auto ended = [this, start] {
        QMetaObject::invokeMethod(
            this, [this, start] {
                // The ended sender is not destroyed here. With the state Off, arm() does nothing
                // and new frames are just kept.
                if (start == m_starts && m_output && !m_output->isRunning())
                    setState(LaserState::Off);
            },
            Qt::QueuedConnection);
    };
    if (address.kind == sequence::LaserKind::EtherDream) {
        // Built now and captured by copy, because the address is a reference that may be gone when
        // an error comes. An IDN error brings its own target and port.
        const QString where = LaserText::tr("%1 port %2").arg(address.host).arg(address.port);
        sequence::EtherDreamOutputEvents events;
        events.onError = [report, where](const sequence::EtherDreamError& error) {
            report(laserErrorText(error, where));
        };
        events.onStopped = [ended](sequence::EtherDreamStopReason) { ended(); };
        m_output = std::make_unique<LiveLaserOf<sequence::EtherDreamOutput>>(std::move(events));
    } else {
        sequence::IdnOutputEvents events;
        events.onError = [report](const sequence::IdnError& error) { report(laserErrorText(error)); };
        events.onStopped = [ended](sequence::IdnStopReason) { ended(); };
        m_output = std::make_unique<LiveLaserOf<sequence::IdnOutput>>(std::move(events));
    }
    // Handed over before start(), so the sender has its profile, content and frame from the
    // outset.
    m_output->setProfile(m_profile);
    m_output->setContent(m_content);
    m_output->setFrame(m_frame);
    m_output->start(address.host.toStdString(), address.port, pointsPerSecond);
    // A failure during start() is queued too, so its change of state is handled after this one and
    // On cannot overwrite a later Off.
    setState(LaserState::On);
}

void LaserOutput::stop()
{
    if (!m_output)
        return;
    ++m_starts; // what the stopped sender still reports is dropped
    // The blank frame and the close go out at once; a lookup still under way is left behind.
    m_output.reset();
    // Told after the sender is gone, so a slot reacting to Off finds no output left.
    setState(LaserState::Off);
}

void LaserOutput::emergencyStop()
{
    if (!m_output)
        return;
    m_output->emergencyStop();
    // The state goes from Armed straight to Off, with one signal and no On in between.
    stop();
}

void LaserOutput::arm()
{
    // Both checks are needed: a sender that ended by itself leaves m_output set while the state is
    // Off.
    if (!m_output || m_state == LaserState::Off)
        return;
    m_output->arm();
    // The state follows what the output reports, not the request; if it did not arm, the state
    // stays as it was.
    if (m_output->isArmed())
        setState(LaserState::Armed);
}

void LaserOutput::disarm()
{
    // Darkening does not depend on the state kept here. The check below keeps a stopped output
    // from being shown as On.
    if (m_output)
        m_output->disarm();
    if (m_state == LaserState::Armed)
        setState(LaserState::On);
}

std::optional<QString> LaserOutput::setProfile(const sequence::ProjectorProfile& profile)
{
    // Checked before anything is assigned, so a refused profile reaches neither m_profile nor the
    // sender.
    if (const auto problem = sequence::findProfileProblem(profile))
        return profileProblemText(*problem);
    m_profile = profile;
    if (m_output)
        m_output->setProfile(m_profile);
    return std::nullopt;
}

void LaserOutput::setContent(sequence::LaserContent content)
{
    m_content = content;
    if (m_output)
        m_output->setContent(content);
}

void LaserOutput::setFrame(std::shared_ptr<const engine::Frame> frame)
{
    m_frame = std::move(frame);
    // The frame is kept first, whether or not it can be sent, and a copy of the pointer goes to
    // the sender.
    if (m_output && isRunning())
        m_output->setFrame(m_frame);
}

void LaserOutput::queueFrame(std::shared_ptr<const engine::Frame> frame)
{
    // Just the latest frame is kept: after three frames queued while Off, the next start shows the
    // third.
    m_frame = std::move(frame);
    if (m_output && isRunning())
        m_output->queueFrame(m_frame);
}

void LaserOutput::setState(LaserState state)
{
    // Repeated requests stay silent, such as disarm() while already On. The member is set before
    // the signal, so slots calling state() see the new value.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace orvanta::document
