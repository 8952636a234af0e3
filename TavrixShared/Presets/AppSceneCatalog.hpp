#pragma once
// The suggested app scenes: fourteen well-known media and podcast players with a built-in
// preset each, which of them are installed and still without a rule, and the name and bundle
// of an application for the scene rules list. Application locations come from the caller
// (the workspace answers them by bundle identifier); bundles are read through Platform/Bundle.
// Any thread.

#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

struct RecommendedAppScene {
    enum class Category { video, music, voice };

    std::string appKey;
    std::string displayName;
    std::string suggestedPresetID;
    Category category = Category::video;
    std::optional<std::string> bundlePath;

    bool operator==(const RecommendedAppScene&) const = default;
};

std::string_view toRaw(RecommendedAppScene::Category c);
/// None for any text but "video", "music" and "voice".
std::optional<RecommendedAppScene::Category> recommendedAppSceneCategoryFromRaw(std::string_view raw);

/// The bundle path of the installed application with this bundle identifier, if any.
using AppLocationResolver = std::function<std::optional<std::string>(std::string_view bundleIdentifier)>;

struct LocalAppInfo {
    std::string displayName;
    std::optional<std::string> bundlePath;
    bool operator==(const LocalAppInfo&) const = default;
};

namespace RecommendedAppSceneCatalog {

/// In suggestion order, all without a bundle path. Built once.
const std::vector<RecommendedAppScene>& templates();

/// The templates without a rule yet, whose preset is available and whose application is
/// installed, named as their bundles name themselves and with their bundle paths.
std::vector<RecommendedAppScene> discoverInstalledSuggestions(const std::map<std::string, std::string>& existingRules,
                                                              const std::set<std::string>& availablePresetIDs,
                                                              const AppLocationResolver& appURLResolver);

/// The name (and bundle) to show for an app key: the running application's, the installed
/// bundle's, the mixer rule's, the catalogue's, else the key itself.
LocalAppInfo resolveLocalAppInfo(std::string_view appKey, std::span<const AudioAppInfo> runningApps,
                                 const std::map<std::string, AppMixerRule>& mixerRules,
                                 const AppLocationResolver& appURLResolver);

} // namespace RecommendedAppSceneCatalog

} // namespace tavrix
