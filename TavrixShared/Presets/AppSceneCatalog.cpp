/*
 * Holds a fixed table of suggested scenes and matches it against the applications on this machine.
 * Both lookups ask the caller's resolver where an application lives and read its name from the
 * bundle found there. The table also serves as a late fallback for names when an application is
 * neither running nor installed.
 */
#include "TavrixShared/Presets/AppSceneCatalog.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include <filesystem>

namespace tavrix {

std::string_view toRaw(RecommendedAppScene::Category c) {
    switch (c) {
    case RecommendedAppScene::Category::video: return "video";
    case RecommendedAppScene::Category::music: return "music";
    case RecommendedAppScene::Category::voice: return "voice";
    }
    // Reached only by a value outside the enumerators, which yields an empty text.
    return {};
}

std::optional<RecommendedAppScene::Category> recommendedAppSceneCategoryFromRaw(std::string_view raw) {
    // Searches through toRaw, so each text is spelled in one place. A new category must be added
    // to this list too, or its text will not be read back.
    for (auto c : {RecommendedAppScene::Category::video, RecommendedAppScene::Category::music,
                   RecommendedAppScene::Category::voice})
        if (toRaw(c) == raw) return c;
    return std::nullopt;
}

namespace {

// The bundle's own name: "CFBundleDisplayName", else "CFBundleName", when they are texts.
std::optional<std::string> bundleName(const std::string& location) {
    const PropertyList info = Bundle(location).infoDictionary();
    if (const std::string* s = info.string("CFBundleDisplayName")) return *s;
    if (const std::string* s = info.string("CFBundleName")) return *s;
    return std::nullopt;
}

} // namespace

namespace RecommendedAppSceneCatalog {

const std::vector<RecommendedAppScene>& templates() {
    using C = RecommendedAppScene::Category;
    // Built on the first call; C++ makes that initialization thread-safe, and the returned
    // reference stays valid until the program ends.
    static const std::vector<RecommendedAppScene> list = [] {
        auto scene = [](std::string_view key, std::string_view name, std::string_view preset, C category) {
            return RecommendedAppScene{std::string(key), std::string(name), std::string(preset), category, std::nullopt};
        };
        return std::vector<RecommendedAppScene>{
            scene("com.colliderli.iina", "IINA", BuiltInPresets::cinemaID, C::video),
            scene("org.videolan.vlc", "VLC", BuiltInPresets::cinemaID, C::video),
            scene("com.firecore.infuse", "Infuse", BuiltInPresets::cinemaID, C::video),
            scene("com.apple.TV", "TV", BuiltInPresets::cinemaID, C::video),
            scene("com.movist.MovistPro", "Movist Pro", BuiltInPresets::cinemaID, C::video),
            scene("com.eltima.elmedia6", "Elmedia Player", BuiltInPresets::cinemaID, C::video),
            scene("io.mpv", "mpv", BuiltInPresets::cinemaID, C::video),
            scene("com.spotify.client", "Spotify", BuiltInPresets::acousticID, C::music),
            scene("com.apple.Music", "Music", BuiltInPresets::acousticID, C::music),
            scene("com.tidal.desktop", "TIDAL", BuiltInPresets::acousticID, C::music),
            scene("com.qobuz.QobuzDesktop", "Qobuz", BuiltInPresets::acousticID, C::music),
            scene("com.swinsian.Swinsian", "Swinsian", BuiltInPresets::acousticID, C::music),
            scene("com.coppertino.Vox", "VOX", BuiltInPresets::studioWarmthID, C::music),
            scene("com.apple.podcasts", "Podcasts", BuiltInPresets::voiceID, C::voice),
        };
    }();
    return list;
}

std::vector<RecommendedAppScene> discoverInstalledSuggestions(const std::map<std::string, std::string>& existingRules,
                                                              const std::set<std::string>& availablePresetIDs,
                                                              const AppLocationResolver& appURLResolver) {
    std::vector<RecommendedAppScene> out;
    for (const auto& t : templates()) {
        // Only the keys of existingRules matter here. These cheap lookups come first so that the
        // resolver and the bundle are not consulted for templates that would be dropped anyway.
        if (existingRules.contains(t.appKey) || !availablePresetIDs.contains(t.suggestedPresetID)) continue;
        // Calling an empty std::function throws, so a missing resolver is treated as "not
        // installed" and the result is an empty list.
        const auto location = appURLResolver ? appURLResolver(t.appKey) : std::nullopt;
        if (!location) continue;
        // Works on a copy, because the shared template must keep its own name and stay without a
        // path.
        RecommendedAppScene s = t;
        s.displayName = bundleName(*location).value_or(t.displayName);
        s.bundlePath = *location;
        out.push_back(std::move(s));
    }
    return out;
}

// Sources are tried from the most current to the most generic, and the first hit wins. Only a
// running or installed application can supply a bundle path; the later sources give a name alone.
LocalAppInfo resolveLocalAppInfo(std::string_view appKey, std::span<const AudioAppInfo> runningApps,
                                 const std::map<std::string, AppMixerRule>& mixerRules,
                                 const AppLocationResolver& appURLResolver) {
    for (const auto& app : runningApps)
        if (app.appKey == appKey) return {app.displayName, app.bundlePath};

    if (auto location = appURLResolver ? appURLResolver(appKey) : std::nullopt) {
        if (auto name = bundleName(*location)) return {*name, *location};
        std::filesystem::path p(*location);
        // A path ending in "/" has no filename, so its parent is taken first:
        // "/Applications/VLC.app/" becomes "/Applications/VLC.app", whose stem is "VLC".
        if (!p.has_filename()) p = p.parent_path();
        return {p.stem().string(), *location};
    }

    // A rule with an empty name is passed over, so that the catalogue or the key can still provide
    // something to show.
    if (auto it = mixerRules.find(std::string(appKey)); it != mixerRules.end() && !it->second.displayName.empty())
        return {it->second.displayName, std::nullopt};

    for (const auto& t : templates())
        if (t.appKey == appKey) return {t.displayName, std::nullopt};

    return {std::string(appKey), std::nullopt};
}

} // namespace RecommendedAppSceneCatalog

} // namespace tavrix
