// The window's layout: every control at its place with its text, font and range, and the order
// of the Tab key.

#include "window/vortel_form.h"

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include "window/input_guards.h"

namespace orvanta::window {

// A label that runs a callback when it is clicked.
class ClickableLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty: mouseReleaseEvent tests it first, since calling an empty std::function
    // throws.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Qt sends the release to the widget that took the press even when the pointer has left
        // it, so the rect test drops a click that was dragged away. On a 17 by 17 label the rect
        // spans 0 to 16: a release at x 16.4 rounds to 16 and counts, one at 17.0 does not.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

namespace {

// Qt tries the families in the given order; points must be above zero, or setPointSizeF leaves the
// size unchanged.
QFont sansFont(double points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    // Steers the fallback when none of the listed families is installed.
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

} // namespace

// Builds the controls as children of the window or of Frame1, so Qt deletes them with their
// parent. Must run before setTabOrder and Form_Load, which dereference the pointers set here.
void VortelForm::createControls()
{
    // Children without a font of their own inherit this one; the setFont calls below override it
    // for single controls.
    setFont(sansFont(8.25));
    // Positions are absolute and no layout manager adjusts them, so the size is fixed.
    setFixedSize(771, 360);

    // Takes the parent because x and y count from its corner: Label6 at 8, 16 inside Frame1 at 8,
    // 296 lands at 16, 312 in the window.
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
        // Comes before setCompleter because the completer belongs to the line edit created here.
        // Form_Load also needs that line edit to show a text outside the list, such as "Select
        // preset".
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
        // A click in the trough moves by one, like the arrows, instead of the default page of ten.
        s->setPageStep(1);
        // Scroll bars take no focus by default; without this the Tab key would pass over them
        // despite their place in setTabOrder.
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
    // Form_Load checks the stored step against these limits and casts the value to 8 unsigned
    // bits, so the maximum must stay within 255.
    Slider1->setRange(1, 30);
    // Stays in force when the settings cannot be read or hold a step outside the range, such as
    // 31.
    Slider1->setValue(15);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setTickInterval(1);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setGeometry(416, 248, 121, 17);

    cmdReset = button(QStringLiteral("Reset"), 648, 249, 65, 25);
    cmdReset->setFlat(true);
    cmdReset->setEnabled(false);
    // Children appear together with their window unless hidden explicitly. EnableControls enables
    // this button again but does not show it.
    cmdReset->hide();

    // The local pointer keeps the derived type, which the onClick assignment needs. The callback
    // may capture the window because the label is its child and does not outlive it.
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
    // Holds only until Form_Load, which sets the box from the stored flag or clears it when the
    // settings cannot be read.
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

    // Matches the FrameCount of 100 that Form_Load sets; change both together.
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

// Hides the static QWidget function of the same name, hence the qualified call in the loop.
void VortelForm::setTabOrder()
{
    const QWidget* order[] = {picPreview, picAmplitude, picComplex, cmdReset, Slider1, cmdPreview, Text1,
                              Command1[0], Command1[1], cmdSave, Check1, Combo1, Combo2, HScroll1, HScroll2,
                              Command2, Combo3};
    // Tab stops only at widgets whose focus policy accepts it, so the surfaces need this to take
    // part in the chain.
    for (auto* surface : {picPreview, picAmplitude, picComplex})
        surface->setFocusPolicy(Qt::StrongFocus);
    // Links neighbours from front to back, since each call places its second widget after its
    // first: 17 entries give 16 links, starting with picPreview to picAmplitude.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

} // namespace orvanta::window
