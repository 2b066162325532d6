#include "window/input_guards.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace orvanta::window {

namespace {

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QWidget* control)
        : QObject(control)
        , m_control(control)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A combo box's own text field hands the wheel on to the box, so the box's focus decides.
        if (event->type() == QEvent::Wheel && !m_control->hasFocus())
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_control;
};

// Return and Enter end the editing: the field shows the value in force and the key goes no further.
class EditingEnd : public QObject {
public:
    EditingEnd(QLineEdit* field, std::function<QString()> valueInForce)
        : QObject(field)
        , m_field(field)
        , m_valueInForce(std::move(valueInForce))
    {
    }

    void restore()
    {
        const QString value = m_valueInForce();
        if (m_field->text() != value)
            m_field->setText(value);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                restore();
                return true;
            }
        } else if (event->type() == QEvent::ShortcutOverride) {
            // The window's undo and redo of the design reach past a field with nothing of its own
            // to undo or redo, so they work right after a choice from a list.
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool undo = key->matches(QKeySequence::Undo);
            const bool redo = key->matches(QKeySequence::Redo)
                              || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)
                              || key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
            if ((undo && !m_field->isUndoAvailable()) || (redo && !m_field->isRedoAvailable())) {
                event->ignore();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A list's own pop-up and the window's menus take the focus only for a moment.
            if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
                restore();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* m_field;
    std::function<QString()> m_valueInForce;
};

} // namespace

void wheelOnlyWithFocus(QWidget* control)
{
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelGuard(control));
}

void showValueInForceAfterEditing(QLineEdit* field, std::function<QString()> valueInForce)
{
    field->installEventFilter(new EditingEnd(field, std::move(valueInForce)));
}

namespace {
const char* const kStartText = "orvantaStartText";
}

QString choiceText(const QComboBox* box)
{
    const int index = box->currentIndex();
    return index >= 0 ? box->itemText(index) : box->property(kStartText).toString();
}

void showChoiceAfterEditing(QComboBox* box, QString startText)
{
    box->setProperty(kStartText, startText);
    auto* end = new EditingEnd(box->lineEdit(), [box] { return choiceText(box); });
    // The box holds the focus for its text field and hands keys on to it, so both are watched.
    box->lineEdit()->installEventFilter(end);
    box->installEventFilter(end);
}

namespace {

// A line edit keeps this many pixels on each side of its text.
constexpr int kLineEditTextMargin = 2;

// The rect the style gives a line edit's text, before its text margins.
QRect textRect(const QLineEdit* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
}

int textRoom(const QLineEdit* field)
{
    return textRect(field).marginsRemoved(field->textMargins()).width() - 2 * kLineEditTextMargin;
}

class ValuesInView : public QObject {
public:
    ValuesInView(QLineEdit* field, QStringList values)
        : QObject(field)
        , m_field(field)
        , m_values(std::move(values))
    {
    }

    void fit()
    {
        if (m_fitting)
            return;
        m_fitting = true;
        int need = 0;
        for (const QString& value : m_values)
        {
            const QFontMetrics metrics = m_field->fontMetrics();
            const int width = std::max(metrics.horizontalAdvance(value), metrics.size(Qt::TextSingleLine, value).width());
            need = std::max(need, width + 1); // and the cursor after it
        }
        auto* box = qobject_cast<QComboBox*>(m_field->parentWidget());
        if (box && box->lineEdit() == m_field)
            widenInBox(box, need);
        m_field->setTextMargins(0, 0, 0, 0);
        const int missing = need - textRoom(m_field);
        if (missing > 0) {
            // The text never reaches past the field's own edges, nor over a frame's line; the
            // margins it keeps may.
            const int frame = (m_field->hasFrame() ? 1 : 0) - kLineEditTextMargin;
            const QRect inner = m_field->rect().adjusted(frame, frame, -frame, -frame);
            const QRect r = textRect(m_field);
            const int roomLeft = std::max(0, r.left() - inner.left());
            const int roomRight = std::max(0, inner.right() - r.right());
            int left = std::min((missing + 1) / 2, roomLeft);
            const int right = std::min(missing - left, roomRight);
            left = std::min(missing - right, roomLeft);
            m_field->setTextMargins(-left, 0, -right, 0);
        }
        m_fitting = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Polish:
            fit();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A list's text field may reach from the list's frame to its arrow.
    void widenInBox(QComboBox* box, int need)
    {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = true;
        option.frame = true;
        option.subControls = QStyle::SC_All;
        const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
        const QRect field = m_field->geometry();
        m_field->setTextMargins(0, 0, 0, 0);
        if (textRoom(m_field) >= need)
            return;
        const int frame = 2;
        const int right = std::max(field.right(), (arrow.isValid() ? arrow.left() : box->width() - frame) - 1);
        m_field->setGeometry(QRect(QPoint(std::min(field.left(), frame), field.top()), QPoint(right, field.bottom())));
    }

    QLineEdit* m_field;
    QStringList m_values;
    bool m_fitting = false;
};

} // namespace

void keepValuesInView(QLineEdit* field, QStringList values)
{
    auto* fit = new ValuesInView(field, std::move(values));
    field->installEventFilter(fit);
    fit->fit();
}

} // namespace orvanta::window
