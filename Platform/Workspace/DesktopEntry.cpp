/*
 * Turns a .desktop file into a DesktopEntry and picks the name to show for a user's languages.
 * readDesktopEntry checks the size, loads the bytes and hands them to parseDesktopEntry, which
 * goes line by line, stops at the first malformed one and keeps the keys of the first group alone.
 * Values are unescaped as they are stored, and Exec is split into words only afterwards, so its
 * two layers of escaping are undone in the right order. No state is kept between calls.
 */
#include "Platform/Workspace/DesktopEntry.hpp"

#include "Platform/Text/OneLineName.hpp"
#include "Platform/Text/ValidUTF8.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tavrix::workspace {

namespace {

// A carriage return is taken off the end only, so lines ending in CR LF parse like those ending in
// LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool isKeyCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// An unknown escape keeps its backslash, so \" and \$ reach execWords intact, and a lone backslash
// at the end stays too.
std::string unescapeString(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += value[i]; break;
        }
    }
    return out;
}

// Exec's own quoting, applied after the string escapes: words split at spaces, a word in
// double quotes may hold spaces and takes \" \` \$ \\ as the characters.
std::vector<std::string> execWords(std::string_view exec) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < exec.size()) {
        while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
        if (i == exec.size()) break;
        std::string word;
        if (exec[i] == '"') {
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
                word += exec[i];
            }
            // Steps over the closing quote. Without one, i ends at size + 1, which the < tests of
            // the loops accept.
            ++i;
        } else {
            for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i) word += exec[i];
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string execProgram(std::string_view exec) {
    const auto words = execWords(exec);
    // For "env A=1 /usr/bin/foo %U" this stops at 2 and gives /usr/bin/foo. Exec without words, or
    // env followed by nothing but options and assignments, gives an empty string.
    size_t first = 0;
    // "env VAR=value program": the program is the first word after the assignments.
    if (!words.empty() && fs::path(words[0]).filename() == "env") {
        first = 1;
        while (first < words.size() && (words[first].find('=') != std::string::npos || words[first].starts_with("-")))
            ++first;
    }
    return first < words.size() ? words[first] : std::string();
}

// "pt-BR" -> "pt_BR"; the scripts of Chinese are written as the countries that use them.
std::string asLocale(std::string language) {
    std::replace(language.begin(), language.end(), '-', '_');
    if (language == "zh_Hans") return "zh_CN";
    if (language == "zh_Hant") return "zh_TW";
    return language;
}

} // namespace

const char* toString(DesktopEntryProblem problem) {
    switch (problem) {
    case DesktopEntryProblem::tooLarge: return "too large";
    case DesktopEntryProblem::malformed: return "malformed";
    case DesktopEntryProblem::notAnApplication: return "not an application";
    case DesktopEntryProblem::noName: return "no Name";
    }
    return "unknown";
}

// "de-AT@euro" is looked up as de_AT@euro, de_AT, de@euro and de, "zh-Hant" as zh_TW and zh. All
// forms of one language are tried before the next language.
std::string DesktopEntry::localizedName(std::span<const std::string> languages) const {
    for (const std::string& language : languages) {
        const std::string locale = asLocale(language);
        const size_t at = locale.find('@');
        const std::string modifier = at == std::string::npos ? "" : locale.substr(at);
        const std::string base = locale.substr(0, at);
        const std::string lang = base.substr(0, base.find('_'));
        const bool hasCountry = base.size() != lang.size();
        std::vector<std::string> tries;
        if (hasCountry && !modifier.empty()) tries.push_back(base + modifier);
        if (hasCountry) tries.push_back(base);
        if (!modifier.empty()) tries.push_back(lang + modifier);
        tries.push_back(lang);
        // An empty language would give the key "", which is the unlocalized name, and so end the
        // search before the later languages had their turn.
        for (const auto& key : tries)
            if (!key.empty())
                if (auto it = names.find(key); it != names.end()) return it->second;
    }
    const auto unlocalized = names.find("");
    return unlocalized == names.end() ? std::string() : unlocalized->second;
}

