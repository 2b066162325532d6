#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

namespace orvanta::window {

// A wheel turned over the control changes it only while it has the keyboard focus; the control
// takes the focus from a click or Tab, never from the wheel.
void wheelOnlyWithFocus(QWidget* control);

// When editing of the field ends (Return, Enter, or the focus leaving it, Tab included), the field
// shows the value in force again; typed text has no effect of its own.
void showValueInForceAfterEditing(QLineEdit* field, std::function<QString()> valueInForce);

// The same for the text field of an editable list: it shows the text of the chosen item again, or
// startText while none is chosen. Return and Enter never choose an item from typed text.
void showChoiceAfterEditing(QComboBox* box, QString startText);

// The text in force of such a list: its chosen item's, or its start text while none is chosen.
QString choiceText(const QComboBox* box);

// Keeps every one of values wholly in view in the field under any style: where the style's own
// padding leaves too little room, the text takes some of it, and a list's text field takes what
// is left of the list beside its arrow.
void keepValuesInView(QLineEdit* field, QStringList values);

} // namespace orvanta::window
