/*
 * Builds the fixed-position control strip below the panels and moves values both ways between it
 * and the design. What the user does leaves as signals; the values in force come back through
 * showDesign() and showLists(), which write them into the controls without reporting them again.
 * Apart from its widgets the strip keeps little state: the frame count in force, a flag for slider
 * moves made by the program, and one gesture count per draggable control. The constructor must
 * create the controls before it guards, connects and fills them, since those steps use the widget
 * pointers.
 */
#include "window/parameter_controls.h"

#include <functional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include "envelope/presets.h"
#include "window/button_label.h"
#include "window/choice_list.h"
#include "window/factor_scroll_bar.h"
#include "window/info_box.h"
#include "window/input_guards.h"

namespace orvanta::window {

namespace {

namespace limits = engine::limits;

// The part's top left corner in the window; the controls are placed in window coordinates.
constexpr QPoint kOrigin(8, 248);

// Counts the gestures on one control: a press of a mouse button or of a key starts a new one;
// the moves of a drag, the repeats of a held arrow button and a held key's repeats belong to it.
class GestureCounter : public QObject {
public:
    GestureCounter(QObject* parent, int& number)
        : QObject(parent)
        , m_number(number)
    {
    }

protected:
    // Runs before the control handles the event, so a value change that the event causes already
    // finds the new number in gestureNumber().
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Qt delivers the second press of a double click as MouseButtonDblClick, so without that
        // case two quick clicks would count as one gesture. Each wheel event counts as a gesture
        // of its own. An arrow key held down raises the number once, because its later presses are
        // auto-repeats.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::Wheel
            || (type == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat()))
            ++m_number;
        // The base filter returns false, so the event still reaches the control.
        return QObject::eventFilter(watched, event);
    }

private:
    // Refers to the control's element in ParameterControls::m_gestureNumbers, which
    // gestureNumber() reads directly.
    int& m_number;
};

// Returns the widget with its own type, so that creating, placing and storing it fit in one
// expression.
template <typename W>
W* place(W* widget, const char* name, int x, int y, int width, int height)
{
    widget->setObjectName(QLatin1StringView(name));
    // Turns window coordinates into the parent's: the point step slider at (416, 248) lands at
    // (408, 0).
    widget->setGeometry(QRect(QPoint(x, y) - kOrigin, QSize(width, height)));
    return widget;
}

// The lists' items in the user's language; the core names them in English. The table is there
// for lupdate, which gathers the texts to translate from it.
constexpr const char* kListContext = "orvanta::window::ParameterControls";
// Translations are found by context and exact text, so an entry here must match the core's name
// down to its spaces. A name without a translation is shown in English.
[[maybe_unused]] constexpr const char* kListItems[] = {
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Float"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Integer"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Red"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Green"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Blue"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "White"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Yellow"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Magenta"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Mixed    Colors"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Default"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Star"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Vertical Wave"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Horizontal wave"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Square"),
    QT_TRANSLATE_NOOP("orvanta::window::ParameterControls", "Quellin"),
};

QString listItem(std::string_view name)
{
    // A string_view need not end in a null character, which translate() requires; the temporary
    // string adds it and lives until the call has returned.
    return QCoreApplication::translate(kListContext, std::string(name).c_str());
}

// Written without the locale's digit grouping. showDesign() compares the field's text with this
// form, and the widest and narrowest counts given to keepValuesInView() are written the same way.
QString frameCountText(std::int32_t frameCount)
{
    return QString::number(frameCount);
}

} // namespace

QString factorText(double factor, const QLocale& locale)
{
    // Factors are multiples of 0.02 between -4 and 10: 15 significant digits show each exactly
    // without trailing zeros or an exponent.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // 1.1 reads "1.1", or "1,1" with a decimal comma; 17 digits would show 1.1000000000000001.
    return plain.toString(factor, 'g', 15);
}

QString pointStepText(int step)
{
    // A free function has no tr() of its own; going through the class keeps the text in the
    // class's translation context.
    return ParameterControls::tr("Point step: %1\u00b0").arg(readoutLocale().toString(step));
}

