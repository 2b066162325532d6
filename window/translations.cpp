/*
 * Keeps at most one Qt translator and one program translator installed, in two statics that
 * outlive the call.
 */
#include "window/translations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvanta::window {

void installTranslations(const QLocale& locale)
{
    static std::unique_ptr<QTranslator> qt;
    static std::unique_ptr<QTranslator> own;
    // Both slots are emptied first, so a language without a translation does not keep the previous
    // one's texts.
    for (auto* installed : {&qt, &own})
        if (*installed) {
            QCoreApplication::removeTranslator(installed->get());
            installed->reset();
        }
    auto install = [&locale](std::unique_ptr<QTranslator>& slot, const char* name, const QString& folder) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(locale, QLatin1StringView(name), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator.get()))
            slot = std::move(translator);
    };
    install(qt, "qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Qt searches the translator installed last first.
    install(own, "orvanta", QStringLiteral(":/orvanta/translations"));
}

} // namespace orvanta::window
