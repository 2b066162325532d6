#pragma once

#include <QScrollBar>

namespace orvanta::window {

// A division factor's scroll bar: its value is the factor in fiftieths (engine::limits). The keys
// move it as the arrows on screen point: Right, Up and Page Up raise the factor, Left, Down and
// Page Down lower it. It shows a focus mark on its slider only while it has the focus; screen
// readers read the factor itself (accessibility.h).
class FactorScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit FactorScrollBar(QWidget* parent);

    // The factor the value stands for, as the window shows it.
    double factor() const;
    void setFactor(double factor);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanta::window
