#pragma once
// An application bundle: a folder X.app holding Contents/Info.plist, Contents/MacOS/<program>,
// Contents/Resources and, for the core, Contents/Helpers/TavrixUI.app. A folder without
// Contents is read flat: its information and resources sit in the folder itself.
// Nothing is cached: every call reads the file system anew. Any thread.

#include "Platform/Bundle/PropertyList.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class Bundle {
public:
    explicit Bundle(std::filesystem::path bundlePath);

    /// The bundle of the running program: the X.app around an executable at
    /// X.app/Contents/MacOS/<program>, else the folder that holds the executable. Tests set
    /// it with `setMainBundlePath`.
    static Bundle main();
    /// Replaces the main bundle for the whole process; none returns to the executable's.
    static void setMainBundlePath(std::optional<std::filesystem::path> path);

    const std::filesystem::path& bundlePath() const { return path_; }
    /// Contents/Resources, or the folder itself for a flat bundle.
    std::filesystem::path resourcePath() const;

    /// The information dictionary; empty when the file is missing or unreadable.
    PropertyList infoDictionary() const;
    /// "CFBundleIdentifier" when it is a text.
    std::optional<std::string> bundleIdentifier() const;

    /// resourcePath/name.ext (just name when `ext` is empty) when something exists there.
    std::optional<std::filesystem::path> urlForResource(std::string_view name, std::string_view ext) const;

    /// The language folders of the resources ("en" for en.lproj), sorted.
    std::vector<std::string> localizations() const;
    /// The localizations the user's preferred languages select, best first; the development
    /// region ("CFBundleDevelopmentRegion", else "en") when they select none.
    std::vector<std::string> preferredLocalizations() const;
    /// The "InfoPlist" table of the first preferred localization; empty when it has none.
    std::map<std::string, std::string, std::less<>> localizedInfoDictionary() const;

private:
    std::filesystem::path path_;
};

} // namespace tavrix
