#pragma once

#include <QWidget>

#include "engine/design.h"
#include "envelope/envelope_model.h"

class QLabel;

namespace orvanta::window {

class ReadoutLabel;
class SurfaceWidget;

// One envelope's part of the window: its caption, the count of its breakpoints, the read-out of
// the pointer and the panel the envelope is drawn and edited on. A press on the panel is reported
// with pressed(); what the press makes of the envelope comes back with showEnvelope().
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

signals:
    // A press on the panel at (x, y) in panel pixels.
    void pressed(float x, float y);

private:
    void showPointer(float x, float y);

    SurfaceWidget* m_panel = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_countCaption = nullptr;
    QLabel* m_count = nullptr;
    ReadoutLabel* m_readout = nullptr;
    engine::Breakpoints m_breakpoints; // the envelope on the panel
    bool m_shown = false;
};

} // namespace orvanta::window
