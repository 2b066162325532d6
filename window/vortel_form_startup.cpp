// The window's start-up (start values, the settings restored, the lists filled, the envelopes
// drawn and the first frame shown) and its shutdown (the settings kept, a close held back while
// a playback or a save runs).

#include "window/vortel_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QSlider>

#include "engine/frame_curve.h"
#include "engine/numeric.h"
#include "engine/settings_file.h"
#include "envelope/envelope_model.h"
#include "envelope/envelope_panels.h"
#include "envelope/frame_arguments.h"
#include "window/input_guards.h"
#include "window/parameters.h"

namespace orvanta::window {

namespace {

// True while the save dialog is open, with or without a question above it.
bool saveDialogOpen()
{
    for (QWidget* w = QApplication::activeModalWidget(); w != nullptr; w = w->parentWidget())
        if (qobject_cast<QFileDialog*>(w))
            return true;
    return false;
}

// Ends the open modal dialogs as cancelled, innermost first (an overwrite question above the save
// dialog, then the save dialog itself).
void cancelModalDialogs()
{
    QWidget* last = nullptr;
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (dialog == last)
            break; // it would not close
        last = dialog;
        dialog->reject();
    }
}

} // namespace

void VortelForm::Form_Load()
{
    m_state.DrawColor = engine::kRed;
    m_state.ColorSel = 0;
    m_state.Factor1 = 1.0;
    m_state.Factor2 = 1.0;

    // The two saved settings; whatever cannot be read keeps its start value.
    const auto stored = engine::readSettingsFile(QFile::encodeName(m_settingsPath).toStdString());
    if (stored) {
        m_state.ShowPoints = stored->flag != 0 ? engine::kTrue : engine::kFalse;
        Check1->setChecked(stored->flag != 0);
        if (stored->step >= Slider1->minimum() && stored->step <= Slider1->maximum())
            setSliderFromProgram(stored->step);
    } else {
        // Unreadable settings: the box shows what the preview does, no dots.
        m_state.ShowPoints = engine::kFalse;
        Check1->setChecked(false);
    }
    m_state.PointStep = static_cast<std::uint8_t>(Slider1->value());

    envelope::setDefaultEnvelopes(m_state, *picAmplitude, *picComplex);

    m_state.LastAmp = 52;
    m_state.LastCmp = 52;
    m_state.FrameCount = 100.0f;
    m_state.AlgMode = engine::kAlgFloat;

    Combo1->addItems({QStringLiteral("Float"), QStringLiteral("Integer")});
    Combo2->addItems({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"), QStringLiteral("White"),
                      QStringLiteral("Yellow"), QStringLiteral("Magenta"), QStringLiteral("Mixed    Colors")});
    for (const auto& preset : presets())
        Combo3->addItem(QString::fromLatin1(preset.name));
    const std::pair<QComboBox*, const char*> startTexts[] = {
        {Combo1, "Float"}, {Combo2, "Red"}, {Combo3, "Select preset"}};
    for (auto [box, text] : startTexts) {
        box->setCurrentIndex(-1);
        box->setEditText(QString::fromLatin1(text));
        showChoiceAfterEditing(box, QString::fromLatin1(text));
    }
    for (auto [box, text] : startTexts) {
        QStringList values{QString::fromLatin1(text)};
        for (int i = 0; i < box->count(); ++i)
            values << box->itemText(i);
        keepValuesInView(box->lineEdit(), values);
    }
    keepValuesInView(Text1, {QStringLiteral("32000"), QStringLiteral("10")});
    showValueInForceAfterEditing(Text1, [this] {
        return QString::number(engine::toNearest<std::int32_t>(m_state.FrameCount));
    });

    envelope::DrawGrids(*picAmplitude, *picComplex);
    envelope::DrawAmplitude(m_state, *picAmplitude);
    envelope::DrawComplex(m_state, *picComplex);
    envelope::MakeArrays(m_state);
    const envelope::FrameArguments first = envelope::frameArgumentsAt(m_state, 2);
    engine::ClickVortelDraw(m_state, *this, first.amplitude, first.complexity, m_state.PointStep);
}

void VortelForm::Form_Unload()
{
    const std::uint8_t flag = m_state.ShowPoints != 0 ? 1 : 0;
    // A settings file that cannot be written does not keep the window open.
    engine::writeSettingsFile(QFile::encodeName(m_settingsPath).toStdString(), Slider1->value(), flag);
}

void VortelForm::closeEvent(QCloseEvent* event)
{
    if (m_busy > 0) {
        // The running playback or save ends after its current frame; the window closes then.
        m_closeRequested = true;
        // The save dialog closes as a cancel, and the window closes as soon as it has.
        if (saveDialogOpen())
            cancelModalDialogs();
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

} // namespace orvanta::window
