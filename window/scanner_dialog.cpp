/*
 * Lets the user edit two numbers in spin boxes that keep them within fixed limits. The constructor
 * takes the starting values, and the caller reads the results back through the getters once the
 * dialog has closed.
 */
#include "window/scanner_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace orvanta::window {

namespace {

// Far beyond any galvanometer either way, and still a model the laser view can step.
constexpr double kLeastHz = 1.0;
constexpr double kMostHz = 1000000.0;
// The smallest value above zero that the box's two decimals can show.
constexpr double kLeastDamping = 0.01;
constexpr double kMostDamping = 100.0;

} // namespace

ScannerDialog::ScannerDialog(double naturalHz, double damping, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("scannerDialog"));
    setWindowTitle(tr("Custom scanner"));
    m_frequency = new QDoubleSpinBox(this);
    m_frequency->setObjectName(QStringLiteral("scannerFrequencyBox"));
    m_frequency->setRange(kLeastHz, kMostHz);
    m_frequency->setDecimals(1);
    m_frequency->setSuffix(tr(" Hz"));
    // Set after the range and decimals, because the box fits a value to those in force: under its
    // default maximum of 99.99, 1000 Hz would be cut down.
    m_frequency->setValue(naturalHz);
    m_damping = new QDoubleSpinBox(this);
    m_damping->setObjectName(QStringLiteral("scannerDampingBox"));
    m_damping->setRange(kLeastDamping, kMostDamping);
    m_damping->setDecimals(2);
    m_damping->setSingleStep(0.05);
    // Rounded to two decimals, so a damping of 0.707 is shown and returned as 0.71.
    m_damping->setValue(damping);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Natural frequency:"), m_frequency);
    form->addRow(tr("Damping:"), m_damping);
    form->addRow(buttons);
}

// Reads the box as it stands, also after Cancel, so the caller must look at the dialog's result
// first.
double ScannerDialog::naturalHz() const
{
    return m_frequency->value();
}

double ScannerDialog::damping() const
{
    return m_damping->value();
}

} // namespace orvanta::window
