/*
 * Builds an ordered list of language codes from environment variables, passing each candidate
 * through add() to be trimmed, filtered and checked for repeats.
 */
#include "Platform/Bundle/PreferredLanguages.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace tavrix {

namespace {

void add(std::vector<std::string>& out, std::string_view entry) {
    // The cut comes before the filter, so "C.UTF-8" becomes "C" and is dropped; "de_AT.UTF-8"
    // becomes "de_AT".
    entry = entry.substr(0, entry.find_first_of(".@"));
    if (entry.empty() || entry == "C" || entry == "POSIX") return;
    if (std::find(out.begin(), out.end(), entry) == out.end()) out.emplace_back(entry);
}

} // namespace

std::vector<std::string>
preferredLanguagesFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    std::vector<std::string> out;
    if (const char* list = lookup("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            add(out, rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = lookup(name); value && value[0] != '\0') {
            add(out, value);
            // The first variable that is set decides, even if add() drops its value: LC_ALL=C
            // hides LANG=de_DE.
            break;
        }
    }
    return out;
}

std::vector<std::string> systemPreferredLanguages() {
    return preferredLanguagesFromEnvironment([](const char* name) { return std::getenv(name); });
}

} // namespace tavrix