ParameterControls::ParameterControls(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("parameterControls"));
    // A QRect made from two corners includes both, so the strip is 753 wide and 102 high. The "?"
    // label, 17 wide at x 744, ends exactly at its right edge.
    setGeometry(QRect(kOrigin, QPoint(760, 349)));
    createControls();
    installGuards();
    // Connected only now, so the start values set in createControls() are not reported as changes.
    connectControls();
    fillLists();
}

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int width)
{
    return place(new QLabel(text, parent), name, x, y, width, 17);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int width, int height)
{
    return place(new QPushButton(text, parent), name, x, y, width, height);
}

QScrollBar* factorScrollBar(QWidget* parent, const char* name, int x, int y)
{
    return place(new FactorScrollBar(parent), name, x, y, 137, 17);
}

// Made editable at once, so that the list's text field follows it in the focus chain.
QComboBox* list(QWidget* parent, const char* name, int x, int y)
{
    auto* c = place(new ChoiceList(parent), name, x, y, 105, 21);
    c->setEditable(true);
    // Otherwise Enter in the text field would add the typed text as an item, and the rows would no
    // longer match the names and presets whose indices the signals carry.
    c->setInsertPolicy(QComboBox::NoInsert);
    // An editable list gets a completer by default, which would complete typed text to an item.
    c->setCompleter(nullptr);
    return c;
}

} // namespace

// The controls are made in the order of their layers: where two overlap, the later lies above.
void ParameterControls::createControls()
{
    m_pointStepCaption = label(this, "pointStepCaption", tr("Point step"), 345, 249, 57);
    m_pointStepSlider = place(new QSlider(Qt::Horizontal, this), "pointStepSlider", 416, 248, 121, 17);
    // The range comes first, because setValue() clamps to the range in force at that moment.
    m_pointStepSlider->setRange(limits::kMinPointStep, limits::kMaxPointStep);
    m_pointStepSlider->setValue(limits::kStartPointStep);
    m_pointStepSlider->setSingleStep(1);
    m_pointStepSlider->setPageStep(5);
    m_pointStepSlider->setTickInterval(1);
    m_pointStepSlider->setTickPosition(QSlider::TicksBelow);

    auto* about = place(new ButtonLabel(QStringLiteral("?"), this), "aboutLabel", 744, 248, 17, 17);
    about->setAlignment(Qt::AlignCenter);
    about->setFrameStyle(QFrame::Box | QFrame::Plain);
    QFont serif;
    serif.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                       QStringLiteral("DejaVu Serif")});
    // Used when none of the families above is installed.
    serif.setStyleHint(QFont::Serif);
    serif.setPointSizeF(9.75);
    serif.setBold(true);
    about->setFont(serif);
    about->setToolTip(tr("About"));
    about->setCursor(Qt::PointingHandCursor);
    // The label's click arrives through this callback, so connectControls() has no entry for it.
    about->onClick = [this] { emit aboutClicked(); };
    m_aboutLabel = about;

    m_previewButton = button(this, "previewButton", tr("Preview"), 8, 272, 73, 25);
    m_showPointsBox = place(new QCheckBox(tr("Show points"), this), "showPointsBox", 96, 272, 105, 17);
    m_showPointsBox->setChecked(true);
    m_factorsCaption = label(this, "factorsCaption", tr("Division factors:"), 312, 272, 97);
    createLowerControls();
    // Comes last, since it needs every control it names and the text fields of the lists.
    nameControls();
}

