// The lock-out around a playback and a save: which controls stay live and which wait, and the
// wait pointer while saving.

#include "window/vortel_form.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QSlider>

namespace orvanta::window {

void VortelForm::DisableControlsForSaving()
{
    // Override cursors stack in Qt, so the flag limits this to one push for the one restore in
    // EnableControls.
    if (!m_waitPointer) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitPointer = true;
    }
    // The one control locked for a save but left live during a playback.
    cmdPreview->setEnabled(false);
    DisableControlsForPreview();
}

void VortelForm::DisableControlsForPreview()
{
    cmdReset->setEnabled(false);
    cmdSave->setEnabled(false);
    Command1[0]->setEnabled(false);
    Command1[1]->setEnabled(false);
    Combo1->setEnabled(false);
    Slider1->setEnabled(false);
    picAmplitude->setEnabled(false);
    picComplex->setEnabled(false);
}

// Ends either lock-out. The calls are not counted: one call enables everything, however many
// disables came before.
void VortelForm::EnableControls()
{
    // False after a plain playback, where no wait pointer was set and there is nothing to restore.
    if (m_waitPointer) {
        QGuiApplication::restoreOverrideCursor();
        m_waitPointer = false;
    }
    cmdPreview->setEnabled(true);
    cmdReset->setEnabled(true);
    cmdSave->setEnabled(true);
    Command1[0]->setEnabled(true);
    Command1[1]->setEnabled(true);
    Combo1->setEnabled(true);
    Slider1->setEnabled(true);
    picAmplitude->setEnabled(true);
    picComplex->setEnabled(true);
}

} // namespace orvanta::window
