/*
 * Lists the languages that can be chosen and ties each to the text that stands for it in JSON.
 */
#pragma once
// The language chosen in settings; `system` follows the system's preferred languages.

#include "TavrixShared/Support/Json.hpp"

namespace tavrix {

enum class AppLanguage { system, en, uk, ru, de, fr, es, ja, zhHans, ko, ptBR };

// The texts are spelled out because some differ from the enumerator: zhHans is "zh-Hans" and ptBR
// is "pt-BR". A new language needs an enumerator and a pair here, since nothing in this table
// checks that the two lists agree.
template <> struct json::EnumCases<AppLanguage> {
    static constexpr std::array cases = {
        std::pair{AppLanguage::system, std::string_view("system")}, std::pair{AppLanguage::en, std::string_view("en")},
        std::pair{AppLanguage::uk, std::string_view("uk")},         std::pair{AppLanguage::ru, std::string_view("ru")},
        std::pair{AppLanguage::de, std::string_view("de")},         std::pair{AppLanguage::fr, std::string_view("fr")},
        std::pair{AppLanguage::es, std::string_view("es")},         std::pair{AppLanguage::ja, std::string_view("ja")},
        std::pair{AppLanguage::zhHans, std::string_view("zh-Hans")}, std::pair{AppLanguage::ko, std::string_view("ko")},
        std::pair{AppLanguage::ptBR, std::string_view("pt-BR")},
    };
};

} // namespace tavrix
