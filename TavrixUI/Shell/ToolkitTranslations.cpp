/*
 * Swaps one process-wide translator when the resolved language changes, and does nothing when it
 * stays the same.
 */
#include "TavrixUI/Shell/ToolkitTranslations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <optional>

namespace tavrix {

void applyToolkitTranslations(AppLanguage language) {
    static std::unique_ptr<QTranslator> installed;
    static std::optional<AppLanguage> loaded;
    const AppLanguage wanted = resolved(language);
    if (loaded == wanted) return;
    // Recorded before loading, so a language without a translation is not searched for again until
    // another one is asked for.
    loaded = wanted;
    if (installed) QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    auto next = std::make_unique<QTranslator>();
    const QLocale locale(QString::fromUtf8(localeIdentifier(wanted)));
    if (next->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(next.get()))
        installed = std::move(next);
}

} // namespace tavrix
