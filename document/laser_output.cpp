#include "document/laser_output.h"

#include <cstring>
#include <stdexcept>

#include <QCoreApplication>
#include <QMetaObject>

#include "document/projector_file.h"
#include "export/idn_output.h"

namespace orvanta::document {

namespace {

struct LaserText {
    Q_DECLARE_TR_FUNCTIONS(orvanta::document::LaserOutput)
};

} // namespace

QString laserErrorText(const sequence::IdnError& error)
{
    using Action = sequence::IdnError::Action;
    const QString host = QString::fromStdString(error.target);
    const QString target = error.port ? LaserText::tr("%1 port %2").arg(host).arg(error.port) : host;
    // The system's reason comes in the user's language from the C library.
    const QString why = error.code ? QString::fromLocal8Bit(std::strerror(error.code))
                                   : QString::fromStdString(error.detail);
    switch (error.action) {
    case Action::LookUp:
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
    return QString::fromStdString(error.message);
}

std::optional<LaserAddress> parseLaserAddress(const QString& text)
{
    const QString typed = text.trimmed();
    QString host = typed;
    std::optional<QString> port;
    if (typed.startsWith(QLatin1Char('['))) {
        const qsizetype close = typed.indexOf(QLatin1Char(']'));
        const QString rest = close < 0 ? QString() : typed.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':'))))
            return std::nullopt;
        host = typed.mid(1, close - 1);
        if (!rest.isEmpty())
            port = rest.mid(1);
    } else if (typed.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = typed.indexOf(QLatin1Char(':'));
        host = typed.left(colon);
        port = typed.mid(colon + 1);
    }
    if (host.isEmpty() || host.contains(QLatin1Char(' ')))
        return std::nullopt;
    LaserAddress address{host, sequence::kIdnPort};
    if (port) {
        bool ok = false;
        const uint value = port->toUInt(&ok);
        if (!ok || value < 1 || value > 65535)
            return std::nullopt;
        address.port = std::uint16_t(value);
    }
    return address;
}

LaserOutput::LaserOutput(QObject* parent)
    : QObject(parent)
{
}

LaserOutput::~LaserOutput()
{
    // The sender ends here, before this object goes: no report of it comes later.
    ++m_starts;
    m_output.reset();
}

void LaserOutput::start(const LaserAddress& address, int pointsPerSecond)
{
    stop();
    const int start = ++m_starts;
    // The reports come on the sender's thread; they are handed to this object's, where a report
    // of an output that has since been replaced is dropped.
    sequence::IdnOutputEvents events;
    events.onError = [this, start](const sequence::IdnError& error) {
        const QString message = laserErrorText(error);
        QMetaObject::invokeMethod(
            this, [this, start, message] {
                if (start != m_starts)
                    return;
                // A failure darkens the output, whatever it was.
                disarm();
                emit failed(message);
            },
            Qt::QueuedConnection);
    };
    events.onStopped = [this, start](sequence::IdnStopReason) {
        QMetaObject::invokeMethod(
            this, [this, start] {
                if (start == m_starts && m_output && !m_output->isRunning())
                    setState(LaserState::Off);
            },
            Qt::QueuedConnection);
    };
    m_output = std::make_unique<sequence::IdnOutput>(std::move(events));
    m_output->setProfile(m_profile);
    m_output->setContent(m_content);
    m_output->setFrame(m_frame);
    m_output->start(address.host.toStdString(), address.port, pointsPerSecond);
    setState(LaserState::On);
}

void LaserOutput::stop()
{
    if (!m_output)
        return;
    ++m_starts; // what the stopped sender still reports is dropped
    // The blank frame and the close go out at once; a lookup still under way is left behind.
    m_output.reset();
    setState(LaserState::Off);
}

void LaserOutput::emergencyStop()
{
    if (!m_output)
        return;
    m_output->emergencyStop();
    stop();
}

void LaserOutput::arm()
{
    if (!m_output || m_state == LaserState::Off)
        return;
    m_output->arm();
    if (m_output->isArmed())
        setState(LaserState::Armed);
}

void LaserOutput::disarm()
{
    if (m_output)
        m_output->disarm();
    if (m_state == LaserState::Armed)
        setState(LaserState::On);
}

std::optional<QString> LaserOutput::setProfile(const sequence::ProjectorProfile& profile)
{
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
    if (m_output && isRunning())
        m_output->setFrame(m_frame);
}

void LaserOutput::queueFrame(std::shared_ptr<const engine::Frame> frame)
{
    m_frame = std::move(frame);
    if (m_output && isRunning())
        m_output->queueFrame(m_frame);
}

void LaserOutput::setState(LaserState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace orvanta::document
