#include "Tavrix/Shell/Widgets/ScriptFonts.hpp"

#include "TavrixShared/Services/ScriptFontFallback.hpp"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace tavrix {

void applyTrayScriptFonts(AppLanguage language) {
    QStringList wanted;
    // Qt keeps substitutes in lower case.
    for (std::string_view family : scriptFallbackFamilies(language))
        wanted << QString::fromUtf8(family).toLower();
    // The menus are drawn in the desktop's font. Where it is an alias ("Sans Serif"), a substitute
    // would take the place of the family the alias stands for: the menus name that family instead.
    QFont menuFont = QApplication::font();
    const QString menuFamily = QFontInfo(menuFont).family();
    if (menuFont.family() != menuFamily) {
        menuFont.setFamily(menuFamily);
        QApplication::setFont(menuFont);
    }
    QStringList families{menuFamily};
    for (std::string_view ui : uiFontFamilies)
        if (!families.contains(QString::fromUtf8(ui))) families << QString::fromUtf8(ui);
    bool changed = false;
    for (const QString& family : families) {
        if (QFont::substitutes(family) == wanted) continue;
        QFont::removeSubstitutions(family);
        QFont::insertSubstitutions(family, wanted);
        changed = true;
    }
    if (!changed) return;
    // Qt keeps the fallbacks it chose for a family until its font database changes.
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(fontDatabaseRefreshFile));
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
}

} // namespace tavrix
