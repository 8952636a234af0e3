#pragma once
// A preset library as the core sends it, with two built-in presets under names the language
// tables replace and one preset of the user's, and the names the tables give them per language.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"

#include <string>
#include <vector>

namespace tavrix::test {

struct TranslatedPresetNames {
    AppLanguage language;
    std::string cinema, night;
};

inline std::vector<TranslatedPresetNames> translatedPresetNames() {
    return {
        {AppLanguage::en, "Cinema", "Late Night"},
        {AppLanguage::de, "Kino", "Spätabends"},
        {AppLanguage::fr, "Cinéma", "Tard le soir"},
        {AppLanguage::ja, "シネマ", "深夜"},
    };
}

/// "builtin_cinema" stored as "Movie", "builtin_night" as "Night", and the user's "Night".
inline std::vector<NamedPreset> builtInAndOwnPresets() {
    return {NamedPreset{"builtin_cinema", "Movie", true, {}}, NamedPreset{"builtin_night", "Night", true, {}},
            NamedPreset{"user_1", "Night", false, {}}};
}

} // namespace tavrix::test
