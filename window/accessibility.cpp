/*
 * Describes the window's own widgets to screen readers through Qt's accessibility framework. Once
 * the factory is installed, Qt calls it with an object, and it picks an interface by the object's
 * class. The interfaces keep no copy of what they report: names, values and states are read from
 * the widget when asked for. What they do not answer themselves goes on to QAccessibleWidget.
 * Presses and new values go back through the widget's own methods, and only while it is enabled.
 */
#include "window/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>

#include "engine/limits.h"
#include "window/button_label.h"
#include "window/choice_list.h"
#include "window/factor_scroll_bar.h"
#include "window/parameter_controls.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"

namespace orvanta::window {

namespace {

// Qt's general widget interface knows nothing of the label's text or its click, so both are added
// here.
class ButtonLabelInterface : public QAccessibleWidget {
public:
    explicit ButtonLabelInterface(ButtonLabel* label)
        : QAccessibleWidget(label, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget comes first; the text on show is used only when there is none.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const ButtonLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    // Press is put before the actions of the base class, which stay available.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && widget()->isEnabled())
            static_cast<ButtonLabel*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// A read-out's name is its caption with the value it shows, so that the value is read with it.
class ReadoutInterface : public QAccessibleWidget {
public:
    explicit ReadoutInterface(ReadoutLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* label = static_cast<const ReadoutLabel*>(widget());
        // Name and value are both taken from the label, so an accessible name set on the widget is
        // not used here.
        switch (t) {
        case QAccessible::Name:
            // An empty read-out (no frame of the sequence on show) is read as its caption alone.
            if (label->text().isEmpty())
                return label->caption();
            // The pattern is translatable, so a language can set the colon its own way. Both
            // values go into one arg call, which keeps a percent sign with a digit in the caption
            // from being taken for a place to fill. Caption "Points" with text "633" gives
            // "Points: 633".
            return QCoreApplication::translate("orvanta::window::ReadoutLabel", "%1: %2")
                .arg(label->caption(), label->text());
        case QAccessible::Value: return label->text();
        default: return QAccessibleWidget::text(t);
        }
    }
};

// A list is named by what it is for; its choice is its value.
class ChoiceListInterface : public QAccessibleWidget {
public:
    explicit ChoiceListInterface(ChoiceList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return list()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        // Starts from the general state, such as focus and enabled, and adds what makes it a list
        // that opens. Expanded and collapsed are kept opposite, both following whether the popup
        // is visible.
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = list()->isEditable();
        s.expandable = true;
        s.expanded = list()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override
    {
        // Both actions open the popup, so a reader that knows only one of them can still use the
        // list.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if ((action == showMenuAction() || action == pressAction()) && list()->isEnabled())
            list()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    ChoiceList* list() const { return static_cast<ChoiceList*>(widget()); }
};

// A division factor's scroll bar reads the factor the window shows, -4 to 10, not the bar's own
// value in fiftieths; a value set from the screen reader is the user's, as a key's would be.
class FactorScrollBarInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit FactorScrollBarInterface(FactorScrollBar* bar)
        : QAccessibleWidget(bar, QAccessible::ScrollBar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is the second base class, so its part of the object lies at another
        // address. The cast adjusts the pointer; returning this as it stands would hand Qt the
        // wrong one.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return factorText(bar()->factor());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return bar()->factor(); }
    void setCurrentValue(const QVariant& value) override
    {
        if (bar()->isEnabled())
            bar()->setFactor(value.toDouble());
    }
    // Limits and step are scaled like the factor itself. Dividing by a double keeps the fraction:
    // in fiftieths, 500 reads as 10 and a step of 1 as 0.02, which whole-number division would
    // turn into 0.
    QVariant maximumValue() const override { return bar()->maximum() / double(engine::limits::kFactorScale); }
    QVariant minimumValue() const override { return bar()->minimum() / double(engine::limits::kFactorScale); }
    QVariant minimumStepSize() const override { return bar()->singleStep() / double(engine::limits::kFactorScale); }

private:
    FactorScrollBar* bar() const { return static_cast<FactorScrollBar*>(widget()); }
};

// The class name Qt passes is not needed, since qobject_cast also recognises derived classes. Qt
// takes over the interface returned and deletes it.
QAccessibleInterface* interfaceFor(const QString&, QObject* object)
{
    if (auto* bar = qobject_cast<FactorScrollBar*>(object))
        return new FactorScrollBarInterface(bar);
    if (auto* surface = qobject_cast<SurfaceWidget*>(object))
        return new QAccessibleWidget(surface, QAccessible::Canvas);
    if (auto* label = qobject_cast<ButtonLabel*>(object))
        return new ButtonLabelInterface(label);
    if (auto* readout = qobject_cast<ReadoutLabel*>(object))
        return new ReadoutInterface(readout);
    if (auto* list = qobject_cast<ChoiceList*>(object))
        return new ChoiceListInterface(list);
    // Null tells Qt that this factory does not know the object, so it goes on to its other
    // interfaces.
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    // A static local is initialised once, even when several threads call at the same time, so the
    // factory is installed by the first call only.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

} // namespace orvanta::window
