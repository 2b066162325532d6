// The handlers of the controls, wired to their signals, and the playback and save they start.

#include "window/vortel_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include "engine/frame_curve.h"
#include "envelope/envelope_model.h"
#include "envelope/envelope_panels.h"
#include "export/playback.h"
#include "export/save.h"
#include "window/input_guards.h"
#include "window/parameters.h"

namespace orvanta::window {

void VortelForm::connectControls()
{
    connect(picAmplitude, &SurfaceWidget::mouseDown, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        // Lives until the lambda returns, so the second snapshot is taken after the press has been
        // handled.
        const DesignChange change(*this);
        envelope::picAmplitudeMouseDown(m_state, *m_view, b, s, x, y);
    });
    // Moves open no DesignChange and so add nothing to the undo history.
    connect(picAmplitude, &SurfaceWidget::mouseMove, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        envelope::picAmplitudeMouseMove(m_state, *m_view, b, s, x, y);
    });
    connect(picComplex, &SurfaceWidget::mouseDown, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        const DesignChange change(*this);
        envelope::picComplexMouseDown(m_state, *m_view, b, s, x, y);
    });
    connect(picComplex, &SurfaceWidget::mouseMove, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        envelope::picComplexMouseMove(m_state, *m_view, b, s, x, y);
    });
    for (QWidget* control : std::initializer_list<QWidget*>{Combo1, Combo2, Combo3, Slider1, HScroll1, HScroll2})
        wheelOnlyWithFocus(control);
    // Unlike the lists' activated signal below, toggled also fires when the program sets the box.
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1Click(); });
    // Activated comes only from the user's choice, even of the item already chosen; setting the
    // index in code does not emit it.
    connect(Combo1, &QComboBox::activated, this, &VortelForm::Combo1Click);
    connect(Combo2, &QComboBox::activated, this, &VortelForm::Combo2Click);
    connect(Combo3, &QComboBox::activated, this, &VortelForm::Combo3Click);
    connect(Command1[0], &QPushButton::clicked, this, [this] { Command1Click(0); });
    connect(Command1[1], &QPushButton::clicked, this, [this] { Command1Click(1); });
    connect(Command2, &QPushButton::clicked, this, &VortelForm::Command2Click);
    connect(cmdReset, &QPushButton::clicked, this, &VortelForm::cmdResetClick);
    // A scroll bar reports every change of its value, also one made by the program.
    connect(HScroll1, &QScrollBar::valueChanged, this, &VortelForm::HScroll1Change);
    connect(HScroll2, &QScrollBar::valueChanged, this, &VortelForm::HScroll2Change);
    // The slider reports only what the user does to it.
    connect(Slider1, &QSlider::valueChanged, this, [this] {
        if (!m_sliderSetByProgram)
            Slider1Click();
    });
    connect(cmdPreview, &QPushButton::clicked, this, &VortelForm::cmdPreviewClick);
    connect(cmdSave, &QPushButton::clicked, this, &VortelForm::cmdSaveClick);
}

// The loop handles events while it runs, so a handler can enter here again. m_busy therefore
// counts instead of being a flag, and only the outermost call, back at zero, carries out a close.
// The request is cleared first, and close() then runs with isBusy() already false.
template <typename Loop>
void VortelForm::runLoop(Loop loop)
{
    ++m_busy;
    loop();
    --m_busy;
    if (m_busy == 0 && m_closeRequested) {
        m_closeRequested = false;
        close();
    }
}

void VortelForm::redraw()
{
    // Draws again from the last press values. Dividing by 2.0 and not by 2 keeps the half: a
    // LastCmp of 101 passes 50.5.
    engine::ClickVortelDraw(m_state, *this, float(m_state.LastAmp), float(m_state.LastCmp / 2.0), m_state.PointStep);
}

void VortelForm::setSliderFromProgram(int value)
{
    // setValue emits valueChanged before it returns, so the flag covers just this call. The caller
    // must run Slider1Click itself if the new value is to take effect.
    m_sliderSetByProgram = true;
    Slider1->setValue(value);
    m_sliderSetByProgram = false;
}

