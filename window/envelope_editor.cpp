#include "window/envelope_editor.h"

#include <algorithm>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "envelope/envelope_panels.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

namespace orvanta::window {

namespace {

namespace limits = engine::limits;

// The panel sits below the captions' row.
constexpr int kPanelTop = 16;

// How far Shift moves the keyboard cursor with one key.
constexpr int kLongStep = 10;

} // namespace

// The focus mark and the keyboard cursor, drawn over the panel's client area while the panel has
// the focus; the mouse goes through to the panel.
class EnvelopeEditor::CursorMark : public QWidget {
public:
    explicit CursorMark(QWidget* panel, const QRect& clientArea)
        : QWidget(panel)
    {
        setObjectName(panel->objectName() + QStringLiteral("Cursor"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(clientArea);
    }

    // The mark stays in place as a widget and draws only while the panel has the focus.
    void setMarked(bool marked)
    {
        if (marked == m_marked)
            return;
        m_marked = marked;
        update();
    }

    void setPosition(QPoint at)
    {
        if (at == m_at)
            return;
        update(area(m_at));
        m_at = at;
        update(area(m_at));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_marked)
            return;
        QPainter painter(this);
        const QColor mark = palette().color(QPalette::Active, QPalette::Highlight);
        painter.setPen(QPen(mark, 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // A cross around the cursor's pixel, which stays uncovered so that a dot there shows.
        painter.setPen(QPen(mark, 1));
        const int x = m_at.x(), y = m_at.y();
        painter.drawLine(x - kArm, y, x - 2, y);
        painter.drawLine(x + 2, y, x + kArm, y);
        painter.drawLine(x, y - kArm, x, y - 2);
        painter.drawLine(x, y + 2, x, y + kArm);
    }

private:
    static constexpr int kArm = 6;
    static QRect area(QPoint at) { return QRect(at - QPoint(kArm, kArm), QSize(2 * kArm + 1, 2 * kArm + 1)); }

    QPoint m_at;
    bool m_marked = false;
};

EnvelopeEditor::EnvelopeEditor(envelope::Envelope envelope, QWidget* parent)
    : QWidget(parent)
{
    const bool amplitude = envelope == envelope::Envelope::Amplitude;
    const QString role = amplitude ? QStringLiteral("amplitude") : QStringLiteral("complexity");
    setObjectName(role + QStringLiteral("Editor"));

    // The panel keeps its own white under any desktop theme: the envelope colours are fixed.
    m_panel = new SurfaceWidget(QSize(limits::kPanelWidth, limits::kPanelHeight), Qt::white,
                                SurfaceWidget::Border::Flat, this);
    m_panel->setObjectName(role + QStringLiteral("Panel"));
    m_panel->move(0, kPanelTop);
    m_panel->setForeColor(engine::kBlack);

    auto label = [this, &role](const char* name, const QString& text, int x, int width) {
        auto* l = new QLabel(text, this);
        l->setObjectName(role + QLatin1StringView(name));
        l->setGeometry(x, 0, width, 17);
        return l;
    };
    m_caption = label("Caption", amplitude ? tr("Amplitude") : tr("Complexity"), 0, 73);
    QFont bold = m_caption->font(); // the window's
    bold.setBold(true);
    m_caption->setFont(bold);
    m_countCaption = label("CountCaption", tr("Made points"), 184, 81);
    m_count = label("Count", QString::number(engine::flatEnvelope().size()), 264, amplitude ? 41 : 33);
    m_readout = new ReadoutLabel(QString(), this);
    m_readout->setObjectName(role + QStringLiteral("Readout"));
    m_readout->setGeometry(424, 0, 73, 17);
    m_panel->setAccessibleName(amplitude ? tr("Amplitude envelope") : tr("Complexity envelope"));
    m_panel->setAccessibleDescription(
        tr("The arrow keys move the cursor, with Shift ten at a time, Home and End to the first and last column; "
           "Space or Return puts a breakpoint there."));
    m_readout->setCaption(amplitude ? tr("Amplitude pointer") : tr("Complexity pointer"));
    m_count->setAccessibleName(tr("%1: %2").arg(m_countCaption->text(), m_count->text()));

    setFixedSize(m_panel->width(), kPanelTop + m_panel->height());
    connect(m_panel, &SurfaceWidget::mouseDown, this, &EnvelopeEditor::pressed);
    connect(m_panel, &SurfaceWidget::mouseMove, this, &EnvelopeEditor::showPointer);

    m_cursorMark = new CursorMark(m_panel, m_panel->contentsRect());
    m_cursor = QPoint(limits::kFirstColumn, limits::kFlatRow);
    // The keyboard goes on from where the mouse pressed.
    connect(m_panel, &SurfaceWidget::mouseDown, this,
            [this](float x, float y) { moveCursor(QPoint(int(x), int(y))); });
    m_panel->installEventFilter(this);
}

bool EnvelopeEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_panel)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The cursor starts on the first breakpoint each time the panel is given the focus; it
        // keeps its place when the window or a popup hands the focus back.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_breakpoints.empty())
            moveCursor(QPoint(m_breakpoints.front().column, m_breakpoints.front().row));
        m_cursorMark->setMarked(true);
        // A click reads out the pointer itself, wherever it lies.
        if (reason != Qt::MouseFocusReason)
            showPointer(float(m_cursor.x()), float(m_cursor.y()));
        break;
    }
    case QEvent::FocusOut:
        m_cursorMark->setMarked(false);
        break;
    case QEvent::KeyPress:
        if (keyPressed(*static_cast<QKeyEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool EnvelopeEditor::keyPressed(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false; // the window's shortcuts
    const int step = modifiers == Qt::ShiftModifier ? kLongStep : 1;
    QPoint to = m_cursor;
    switch (key.key()) {
    case Qt::Key_Left: to.rx() -= step; break;
    case Qt::Key_Right: to.rx() += step; break;
    case Qt::Key_Up: to.ry() -= step; break;
    case Qt::Key_Down: to.ry() += step; break;
    case Qt::Key_Home: to.setX(limits::kFirstColumn); break;
    case Qt::Key_End: to.setX(limits::kLastColumn); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key presses once, as a held mouse button does.
        if (!key.isAutoRepeat())
            emit pressed(float(m_cursor.x()), float(m_cursor.y()));
        return true;
    default: return false;
    }
    moveCursor(to);
    showPointer(float(m_cursor.x()), float(m_cursor.y()));
    return true;
}

void EnvelopeEditor::moveCursor(QPoint to)
{
    m_cursor = QPoint(std::clamp(to.x(), limits::kFirstColumn, limits::kLastColumn),
                      std::clamp(to.y(), limits::kTopRow, limits::kBottomRow));
    m_cursorMark->setPosition(m_cursor);
}

void EnvelopeEditor::drawGrids(EnvelopeEditor& amplitude, EnvelopeEditor& complexity)
{
    envelope::drawPanelGrids(*amplitude.m_panel, *complexity.m_panel);
}

void EnvelopeEditor::showEnvelope(const engine::Breakpoints& breakpoints)
{
    // The panel keeps what it shows: an envelope shown again is not drawn again.
    if (m_shown && breakpoints == m_breakpoints)
        return;
    m_shown = true;
    m_breakpoints = breakpoints;
    envelope::drawEnvelope(m_breakpoints, *m_panel);
    m_count->setText(QString::number(m_breakpoints.size()));
    m_count->setAccessibleName(tr("%1: %2").arg(m_countCaption->text(), m_count->text()));
}

void EnvelopeEditor::setPanelEnabled(bool enabled)
{
    m_panel->setEnabled(enabled);
}

void EnvelopeEditor::showPointer(float x, float y)
{
    m_readout->setText(QString::fromStdString(envelope::readoutText(x, y)));
    m_panel->setPointer(envelope::onBreakpointColumn(m_breakpoints, x) ? engine::Pointer::Cross
                                                                         : engine::Pointer::Arrow);
}

} // namespace orvanta::window
