#pragma once

#include <functional>

#include <QLabel>

namespace orvanta::window {

// A label that works as a button: a click on it, or Space or Return while it has the focus,
// calls onClick. It takes the focus with Tab and shows a focus mark only while it has it;
// screen readers see a button.
class ButtonLabel : public QLabel {
    Q_OBJECT

public:
    ButtonLabel(const QString& text, QWidget* parent);

    // What the label does when pressed.
    std::function<void()> onClick;
    void click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanta::window