// What screen readers call the controls whose text does not say what they are.
void ParameterControls::nameControls()
{
    // The scroll bars' names are also read by showDesign(), which puts them in front of the
    // factors' values.
    const std::pair<QWidget*, QString> names[] = {
        {m_pointStepSlider, tr("Point step")},
        {m_aboutLabel, tr("About")},
        {m_factor1ScrollBar, tr("First division factor")},
        {m_factor2ScrollBar, tr("Second division factor")},
        {m_algorithmList, tr("Algorithm")},
        {m_colorList, tr("Colour")},
        {m_presetList, tr("Presets")},
        {m_frameCountField, tr("Frame count")},
        {m_moreFramesButton, tr("More frames")},
        {m_fewerFramesButton, tr("Fewer frames")},
    };
    for (const auto& [control, name] : names)
        control->setAccessibleName(name);
    // A list's text field is read as the list it belongs to.
    for (QComboBox* list : {m_algorithmList, m_colorList, m_presetList})
        list->lineEdit()->setAccessibleName(list->accessibleName());
}

// Qt's focus chain follows the order of construction too, so moving a line here can change both
// Tab order and layering. The second scroll bar starts at y 304 while the first reaches through
// that row, so the second covers it there.
void ParameterControls::createLowerControls()
{
    // Both labels start with a default design's first factor; showDesign() then writes each
    // factor's own value.
    const QString startFactor = factorText(engine::Design{}.factor1());
    m_factor1ScrollBar = factorScrollBar(this, "factor1ScrollBar", 288, 288);
    m_factor1Value = label(this, "factor1Value", startFactor, 432, 288, 33);
    m_algorithmCaption = label(this, "algorithmCaption", tr("Algorithm"), 480, 288, 48);
    m_algorithmList = list(this, "algorithmList", 528, 288);
    m_moreFramesButton = button(this, "moreFramesButton", QStringLiteral("+"), 250, 291, 25, 17);
    m_frameCountField = place(new QLineEdit(frameCountText(m_frameCount), this), "frameCountField", 208, 296, 41, 25);
    m_frameCountField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont larger = m_frameCountField->font(); // the window's
    larger.setPointSizeF(9.75);
    m_frameCountField->setFont(larger);
    m_frameCountCaption = label(this, "frameCountCaption", tr("Frames"), 157, 299, 45);
    m_factor2ScrollBar = factorScrollBar(this, "factor2ScrollBar", 288, 304);
    m_factor2Value = label(this, "factor2Value", startFactor, 432, 304, 33);
    m_fewerFramesButton = button(this, "fewerFramesButton", QStringLiteral("--"), 250, 309, 25, 17);
    m_saveButton = button(this, "saveButton", tr("Save"), 664, 312, 81, 25);
    m_colorCaption = label(this, "colorCaption", tr("Color"), 480, 320, 33);
    m_colorList = list(this, "colorList", 528, 320);
    m_presetList = list(this, "presetList", 312, 328);
}

void ParameterControls::installGuards()
{
    // The enumerator's value is the index into m_gestureNumbers, which has four elements; a
    // further gesture must still fit in it.
    const std::pair<QWidget*, document::Gesture> gestures[] = {{m_factor1ScrollBar, document::Gesture::Factor1ScrollBar},
                                                     {m_factor2ScrollBar, document::Gesture::Factor2ScrollBar},
                                                     {m_pointStepSlider, document::Gesture::PointStepSlider}};
    // The control is the counter's parent and deletes it.
    for (auto [control, gesture] : gestures)
        control->installEventFilter(new GestureCounter(control, m_gestureNumbers[std::size_t(gesture)]));
    for (QWidget* control : std::initializer_list<QWidget*>{m_algorithmList, m_colorList, m_presetList,
                                                            m_pointStepSlider, m_factor1ScrollBar, m_factor2ScrollBar})
        wheelOnlyWithFocus(control);
}