void VortelForm::Check1Click()
{
    const DesignChange change(*this);
    m_state.ShowPoints = Check1->isChecked() ? engine::kTrue : engine::kFalse;
}

void VortelForm::Combo1Click(int index)
{
    const DesignChange change(*this);
    // Item 0 is the floating-point algorithm; any other index selects the integer one.
    m_state.AlgMode = index == 0 ? engine::kAlgFloat : engine::kAlgInteger;
}

void VortelForm::Combo2Click(int index)
{
    const DesignChange change(*this);
    m_state.ColorSel = static_cast<std::uint8_t>(index);
}

void VortelForm::Combo3Click(int index)
{
    // Leaves before a DesignChange exists, so an index outside the presets changes nothing.
    if (index < 0 || index >= int(presets().size()))
        return;
    const Preset& preset = presets()[std::size_t(index)];
    const DesignChange change(*this);
    // The presses build on the default envelopes, so the reset has to come first. All that follows
    // is nested in the one change above and is undone as a single step.
    envelope::ResetDefaults(m_state, *m_view);
    for (const auto& press : preset.presses) {
        if (press.panel == Preset::Panel::Amplitude)
            envelope::picAmplitudeMouseDown(m_state, *m_view, 0, 0, 2.0f, float(press.y));
        else
            envelope::picComplexMouseDown(m_state, *m_view, 0, 0, 2.0f, float(press.y));
    }
    // A scroll bar runs its handler only if its value really changes, so a preset with the values
    // already set causes no redraw here.
    HScroll1->setValue(preset.hscroll1);
    HScroll2->setValue(preset.hscroll2);
    setSliderFromProgram(preset.slider);
    // Called directly because the signal was held back. It takes over the point step and redraws
    // in every case, even when no control moved.
    Slider1Click();
}

void VortelForm::Command1Click(int index)
{
    const DesignChange change(*this);
    // With no new count, the state and the text field stay as they are, the two snapshots are
    // equal and no undo step is made.
    if (const auto count = frameCountAfter(m_state.FrameCount, index)) {
        m_state.FrameCount = *count;
        Text1->setText(QString::number(std::int32_t(*count)));
    }
}

void VortelForm::Command2Click()
{
    const DesignChange change(*this);
    // 50 stands for a factor of 1. Each bar that moves redraws through its own handler, yet both
    // belong to this one change; if both are at 50 already, no step results.
    HScroll1->setValue(50);
    HScroll2->setValue(50);
}

void VortelForm::cmdResetClick()
{
    const DesignChange change(*this);
    envelope::ResetDefaults(m_state, *m_view);
}

void VortelForm::HScroll1Change()
{
    const DesignChange change(*this, Gesture::HScroll1);
    // The bar counts in fiftieths: 25 gives 0.5 and 100 gives 2.
    m_state.Factor1 = HScroll1->value() / 50.0;
    Label17->setText(factorText(m_state.Factor1));
    redraw();
}

void VortelForm::HScroll2Change()
{
    const DesignChange change(*this, Gesture::HScroll2);
    m_state.Factor2 = HScroll2->value() / 50.0;
    Label18->setText(factorText(m_state.Factor2));
    // The redraw must come before the change ends, so that the later snapshot holds the new frame.
    redraw();
}

void VortelForm::Slider1Click()
{
    // The gesture counts only when the user moves the slider; within a preset the outer change
    // decides.
    const DesignChange change(*this, Gesture::Slider1);
    m_state.PointStep = static_cast<std::uint8_t>(std::int32_t(Slider1->value()));
    redraw();
}

void VortelForm::Label19Click()
{
    m_host.showAbout(aboutText().toStdString());
}

void VortelForm::cmdPreviewClick()
{
    // A second click during playback enters runLoop again, and the close, if one was asked for,
    // waits for the first call to finish.
    runLoop([this] { sequence::cmdPreviewClick(m_state, *m_view, m_host); });
}

void VortelForm::cmdSaveClick()
{
    runLoop([this] { sequence::VortelSave(m_state, *m_view, m_host, m_saveFormat); });
}

} // namespace orvanta::window
