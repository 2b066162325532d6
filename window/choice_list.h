#pragma once

#include <QComboBox>

namespace orvanta::window {

// A list of choices whose text field shows the choice: screen readers name it by its accessible
// name, what the list is for, and read the choice as its value (accessibility.h).
class ChoiceList : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;
};

} // namespace orvanta::window