Result<DesktopEntry, DesktopEntryProblem> parseDesktopEntry(std::string_view text) {
    if (text.size() > maximumDesktopEntrySize) return makeErr(DesktopEntryProblem::tooLarge);
    std::map<std::string, std::string, std::less<>> values; // of the [Desktop Entry] group
    bool seenGroup = false, inMain = false;
    size_t start = 0;
    // With <=, empty text still makes one pass, over an empty line, and then fails the group check
    // after the loop. Setting start to end + 1 takes it past size() after the last line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A lone "[" fails here, so the next line has at least two characters to work on and
            // size() - 2 cannot wrap around.
            if (line.back() != ']') return makeErr(DesktopEntryProblem::malformed);
            const std::string_view group = line.substr(1, line.size() - 2);
            if (!seenGroup && group != "Desktop Entry") return makeErr(DesktopEntryProblem::malformed);
            // True for the first group only. Later groups are still checked for form, but their
            // keys are not stored, so a Name there cannot replace the application's.
            inMain = !seenGroup;
            seenGroup = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (!seenGroup || equals == std::string_view::npos) return makeErr(DesktopEntryProblem::malformed);
        const std::string_view key = trim(line.substr(0, equals));
        const size_t bracket = key.find('[');
        const std::string_view name = key.substr(0, bracket);
        if (name.empty() || !std::all_of(name.begin(), name.end(), isKeyCharacter)) return makeErr(DesktopEntryProblem::malformed);
        // Counted from the bracket: "Name[]" leaves 2 characters and is refused, "Name[d]" leaves
        // 3 and passes.
        if (bracket != std::string_view::npos && (key.back() != ']' || key.size() - bracket < 3))
            return makeErr(DesktopEntryProblem::malformed);
        // emplace keeps the first of two equal keys. The value is trimmed before it is unescaped,
        // so a blank written as \s at either end survives.
        if (inMain) values.emplace(std::string(key), unescapeString(trim(line.substr(equals + 1))));
    }
    if (!seenGroup) return makeErr(DesktopEntryProblem::malformed);
    auto value = [&](std::string_view key) -> std::string {
        auto it = values.find(key);
        return it == values.end() ? std::string() : text::validUTF8(it->second);
    };
    // Looked at only after the last line, so a malformed line anywhere is reported before a wrong
    // type.
    if (value("Type") != "Application") return makeErr(DesktopEntryProblem::notAnApplication);

    DesktopEntry entry;
    // Before :: only namespaces and types are looked up, so text::oneLineName still finds the
    // namespace although the loop variable is called text. For "Name[de_AT]", 11 characters,
    // substr(5, 5) gives de_AT.
    for (const auto& [key, text] : values) {
        if (key == "Name")
            entry.names[""] = text::oneLineName(text);
        else if (key.starts_with("Name["))
            entry.names[key.substr(5, key.size() - 6)] = text::oneLineName(text);
    }
    if (!entry.names.count("") || entry.names.at("").empty()) return makeErr(DesktopEntryProblem::noName);
    entry.icon = value("Icon");
    entry.execProgram = execProgram(value("Exec"));
    entry.tryExec = value("TryExec");
    entry.startupWMClass = value("StartupWMClass");
    entry.flatpakID = value("X-Flatpak");
    entry.snapName = value("X-SnapInstanceName");
    entry.noDisplay = value("NoDisplay") == "true";
    entry.hidden = value("Hidden") == "true";
    return entry;
}

Result<DesktopEntry, DesktopEntryProblem> readDesktopEntry(const std::string& path, std::string id) {
    std::error_code ec;
    // Asked before opening, so a file already too large is not loaded. parseDesktopEntry checks
    // the size of what was read, as the file may have grown meanwhile.
    const auto size = fs::file_size(path, ec);
    if (ec) return makeErr(DesktopEntryProblem::malformed);
    if (size > maximumDesktopEntrySize) return makeErr(DesktopEntryProblem::tooLarge);
    std::ifstream in(path, std::ios::binary);
    if (!in) return makeErr(DesktopEntryProblem::malformed);
    std::ostringstream text;
    text << in.rdbuf();
    auto entry = parseDesktopEntry(text.str());
    if (!entry) return entry;
    entry->id = std::move(id);
    entry->path = path;
    return entry;
}

std::optional<std::string> desktopEntryID(std::string_view relativePath) {
    constexpr std::string_view suffix = ".desktop";
    if (relativePath.size() <= suffix.size() || !relativePath.ends_with(suffix)) return std::nullopt;
    std::string id(relativePath.substr(0, relativePath.size() - suffix.size()));
    if (id.starts_with("/") || id.ends_with("/")) return std::nullopt;
    // Two paths can give one id: "a/b.desktop" and "a-b.desktop" both become a-b, so whoever
    // gathers entries has to choose between them.
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

} // namespace tavrix::workspace
