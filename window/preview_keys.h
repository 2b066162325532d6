#pragma once

#include <QObject>

namespace orvanta::document {
class Document;
}

namespace orvanta::window {

class SurfaceWidget;

// The preview's keys: with the preview focused, the arrow keys, Page Up and Page Down, Home and
// End and the wheel put frame k of the sequence on show as a playback shows it and a save writes
// it. Locked while a preview plays or a file is saved (the keys are taken and do nothing).
class PreviewKeys : public QObject {
    Q_OBJECT

public:
    PreviewKeys(SurfaceWidget& preview, document::Document& document, QObject* parent = nullptr);
    void setLocked(bool locked) { m_locked = locked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a key or the wheel asks for: frames on (or back when negative) from the frame on
    // show, or the first (absolute 1) or last (-1) frame; false for any other event.
    bool stepsOf(QEvent* event, int& steps, int& absolute);
    void step(int steps, int absolute);

    SurfaceWidget& m_preview;
    document::Document& m_document;
    int m_wheelRest = 0; // wheel turns short of a whole step
    bool m_locked = false;
};

} // namespace orvanta::window
