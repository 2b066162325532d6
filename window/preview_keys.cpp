// Looking at the frames of the sequence: with the preview focused, the arrow keys, Page Up and
// Page Down, Home and End and the wheel put frame k on the preview as a playback shows it and a
// save writes it.

#include "window/preview_keys.h"

#include <algorithm>
#include <exception>

#include <QKeyEvent>
#include <QWheelEvent>

#include "document/document.h"
#include "export/frame_rule.h"
#include "window/surface_widget.h"

namespace orvanta::window {

namespace {

// Frames a Page Up or Page Down goes back or on.
constexpr int kPageFrames = 10;

// One notch of a common mouse wheel.
constexpr int kWheelNotch = 120;

// The steps of a key: frames on (or back), or 1 for the first frame and -1 for the last.
bool keySteps(const QKeyEvent& key, int& steps, int& absolute)
{
    if (key.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Right:
        steps = 1;
        return true;
    case Qt::Key_Left:
        steps = -1;
        return true;
    case Qt::Key_PageDown:
        steps = kPageFrames;
        return true;
    case Qt::Key_PageUp:
        steps = -kPageFrames;
        return true;
    case Qt::Key_Home:
        absolute = 1;
        return true;
    case Qt::Key_End:
        absolute = -1;
        return true;
    default:
        return false;
    }
}

} // namespace

PreviewKeys::PreviewKeys(SurfaceWidget& preview, document::Document& document, QObject* parent)
    : QObject(parent)
    , m_preview(preview)
    , m_document(document)
{
    m_preview.installEventFilter(this);
}

bool PreviewKeys::stepsOf(QEvent* event, int& steps, int& absolute)
{
    if (event->type() == QEvent::KeyPress)
        return keySteps(*static_cast<const QKeyEvent*>(event), steps, absolute);
    if (event->type() != QEvent::Wheel || !m_preview.hasFocus())
        return false;
    // Turning the wheel down goes on, as a list scrolls on; fine-grained wheels add up to whole
    // steps.
    m_wheelRest -= static_cast<const QWheelEvent*>(event)->angleDelta().y();
    steps = m_wheelRest / kWheelNotch;
    m_wheelRest %= kWheelNotch;
    return true;
}

bool PreviewKeys::eventFilter(QObject* watched, QEvent* event)
{
    int steps = 0;    // frames on (or back when negative) from the frame on show
    int absolute = 0; // 1 for the first frame, -1 for the last
    if (watched != &m_preview || !stepsOf(event, steps, absolute))
        return QObject::eventFilter(watched, event);
    if (!m_locked && (steps != 0 || absolute != 0))
        step(steps, absolute);
    return true;
}

void PreviewKeys::step(int steps, int absolute)
{
    int length = 0;
    try {
        length = sequence::sequenceLength(m_document.design());
    } catch (const std::exception&) {
        return;
    }
    if (length < 1)
        return;
    const int onShow = m_document.frameNumberOnShow();
    int target = 0;
    if (absolute != 0)
        target = absolute > 0 ? 1 : length;
    else if (onShow == 0)
        // From the frame of an edit, forward starts at the first frame and back at the last.
        target = steps > 0 ? steps : length + 1 + steps;
    else
        target = onShow + steps;
    m_document.showFrameOfSequence(std::clamp(target, 1, length));
}

} // namespace orvanta::window
