// Looking at the frames of the sequence: with the preview focused, the arrow keys, Page Up and
// Page Down, Home and End and the wheel put frame k on the preview as a playback shows it and a
// save writes it.

#include <algorithm>
#include <exception>

#include <QKeyEvent>
#include <QWheelEvent>

#include "export/frame_rule.h"
#include "window/main_window.h"
#include "window/surface_widget.h"

namespace orvanta::window {

namespace {

// Frames a Page Up or Page Down goes back or on.
constexpr int kPageFrames = 10;

// One notch of a common mouse wheel.
constexpr int kWheelNotch = 120;

} // namespace

int MainWindow::columnOnShow() const
{
    if (m_numberOnShow > 0)
        return sequence::frameColumn(m_numberOnShow, design().frameCount);
    return m_state.column;
}

bool MainWindow::stepWithPreview(QEvent* event)
{
    int steps = 0;     // frames on (or back when negative) from the frame on show
    int absolute = 0; // 1 for the first frame, -1 for the last
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Right:
            steps = 1;
            break;
        case Qt::Key_Left:
            steps = -1;
            break;
        case Qt::Key_PageDown:
            steps = kPageFrames;
            break;
        case Qt::Key_PageUp:
            steps = -kPageFrames;
            break;
        case Qt::Key_Home:
            absolute = 1;
            break;
        case Qt::Key_End:
            absolute = -1;
            break;
        default:
            return false;
        }
    } else if (event->type() == QEvent::Wheel) {
        if (!m_preview->hasFocus())
            return false;
        // Turning the wheel down goes on, as a list scrolls on; fine-grained wheels add up to
        // whole steps.
        m_wheelRest -= static_cast<const QWheelEvent*>(event)->angleDelta().y();
        steps = m_wheelRest / kWheelNotch;
        m_wheelRest %= kWheelNotch;
        if (steps == 0)
            return true;
    } else {
        return false;
    }
    if (isBusy())
        return true;
    int length = 0;
    try {
        length = sequence::sequenceLength(design());
    } catch (const std::exception&) {
        return true;
    }
    if (length < 1)
        return true;
    int target = 0;
    if (absolute != 0)
        target = absolute > 0 ? 1 : length;
    else if (m_numberOnShow == 0)
        // From the frame of an edit, forward starts at the first frame and back at the last.
        target = steps > 0 ? steps : length + 1 + steps;
    else
        target = m_numberOnShow + steps;
    target = std::clamp(target, 1, length);
    if (target != m_numberOnShow)
        showSequenceFrame(target);
    return true;
}

void MainWindow::showSequenceFrame(int number)
{
    try {
        showFrame(sequence::frameAt(*m_state.design, number), number);
    } catch (const std::exception&) {
        // A frame that cannot be computed is not shown; the preview keeps what it shows.
    }
}

} // namespace orvanta::window
