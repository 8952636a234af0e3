#include "TavrixUI/Store/PresetFileParser.hpp"

#include "TavrixShared/Services/L10n.hpp"

namespace tavrix {

std::string AutoEQImportError::localizedMessage(AppLanguage lang) const {
    switch (kind) {
    case Kind::tooLarge: return L10n::tr(L10nKey::importErrorTooLarge, lang);
    case Kind::tooManyLines: return L10n::tr(L10nKey::importErrorLineLimit, lang);
    case Kind::lineTooLong: return L10n::tr(L10nKey::importErrorLineTooLong, lang);
    case Kind::tooManyBands: return L10n::tr(L10nKey::importErrorTooManyBands, lang);
    case Kind::empty: return L10n::tr(L10nKey::importErrorEmpty, lang);
    case Kind::noValidFilters: return L10n::tr(L10nKey::importErrorNoFilters, lang);
    case Kind::malformedJSON: return L10n::tr(L10nKey::importErrorMalformedJSON, lang);
    }
    return L10n::tr(L10nKey::importErrorMalformedJSON, lang);
}

} // namespace tavrix
