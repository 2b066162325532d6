#pragma once

#include <QDialog>

class QDoubleSpinBox;

namespace orvanta::window {

// The small dialog of a custom scanner: its natural frequency in Hz and its damping.
class ScannerDialog : public QDialog {
    Q_OBJECT

public:
    ScannerDialog(double naturalHz, double damping, QWidget* parent);

    double naturalHz() const;
    double damping() const;

private:
    QDoubleSpinBox* m_frequency = nullptr;
    QDoubleSpinBox* m_damping = nullptr;
};

} // namespace orvanta::window