void ParameterControls::connectControls()
{
    connect(m_showPointsBox, &QCheckBox::toggled, this, &ParameterControls::showPointsToggled);
    // activated reports only the user's choices, also when the item already chosen is picked
    // again; setCurrentIndex() does not trigger it.
    connect(m_algorithmList, &QComboBox::activated, this, &ParameterControls::algorithmChosen);
    connect(m_colorList, &QComboBox::activated, this, &ParameterControls::colorChosen);
    connect(m_presetList, &QComboBox::activated, this, &ParameterControls::presetChosen);
    // The buttons only ask for a step. The count and its field change when showDesign() brings the
    // new design.
    connect(m_moreFramesButton, &QPushButton::clicked, this,
            [this] { emit frameCountStepped(engine::FrameCountStep::More); });
    connect(m_fewerFramesButton, &QPushButton::clicked, this,
            [this] { emit frameCountStepped(engine::FrameCountStep::Fewer); });
    // A scroll bar reports every change of its value; showing a design blocks the reports.
    connect(m_factor1ScrollBar, &QScrollBar::valueChanged, this, &ParameterControls::factor1Changed);
    connect(m_factor2ScrollBar, &QScrollBar::valueChanged, this, &ParameterControls::factor2Changed);
    // The slider's own signal still goes out when the program moves it; the flag holds back only
    // this report.
    connect(m_pointStepSlider, &QSlider::valueChanged, this, [this](int step) {
        if (!m_sliderSetByProgram)
            emit pointStepChanged(step);
    });
    connect(m_previewButton, &QPushButton::clicked, this, &ParameterControls::previewClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &ParameterControls::saveClicked);
}

void ParameterControls::fillLists()
{
    // Rows follow the order of the names, so a row's index is the algorithm's index in the signal
    // and in showLists(). The colours and presets below work the same way.
    for (std::string_view name : limits::kAlgorithmNames)
        m_algorithmList->addItem(listItem(name));
    for (std::string_view name : limits::kColorNames)
        m_colorList->addItem(listItem(name));
    for (const envelope::Preset& preset : envelope::presets())
        m_presetList->addItem(listItem(preset.name));
    const std::pair<QComboBox*, QString> startTexts[] = {{m_algorithmList, listItem(limits::kAlgorithmNames[0])},
                                                         {m_colorList, listItem(limits::kColorNames[0])},
                                                         {m_presetList, noPreset()}};
    for (const auto& [list, text] : startTexts) {
        // Adding the first item to an empty list makes it current, so the choice is taken back
        // here. That also empties the text field, which is why the text is set afterwards.
        list->setCurrentIndex(-1);
        list->setEditText(text);
        showChoiceAfterEditing(list, text);
    }
    for (const auto& [list, text] : startTexts) {
        // The start text is added separately because the preset list's prompt is not one of its
        // items.
        QStringList values{text};
        for (int i = 0; i < list->count(); ++i)
            values << list->itemText(i);
        keepValuesInView(list->lineEdit(), values);
    }
    keepValuesInView(m_frameCountField, {QString::number(limits::kMaxFrames), QString::number(limits::kMinFrames)});
    // Reads m_frameCount at each call, so the field gets the count in force then, not the one at
    // construction.
    showValueInForceAfterEditing(m_frameCountField, [this] { return frameCountText(m_frameCount); });
}

QString ParameterControls::noPreset()
{
    return tr("Select preset");
}

