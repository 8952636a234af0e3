/*
 * Locates a bundle's files on disk and reads its identity, resources and languages from them. Path
 * lookups test whether path_ holds a Contents folder and so pick the nested or the flat layout.
 * Language choice runs from localizations() through the matcher to preferredLocalizations(), whose
 * first entry localizedInfoDictionary() uses to pick a folder. The main bundle's path is state for
 * the whole process and sits behind a mutex.
 */
#include "Platform/Bundle/Bundle.hpp"

#include "Platform/Bundle/LocalizationMatcher.hpp"
#include "Platform/Bundle/PreferredLanguages.hpp"
#include "Platform/Bundle/StringTable.hpp"

#include <algorithm>
#include <mutex>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

struct MainBundleState {
    std::mutex lock;
    std::optional<fs::path> override;
};

MainBundleState& mainState() {
    static MainBundleState s;
    return s;
}

// For /opt/X.app/Contents/MacOS/x all three folder names match and the result is /opt/X.app; for
// /usr/bin/x it is /usr/bin. If the link cannot be read, the current directory stands in.
fs::path executableBundlePath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    const fs::path folder = exe.parent_path();
    const fs::path contents = folder.parent_path();
    const fs::path app = contents.parent_path();
    if (folder.filename() == "MacOS" && contents.filename() == "Contents" && app.extension() == ".app")
        return app;
    return folder;
}

bool itemExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

Bundle::Bundle(fs::path bundlePath) : path_(std::move(bundlePath)) {}

Bundle Bundle::main() {
    {
        std::lock_guard guard(mainState().lock);
        // Copied while the lock is held, since another thread may be replacing the override.
        if (mainState().override) return Bundle(*mainState().override);
    }
    // Worked out once, by the first call that finds no override, and reused after that.
    static const fs::path fromExecutable = executableBundlePath();
    return Bundle(fromExecutable);
}

void Bundle::setMainBundlePath(std::optional<fs::path> path) {
    std::lock_guard guard(mainState().lock);
    mainState().override = std::move(path);
}

fs::path Bundle::resourcePath() const {
    return isDirectory(path_ / "Contents") ? path_ / "Contents" / "Resources" : path_;
}

PropertyList Bundle::infoDictionary() const {
    const fs::path file =
        isDirectory(path_ / "Contents") ? path_ / "Contents" / "Info.plist" : path_ / "Info.plist";
    auto list = readPropertyList(file);
    return list ? std::move(list).value() : PropertyList{};
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    const auto info = infoDictionary();
    // The text is copied out because the pointer leads into the local dictionary.
    if (const auto* id = info.string("CFBundleIdentifier")) return *id;
    return std::nullopt;
}

std::optional<fs::path> Bundle::urlForResource(std::string_view name, std::string_view ext) const {
    std::string file(name);
    if (!ext.empty()) file += "." + std::string(ext);
    const fs::path candidate = resourcePath() / file;
    // An empty name and extension would give the resource folder itself, which can exist, so that
    // case is refused.
    if (file.empty() || !itemExists(candidate)) return std::nullopt;
    return candidate;
}

std::vector<std::string> Bundle::localizations() const {
    std::vector<std::string> codes;
    std::error_code ec;
    for (fs::directory_iterator it(resourcePath(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".lproj" && isDirectory(p)) codes.push_back(p.stem().string());
    }
    // Directory order is unspecified. Sorting also settles which folder the matcher finds first
    // when two names differ only in case or "_".
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    const auto available = localizations();
    // Qualified because the member of the same name hides the free function here.
    auto chosen = tavrix::preferredLocalizations(available, systemPreferredLanguages());
    if (chosen.empty()) {
        const auto info = infoDictionary();
        const auto* region = info.string("CFBundleDevelopmentRegion");
        // The region is not checked against the folders, but it keeps the list from being empty,
        // which the front() call in localizedInfoDictionary() depends on.
        chosen.push_back(region && !region->empty() ? *region : "en");
    }
    return chosen;
}

std::map<std::string, std::string, std::less<>> Bundle::localizedInfoDictionary() const {
    const auto chosen = preferredLocalizations();
    auto table = StringTable::load(resourcePath() / (chosen.front() + ".lproj") / "InfoPlist.strings");
    if (!table) return {};
    return table->entries();
}

} // namespace tavrix
