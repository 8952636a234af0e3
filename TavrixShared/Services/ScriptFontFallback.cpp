#include "TavrixShared/Services/ScriptFontFallback.hpp"

namespace tavrix {

std::vector<std::string_view> scriptFallbackFamilies(AppLanguage language) {
    switch (resolved(language)) {
    case AppLanguage::zhHans:
        return {"Noto Sans CJK SC"};
    case AppLanguage::ja:
        return {"Noto Sans CJK JP"};
    case AppLanguage::ko:
        return {"Noto Sans CJK KR"};
    default:
        return {};
    }
}

} // namespace tavrix
