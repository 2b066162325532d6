#include "window/input_guards.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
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

} // namespace orvanta::window
