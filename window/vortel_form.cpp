#include "window/vortel_form.h"

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include "engine/frame_curve.h"
#include "engine/numeric.h"
#include "engine/settings_file.h"
#include "envelope/envelope_model.h"
#include "envelope/envelope_panels.h"
#include "export/playback.h"
#include "export/save.h"
#include "window/app_icon.h"
#include "window/design_actions.h"
#include "window/input_guards.h"
#include "window/parameters.h"
#include "window/points_tooltip.h"

namespace orvanta::window {

using engine::Caption;

// A label that runs a callback when it is clicked.
class ClickableLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

namespace {

QFont sansFont(double points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont serifFont(double points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("Tinos"), QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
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

VortelForm::VortelForm(Platform& platform, QString settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_platform(platform)
    , m_settingsPath(std::move(settingsPath))
{
    setWindowTitle(QStringLiteral("Orvanta"));
    setWindowIcon(appIcon());
    setFont(sansFont(8.25));
    setFixedSize(771, 360);
    createControls();
    m_view = std::make_unique<engine::FormView>(engine::FormView{*picPreview, *picAmplitude, *picComplex, *this});
    setUpUndo();
    connectControls();
    setTabOrder();
    Form_Load();
    // The history starts with the design the window opens with.
    startHistory();
    m_designActions = new DesignActions(*this, m_platform);
}

VortelForm::~VortelForm()
{
    // The window gives up the focus while all of it still exists: a field that loses the focus
    // shows the value in force, which it reads from the window.
    hide();
}

void VortelForm::createControls()
{
    auto label = [](QWidget* parent, const QString& text, int x, int y, int w, int h) {
        auto* l = new QLabel(text, parent);
        l->setGeometry(x, y, w, h);
        return l;
    };
    auto button = [this](const QString& text, int x, int y, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(x, y, w, h);
        return b;
    };
    auto combo = [this](int x, int y) {
        auto* c = new QComboBox(this);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
        c->setGeometry(x, y, 105, 21);
        return c;
    };
    auto scrollBar = [this](int x, int y) {
        auto* s = new QScrollBar(Qt::Horizontal, this);
        s->setRange(-200, 500);
        s->setValue(50);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setFocusPolicy(Qt::StrongFocus);
        s->setGeometry(x, y, 137, 17);
        return s;
    };

    // The drawing surfaces keep their own colours under any desktop theme: the figure colours
    // are fixed, so the preview stays black and the panels white.
    picPreview = new SurfaceWidget(QSize(261, 261), Qt::black, SurfaceWidget::Border::Sunken, this);
    picPreview->move(0, 0);
    picAmplitude = new SurfaceWidget(QSize(495, 103), Qt::white, SurfaceWidget::Border::Flat, this);
    picAmplitude->move(272, 16);
    picComplex = new SurfaceWidget(QSize(495, 103), Qt::white, SurfaceWidget::Border::Flat, this);
    picComplex->move(272, 136);
    picAmplitude->setForeColor(engine::kBlack);
    picComplex->setForeColor(engine::kBlack);

    Label1 = label(this, QStringLiteral("Amplitude"), 272, 0, 73, 17);
    Label1->setFont(sansFont(8.25, true));
    Label5[0] = label(this, QStringLiteral("Made points"), 456, 0, 81, 17);
    Label3 = label(this, QStringLiteral("2"), 536, 0, 41, 17);
    Label13 = label(this, QString(), 696, 0, 73, 17);
    Label2 = label(this, QStringLiteral("Complexity"), 272, 120, 73, 17);
    Label2->setFont(sansFont(8.25, true));
    Label5[1] = label(this, QStringLiteral("Made points"), 456, 120, 81, 17);
    Label4 = label(this, QStringLiteral("2"), 536, 120, 33, 17);
    Label14 = label(this, QString(), 696, 120, 73, 17);
    Label11 = label(this, QStringLiteral("Point step"), 345, 249, 57, 17);

    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setRange(1, 30);
    Slider1->setValue(15);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setTickInterval(1);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setGeometry(416, 248, 121, 17);

    cmdReset = button(QStringLiteral("Reset"), 648, 249, 65, 25);
    cmdReset->setFlat(true);
    cmdReset->setEnabled(false);
    cmdReset->hide();

    auto* about = new ClickableLabel(QStringLiteral("?"), this);
    about->setGeometry(744, 248, 17, 17);
    about->setAlignment(Qt::AlignCenter);
    about->setFrameStyle(QFrame::Box | QFrame::Plain);
    about->setFont(serifFont(9.75, true));
    about->setToolTip(QStringLiteral("About"));
    about->setCursor(Qt::PointingHandCursor);
    about->onClick = [this] { Label19Click(); };
    Label19 = about;

    cmdPreview = button(QStringLiteral("Preview"), 8, 272, 73, 25);
    Check1 = new QCheckBox(QStringLiteral("Show points"), this);
    Check1->setGeometry(96, 272, 105, 17);
    Check1->setChecked(true);
    Label16 = label(this, QStringLiteral("Division factors:"), 312, 272, 97, 17);
    Command2 = button(QStringLiteral("Reset"), 648, 280, 41, 25);
    Command2->setEnabled(false);
    Command2->hide();
    HScroll1 = scrollBar(288, 288);
    Label17 = label(this, QStringLiteral("1"), 432, 288, 33, 17);
    Label12 = label(this, QStringLiteral("Algorithm"), 480, 288, 48, 17);
    Combo1 = combo(528, 288);
    Command1[0] = button(QStringLiteral("+"), 250, 291, 25, 17);

    Frame1 = new QGroupBox(QStringLiteral("Info"), this);
    Frame1->setGeometry(8, 296, 129, 57);
    Label6 = label(Frame1, QStringLiteral("Frame"), 8, 16, 65, 17);
    Label10 = new ReadoutLabel(QStringLiteral("1"), Frame1);
    Label10->setGeometry(88, 16, 33, 17);
    Label8 = label(Frame1, QStringLiteral("Points"), 8, 32, 73, 17);
    Label9 = new ReadoutLabel(QStringLiteral("Label9"), Frame1);
    Label9->setGeometry(88, 32, 33, 17);

    Text1 = new QLineEdit(QStringLiteral("100"), this);
    Text1->setGeometry(208, 296, 41, 25);
    Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text1->setFont(sansFont(9.75));
    Label7 = label(this, QStringLiteral("Frames"), 157, 299, 45, 17);
    HScroll2 = scrollBar(288, 304);
    Label18 = label(this, QStringLiteral("1"), 432, 304, 33, 17);
    Command1[1] = button(QStringLiteral("--"), 250, 309, 25, 17);
    cmdSave = button(QStringLiteral("Save"), 664, 312, 81, 25);
    Label15 = label(this, QStringLiteral("Color"), 480, 320, 33, 17);
    Combo2 = combo(528, 320);
    Combo3 = combo(312, 328);
}

void VortelForm::connectControls()
{
    connect(picAmplitude, &SurfaceWidget::mouseDown, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        const DesignChange change(*this);
        envelope::picAmplitudeMouseDown(m_state, *m_view, b, s, x, y);
    });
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
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1Click(); });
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

void VortelForm::setTabOrder()
{
    const QWidget* order[] = {picPreview, picAmplitude, picComplex, cmdReset, Slider1, cmdPreview, Text1,
                              Command1[0], Command1[1], cmdSave, Check1, Combo1, Combo2, HScroll1, HScroll2,
                              Command2, Combo3};
    for (auto* surface : {picPreview, picAmplitude, picComplex})
        surface->setFocusPolicy(Qt::StrongFocus);
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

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
    engine::ClickVortelDraw(m_state, *picPreview, *this, float(104.0 - m_state.AmpSamples[2]),
                            float((104.0 - m_state.CmpSamples[2]) / 2.0), m_state.PointStep);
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
        if (m_inSaveDialog)
            cancelModalDialogs();
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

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

void VortelForm::DisableControlsForSaving()
{
    if (!m_waitPointer) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitPointer = true;
    }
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

void VortelForm::EnableControls()
{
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

void VortelForm::redraw()
{
    engine::ClickVortelDraw(m_state, *picPreview, *this, float(m_state.LastAmp), float(m_state.LastCmp / 2.0),
                            m_state.PointStep);
}

void VortelForm::setSliderFromProgram(int value)
{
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
    m_state.AlgMode = index == 0 ? engine::kAlgFloat : engine::kAlgInteger;
}

void VortelForm::Combo2Click(int index)
{
    const DesignChange change(*this);
    m_state.ColorSel = static_cast<std::uint8_t>(index);
}

void VortelForm::Combo3Click(int index)
{
    if (index < 0 || index >= int(presets().size()))
        return;
    const Preset& preset = presets()[std::size_t(index)];
    const DesignChange change(*this);
    envelope::ResetDefaults(m_state, *m_view);
    for (const auto& press : preset.presses) {
        if (press.panel == Preset::Panel::Amplitude)
            envelope::picAmplitudeMouseDown(m_state, *m_view, 0, 0, 2.0f, float(press.y));
        else
            envelope::picComplexMouseDown(m_state, *m_view, 0, 0, 2.0f, float(press.y));
    }
    HScroll1->setValue(preset.hscroll1);
    HScroll2->setValue(preset.hscroll2);
    setSliderFromProgram(preset.slider);
    Slider1Click();
}

void VortelForm::Command1Click(int index)
{
    const DesignChange change(*this);
    if (const auto count = frameCountAfter(m_state.FrameCount, index)) {
        m_state.FrameCount = *count;
        setCaption(Caption::Text1, std::to_string(std::int32_t(*count)));
    }
}

void VortelForm::Command2Click()
{
    const DesignChange change(*this);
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
    m_state.Factor1 = HScroll1->value() / 50.0;
    Label17->setText(factorText(m_state.Factor1));
    redraw();
}

void VortelForm::HScroll2Change()
{
    const DesignChange change(*this, Gesture::HScroll2);
    m_state.Factor2 = HScroll2->value() / 50.0;
    Label18->setText(factorText(m_state.Factor2));
    redraw();
}

void VortelForm::Slider1Click()
{
    const DesignChange change(*this, Gesture::Slider1);
    m_state.PointStep = static_cast<std::uint8_t>(std::int32_t(Slider1->value()));
    redraw();
}

void VortelForm::Label19Click()
{
    m_platform.showAbout(this, aboutText());
}

void VortelForm::cmdPreviewClick()
{
    runLoop([this] { sequence::cmdPreviewClick(m_state, *m_view, *this); });
}

void VortelForm::cmdSaveClick()
{
    runLoop([this] { sequence::VortelSave(m_state, *m_view, *this); });
}

void VortelForm::setCaption(Caption control, std::string_view text)
{
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    switch (control) {
    case Caption::Label3: Label3->setText(s); break;
    case Caption::Label4: Label4->setText(s); break;
    case Caption::Label9:
        Label9->setText(s);
        // The point list holds the frame whose count this is.
        Label9->setToolTip(pointsToolTip(m_state.PointCount, QLocale()));
        Label8->setToolTip(Label9->toolTip());
        ++m_framesShown;
        break;
    case Caption::Label10: Label10->setText(s); break;
    case Caption::Label13: Label13->setText(s); break;
    case Caption::Label14: Label14->setText(s); break;
    case Caption::Label17: Label17->setText(s); break;
    case Caption::Label18: Label18->setText(s); break;
    case Caption::Text1: Text1->setText(s); break;
    case Caption::cmdPreview: cmdPreview->setText(s); break;
    }
}

void VortelForm::pumpEvents()
{
    m_platform.pumpEvents();
}

std::optional<sequence::SaveTarget> VortelForm::askSavePath()
{
    m_inSaveDialog = true;
    const auto choice = m_platform.askSavePath(this, m_saveFormat);
    m_inSaveDialog = false;
    // A close asked for while the dialog was open makes it a cancel: nothing is saved.
    if (!choice || m_closeRequested)
        return std::nullopt;
    m_saveFormat = choice->format;
    return sequence::SaveTarget{choice->path.toStdString(), choice->format};
}

std::unique_ptr<sequence::OutputFile> VortelForm::openOutput(const std::string& path, std::string& error)
{
    auto out = std::make_unique<SaveFileOutput>(QString::fromStdString(path));
    if (!out->open()) {
        error = out->errorString();
        return nullptr;
    }
    return out;
}

void VortelForm::showSaveFailure(const std::string& message)
{
    m_platform.showSaveFailure(this, QString::fromStdString(message));
}

} // namespace orvanta::window
