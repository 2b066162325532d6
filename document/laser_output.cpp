#include "document/laser_output.h"

#include <QMetaObject>

#include "export/idn_output.h"

namespace orvanta::document {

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
        const QString message = QString::fromStdString(error.message);
        QMetaObject::invokeMethod(
            this, [this, start, message] {
                if (start == m_starts)
                    emit failed(message);
            },
            Qt::QueuedConnection);
    };
    events.onStopped = [this, start](sequence::IdnStopReason) {
        QMetaObject::invokeMethod(
            this, [this, start] {
                if (start == m_starts && m_output && !m_output->isRunning())
                    setRunning(false);
            },
            Qt::QueuedConnection);
    };
    m_output = std::make_unique<sequence::IdnOutput>(std::move(events));
    m_output->setFrame(m_frame);
    m_output->start(address.host.toStdString(), address.port, pointsPerSecond);
    m_output->arm(); // stands in for the Arm control until the dialog has one
    setRunning(true);
}

void LaserOutput::stop()
{
    if (!m_output)
        return;
    ++m_starts; // what the stopped sender still reports is dropped
    m_output.reset(); // sends the blank frame and the close, and waits for the sender's end
    setRunning(false);
}

void LaserOutput::setFrame(std::shared_ptr<const engine::Frame> frame)
{
    m_frame = std::move(frame);
    if (m_output && m_running)
        m_output->setFrame(m_frame);
}

void LaserOutput::queueFrame(std::shared_ptr<const engine::Frame> frame)
{
    m_frame = std::move(frame);
    if (m_output && m_running)
        m_output->queueFrame(m_frame);
}

void LaserOutput::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged(running);
}

} // namespace orvanta::document
