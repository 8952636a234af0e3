/*
 * Keeps a single toolkit translator for the process and reloads it when the resolved language
 * differs from the last one applied.
 */
#include "Tavrix/Shell/Widgets/TrayTranslations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavrix {

void applyTrayTranslations(AppLanguage language) {
    static QTranslator translator;
    static std::optional<AppLanguage> current;
    const AppLanguage lang = resolved(language);
    if (current == lang) return;
    // Noted before loading, so a language without a translation is not looked for again on the
    // next call.
    current = lang;
    QCoreApplication::removeTranslator(&translator);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator.load(QLocale(QString::fromUtf8(localeIdentifier(lang))), "qtbase", "_", folder))
        QCoreApplication::installTranslator(&translator);
}

} // namespace tavrix
