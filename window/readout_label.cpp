/*
 * Limits how often a label repaints by showing a text at once or leaving it to a single-shot
 * timer.
 */
#include "window/readout_label.h"

#include <algorithm>

namespace orvanta::window {

namespace {
constexpr qint64 kFrameMs = 16;
}

ReadoutLabel::ReadoutLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_text(text)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { showText(); });
}

void ReadoutLabel::setText(const QString& text)
{
    m_text = text;
    // The running timer shows whatever m_text holds when it fires, so texts in between are
    // skipped.
    if (m_timer.isActive())
        return;
    // With 5 ms gone since the last showing the wait is 11 ms; before the first it is 0.
    const qint64 wait = m_sinceShown.isValid() ? std::max<qint64>(0, kFrameMs - m_sinceShown.elapsed()) : 0;
    if (wait == 0)
        showText();
    else
        m_timer.start(int(wait));
}

void ReadoutLabel::showText()
{
    if (QLabel::text() != m_text)
        QLabel::setText(m_text);
    m_sinceShown.restart();
}

} // namespace orvanta::window
