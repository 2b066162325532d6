#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

namespace orvanta::window {

// A label for read-outs that change with every frame of a playback or a save: it takes each
// text at once, but shows it at most at the display's rate, so that a loop of thousands of
// frames does not repaint the window for every one of them.
class ReadoutLabel : public QLabel {
    Q_OBJECT

public:
    ReadoutLabel(const QString& text, QWidget* parent);

    // The latest text, shown within one display frame.
    void setText(const QString& text);
    QString text() const { return m_text; }
    // What the read-out shows, for screen readers: they read the caption with the value.
    void setCaption(const QString& caption) { m_caption = caption; }
    const QString& caption() const { return m_caption; }

private:
    void showText();

    QString m_text;
    QString m_caption;
    QTimer m_timer;
    QElapsedTimer m_sinceShown;
};

} // namespace orvanta::window
