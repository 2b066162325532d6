#pragma once

#include <QLocale>

namespace orvanta::window {

// Installs the translations for a language: Qt's own texts from the system's Qt translations,
// the program's from its resources. English, and a language with no translation, keep the
// program's own texts. Installing again replaces what was installed before.
void installTranslations(const QLocale& locale = QLocale());

} // namespace orvanta::window
