/*
 * Resolves an icon name to a file in stages, each tried only when the one before finds nothing.
 * find settles absolute paths at once, otherwise builds the list of themes to try and hands each
 * to lookUp, which ranks the theme's folders by size and probes the disk. The folder lists come
 * from theme, which parses an index file through readGroups and keeps the result, a missing theme
 * included, in themes_ until reload. m_ guards that map alone and is not held while files are
 * read.
 */
#include "Platform/Workspace/IconTheme.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace tavrix::workspace {

namespace {

// Order is preference: where both files lie in one folder, the PNG is answered.
constexpr const char* extensions[] = {".png", ".svg"};

// Strips a carriage return at the end as well, so files with CRLF line ends parse like the others.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    // The bound includes s.size() so that the last item is handled like the rest; "a, b," gives
    // "a" and "b", the empty piece after the last comma being dropped.
    while (start <= s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos) end = s.size();
        if (auto item = trimmed(s.substr(start, end - start)); !item.empty()) out.push_back(item);
        start = end + 1;
    }
    return out;
}

// The whole text must be a decimal int: "48" gives 48, while "48px", an empty string or an
// overflowing value gives the fallback.
int number(const std::string& s, int fallback) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() ? v : fallback;
}

// Groups of an ini-style file: group name to its keys.
std::map<std::string, std::map<std::string, std::string>> readGroups(const fs::path& path) {
    std::map<std::string, std::map<std::string, std::string>> groups;
    // A file that cannot be opened yields no lines and so an empty map, which callers treat like a
    // file without the keys they want.
    std::ifstream in(path);
    std::string line, group;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // emplace keeps the first value of a key repeated in a group. Only the first '=' splits
        // the line, so a value may contain more of them.
        groups[group].emplace(trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
    }
    return groups;
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool isRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

// Whether the folder serves the size without compromise. With size 48 and threshold 2, a threshold
// folder takes 46 to 50 and a fixed one only 48.
bool IconTheme::Folder::matches(int wanted) const {
    switch (type) {
    case Type::fixed: return size == wanted;
    case Type::scalable: return minSize <= wanted && wanted <= maxSize;
    case Type::threshold: return size - threshold <= wanted && wanted <= size + threshold;
    }
    return false;
}

// How many pixels the wanted size lies outside the range that matches accepts, 0 inside it. For
// size 48 and threshold 2, wanting 52 gives 2 and wanting 40 gives 6.
int IconTheme::Folder::distance(int wanted) const {
    switch (type) {
    case Type::fixed: return std::abs(size - wanted);
    case Type::scalable:
        if (wanted < minSize) return minSize - wanted;
        if (wanted > maxSize) return wanted - maxSize;
        return 0;
    case Type::threshold:
        if (wanted < size - threshold) return size - threshold - wanted;
        if (wanted > size + threshold) return wanted - size - threshold;
        return 0;
    }
    return INT_MAX;
}

// No method writes options_ after this, which is why lookups read it without taking m_.
IconTheme::IconTheme(Options options) : options_(std::move(options)) {}

void IconTheme::reload() {
    std::lock_guard lock(m_);
    // A lookup under way holds its own shared_ptr to a theme, so clearing the map does not pull it
    // away.
    themes_.clear();
}

std::shared_ptr<const IconTheme::Theme> IconTheme::theme(const std::string& name) const {
    {
        std::lock_guard lock(m_);
        // A stored null is returned too, so a theme known to be missing costs no further disk
        // checks.
        if (auto it = themes_.find(name); it != themes_.end()) return it->second;
    }
    std::shared_ptr<const Theme> found;
    // The first base folder with an index.theme defines the theme; indexes of the same theme in
    // later folders are not merged in.
    for (const auto& base : options_.baseFolders) {
        const fs::path index = fs::path(base) / name / "index.theme";
        if (!isRegularFile(index)) continue;
        auto groups = readGroups(index);
        Theme t;
        // operator[] adds an empty group when the header is absent, which gives a theme without
        // folders or parents rather than an error.
        const auto& head = groups["Icon Theme"];
        auto get = [](const std::map<std::string, std::string>& g, const char* key) {
            auto it = g.find(key);
            return it == g.end() ? std::string() : it->second;
        };
        t.inherits = splitList(get(head, "Inherits"));
        auto names = splitList(get(head, "Directories"));
        for (auto& scaled : splitList(get(head, "ScaledDirectories"))) names.push_back(scaled);
        for (const auto& folderName : names) {
            auto g = groups.find(folderName);
            // A folder that is listed but has no group of its own has no known size and is left
            // out.
            if (g == groups.end()) continue;
            Folder f;
            f.name = folderName;
            f.size = number(get(g->second, "Size"), 0);
            if (f.size <= 0) continue;
            f.scale = number(get(g->second, "Scale"), 1);
            // Without MinSize and MaxSize the range shrinks to the size itself, so a scalable
            // folder of size 64 then matches 64 only.
            f.minSize = number(get(g->second, "MinSize"), f.size);
            f.maxSize = number(get(g->second, "MaxSize"), f.size);
            f.threshold = number(get(g->second, "Threshold"), 2);
            const std::string type = get(g->second, "Type");
            // A missing or unknown Type counts as threshold.
            f.type = type == "Fixed" ? Folder::Type::fixed : type == "Scalable" ? Folder::Type::scalable : Folder::Type::threshold;
            // Icons drawn for high-density screens are a fallback: the UI scales to its own size.
            if (f.scale != 1) continue;
            t.folders.push_back(std::move(f));
        }
        found = std::make_shared<const Theme>(std::move(t));
        break;
    }
    std::lock_guard lock(m_);
    // Two threads that miss together both read the index, and the later one replaces an equal
    // result.
    themes_[name] = found;
    return found;
}

std::optional<std::string> IconTheme::lookUp(const std::string& themeName, const std::string& icon, int size) const {
    const auto t = theme(themeName);
    if (!t) return std::nullopt;
    // All base folders are searched, not just the one that held the index, so an icon added to the
    // theme in another data folder is found as well.
    auto fileIn = [&](const Folder& folder) -> std::optional<std::string> {
        for (const auto& base : options_.baseFolders)
            for (const char* ext : extensions) {
                const fs::path file = fs::path(base) / themeName / folder.name / (icon + ext);
                if (isRegularFile(file)) return file.string();
            }
        return std::nullopt;
    };
    // First pass: the first folder in index order that both accepts the size and holds the icon
    // wins.
    for (const auto& folder : t->folders)
        if (folder.matches(size))
            if (auto file = fileIn(folder)) return file;
    std::optional<std::string> best;
    int bestDistance = INT_MAX;
    for (const auto& folder : t->folders) {
        const int d = folder.distance(size);
        // Skipping ties keeps the earlier folder and spares the disk checks for folders that
        // cannot improve the result.
        if (d >= bestDistance) continue;
        if (auto file = fileIn(folder)) {
            best = file;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<std::string> IconTheme::find(std::string_view iconName, int size) const {
    if (iconName.empty()) return std::nullopt;
    const fs::path asPath(iconName);
    // An absolute path is answered as it is or not at all: the size is ignored and no theme is
    // searched in its place.
    if (asPath.is_absolute()) {
        const auto ext = asPath.extension();
        if ((ext == ".png" || ext == ".svg") && isRegularFile(asPath)) return asPath.string();
        return std::nullopt;
    }
    // The name is joined to folder paths below, so it must be a single component.
    if (iconName.find('/') != std::string_view::npos) return std::nullopt;
    std::string icon(iconName);
    // Many entries name their icon with its file's extension although a name has none.
    for (const char* ext : {".png", ".svg", ".xpm"})
        if (icon.size() > 4 && icon.ends_with(ext)) icon.resize(icon.size() - 4);

    // The theme, then what it inherits, breadth first, hicolor last and once.
    std::vector<std::string> order;
    std::set<std::string> seen;
    std::vector<std::string> pending;
    if (!options_.themeName.empty()) pending.push_back(options_.themeName);
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.erase(pending.begin());
        // An inherited hicolor is passed over here because it is appended after the loop. seen
        // ends inheritance cycles, and the size check lets at most 17 themes in ahead of hicolor.
        if (name == "hicolor" || !seen.insert(name).second || order.size() > 16) continue;
        order.push_back(name);
        if (const auto t = theme(name)) pending.insert(pending.end(), t->inherits.begin(), t->inherits.end());
    }
    order.push_back("hicolor");
    // Each theme is exhausted, nearest size included, before the next is tried: a 32 pixel icon of
    // the user's theme beats an exact 48 of an inherited one.
    for (const auto& name : order)
        if (auto file = lookUp(name, icon, size)) return file;
    for (const auto& folder : options_.unthemedFolders)
        for (const char* ext : extensions)
            if (isRegularFile(fs::path(folder) / (icon + ext))) return (fs::path(folder) / (icon + ext)).string();
    return std::nullopt;
}

std::string configuredIconTheme(const std::string& configHome) {
    // The GTK 4 file is asked first; GTK 3 is used when that one is missing or its name is empty
    // or contains a slash.
    for (const char* file : {"gtk-4.0/settings.ini", "gtk-3.0/settings.ini"}) {
        auto groups = readGroups(fs::path(configHome) / file);
        auto& settings = groups["Settings"];
        if (auto it = settings.find("gtk-icon-theme-name"); it != settings.end() && !it->second.empty()) {
            std::string name = it->second;
            // The value may be written in quotes, which are not part of the theme's folder name.
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
            if (name.find('/') == std::string::npos) return name;
        }
    }
    return {};
}

} // namespace tavrix::workspace
