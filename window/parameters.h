#pragma once

#include <QLocale>
#include <QString>

namespace orvanta::window {

// A division factor as its label shows it: the locale's decimal separator, no trailing zeros.
QString factorText(double factor, const QLocale& locale = QLocale());

// The About text: name, author and contact address, one per line.
QString aboutText();

} // namespace orvanta::window
