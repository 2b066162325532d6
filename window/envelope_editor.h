#pragma once

#include <QWidget>

#include "engine/design.h"
#include "envelope/envelope_model.h"

class QKeyEvent;
class QLabel;

namespace orvanta::window {

class ReadoutLabel;
class SurfaceWidget;

// One envelope's part of the window: its caption, the count of its breakpoints, the read-out of
// the pointer and the panel the envelope is drawn and edited on. A press on the panel is reported
// with pressed(); what the press makes of the envelope comes back with showEnvelope().
//
// The panel is drawn on from the keyboard too: while it has the focus it shows a focus mark and a
// cursor on a column and row, which the arrow keys (with Shift ten at a time), Home and End move;
// Space or Return presses there as the mouse would. The cursor starts on the first breakpoint.
class EnvelopeEditor : public QWidget {
    Q_OBJECT

public:
    EnvelopeEditor(envelope::Envelope envelope, QWidget* parent);

    // Draws the grid on both panels and keeps it as their background.
    static void drawGrids(EnvelopeEditor& amplitude, EnvelopeEditor& complexity);

    // Draws the envelope on the panel and shows its breakpoint count.
    void showEnvelope(const engine::Breakpoints& breakpoints);
    // A locked panel takes no presses and no moves.
    void setPanelEnabled(bool enabled);
    // The keyboard cursor's column and row on the panel.
    QPoint cursorPosition() const { return m_cursor; }

signals:
    // A press on the panel at (x, y) in panel pixels.
    void pressed(float x, float y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPointer(float x, float y);
    // Moves the keyboard cursor, kept on the breakpoints' columns and the panel's rows.
    void moveCursor(QPoint to);
    bool keyPressed(const QKeyEvent& key);

    SurfaceWidget* m_panel = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_countCaption = nullptr;
    QLabel* m_count = nullptr;
    ReadoutLabel* m_readout = nullptr;
    class CursorMark;
    CursorMark* m_cursorMark = nullptr; // the focus mark and the cursor, over the panel
    QPoint m_cursor;
    engine::Breakpoints m_breakpoints; // the envelope on the panel
    bool m_shown = false;
};

} // namespace orvanta::window
