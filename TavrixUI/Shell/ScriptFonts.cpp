#include "TavrixUI/Shell/ScriptFonts.hpp"

#include "TavrixShared/Services/ScriptFontFallback.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace tavrix {

void applyWindowScriptFonts(AppLanguage language) {
    QStringList wanted;
    // Qt keeps substitutes in lower case.
    for (std::string_view family : scriptFallbackFamilies(language))
        wanted << QString::fromUtf8(family).toLower();
    bool changed = false;
    for (std::string_view ui : uiFontFamilies) {
        const QString family = QString::fromUtf8(ui);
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