// Writes the design into the controls and keeps each write from being reported as the user's.
// Without that, showing a design would send its values out again as new changes.
void ParameterControls::showDesign(const engine::Design& design)
{
    {
        const QSignalBlocker block1(m_factor1ScrollBar);
        const QSignalBlocker block2(m_factor2ScrollBar);
        m_factor1ScrollBar->setValue(design.factor1Scroll);
        m_factor2ScrollBar->setValue(design.factor2Scroll);
    }
    // The labels are written from the design itself, as the blocked scroll bars announce nothing.
    m_factor1Value->setText(factorText(design.factor1()));
    m_factor2Value->setText(factorText(design.factor2()));
    // Screen readers read a factor's value with what it is.
    const std::pair<QLabel*, QScrollBar*> factors[] = {{m_factor1Value, m_factor1ScrollBar},
                                                       {m_factor2Value, m_factor2ScrollBar}};
    for (auto [value, scrollBar] : factors) {
        // Gives, for example, "First division factor: 1.1". It is set only when it differs, so
        // showing an unchanged design again does not touch the accessible texts.
        const QString described = tr("%1: %2").arg(scrollBar->accessibleName(), value->text());
        if (value->accessibleName() != described) {
            value->setAccessibleName(described);
            scrollBar->setAccessibleDescription(described);
        }
    }
    // valueChanged is emitted within setValue(), so the flag needs to be up only around that call.
    m_sliderSetByProgram = true;
    m_pointStepSlider->setValue(design.pointStep);
    m_sliderSetByProgram = false;
    const QString stepText = pointStepText(design.pointStep);
    if (m_pointStepSlider->toolTip() != stepText) {
        m_pointStepSlider->setToolTip(stepText);
        m_pointStepSlider->setAccessibleDescription(stepText);
    }
    {
        const QSignalBlocker block(m_showPointsBox);
        m_showPointsBox->setChecked(design.showPoints);
    }
    // Stored before the field is compared, because both the comparison and the field's guard use
    // this count.
    m_frameCount = design.frameCount;
    // setText() would move the cursor and drop the selection, so a field that already reads the
    // count is left alone. Any other text in it, even half typed, is replaced.
    if (m_frameCountField->text() != frameCountText(m_frameCount))
        m_frameCountField->setText(frameCountText(m_frameCount));
}

void ParameterControls::showLists(const engine::Design& design, const document::ListChoices& lists)
{
    // A list with no item chosen reads the name of the design's algorithm or colour.
    auto nameOf = [](std::string_view name) { return listItem(name); };
    // An index past the last name falls back to the last one, so the lookups below stay inside the
    // arrays; the colour is limited in the same way.
    const std::size_t algorithm = std::min<std::size_t>(std::size_t(design.algorithm), limits::kAlgorithmNames.size() - 1);
    const std::size_t color = std::min<std::size_t>(std::size_t(design.color), limits::kColorNames.size() - 1);
    // Index -1 means no item is chosen; the text field then still reads the name in force, or the
    // prompt for the presets.
    const std::tuple<QComboBox*, int, QString> shown[] = {
        {m_algorithmList, lists.algorithmChosen ? int(algorithm) : -1, nameOf(limits::kAlgorithmNames[algorithm])},
        {m_colorList, lists.colorChosen ? int(color) : -1, nameOf(limits::kColorNames[color])},
        {m_presetList, lists.preset, lists.preset < 0 ? noPreset() : m_presetList->itemText(lists.preset)}};
    for (const auto& [list, index, text] : shown) {
        // The text must be compared too: with no item chosen the index stays -1 while the design's
        // algorithm or colour changes.
        if (list->currentIndex() == index && list->currentText() == text)
            continue;
        const QSignalBlocker block(list);
        // Index before text, since setting the index overwrites the text field.
        list->setCurrentIndex(index);
        list->setEditText(text);
    }
}

void ParameterControls::setLockOut(LockOut lockOut)
{
    // During playback Preview stays enabled, as it is then the button that stops it; during a save
    // it is disabled too. The factors, the colour and preset lists and "Show points" are not
    // touched by any lock-out.
    const bool unlocked = lockOut == LockOut::None;
    m_previewButton->setEnabled(lockOut != LockOut::Save);
    for (QWidget* control : std::initializer_list<QWidget*>{m_saveButton, m_moreFramesButton, m_fewerFramesButton,
                                                            m_algorithmList, m_pointStepSlider})
        control->setEnabled(unlocked);
}

void ParameterControls::showPlaying(bool playing)
{
    // Only the text changes: the button sends previewClicked() in both states, and the receiver
    // must know whether to start or stop.
    m_previewButton->setText(playing ? tr("Stop") : tr("Preview"));
}

// Two changes with the same number belong to one gesture. A first press gives 1 and the moves of
// its drag stay at 1; the next key press gives 2. None has no counter and gives 0, as does a
// control not yet used.
int ParameterControls::gestureNumber(document::Gesture gesture) const
{
    return gesture == document::Gesture::None ? 0 : m_gestureNumbers[std::size_t(gesture)];
}

} // namespace orvanta::window
