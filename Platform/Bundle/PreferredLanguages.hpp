#pragma once
// The user's preferred languages, from the environment as the C library's message catalogues
// read it: LANGUAGE (a colon-separated list) first, then the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty.

#include <functional>
#include <string>
#include <vector>

namespace tavrix {

/// Language codes in order of preference, as written ("de_AT", "pt-BR"), with the codeset and
/// modifier parts (".UTF-8", "@euro") removed; "C", "POSIX" and empty entries are left out and
/// each code appears once. Read anew on every call.
std::vector<std::string> systemPreferredLanguages();

/// The same from any environment; `lookup` returns a variable's value or null.
std::vector<std::string>
preferredLanguagesFromEnvironment(const std::function<const char*(const char*)>& lookup);

} // namespace tavrix
