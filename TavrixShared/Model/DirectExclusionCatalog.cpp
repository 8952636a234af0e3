#include "TavrixShared/Model/DirectExclusionCatalog.hpp"

#include "TavrixShared/Model/AudioAppInfo.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>

namespace tavrix::DirectExclusionCatalog {

namespace {
constexpr std::array<std::string_view, 22> kDAW = {
    "com.apple.logic10",
    "com.apple.logicpro",
    "com.ableton.live",
    "com.apple.garageband10",
    "com.cockos.reaper",
    "com.steinberg.cubase",
    "com.steinberg.nuendo",
    "com.presonus.studioone",
    "com.presonus.studioone2",
    "com.avid.protools",
    "com.bitwig.studio",
    "com.image-line.flstudio",
    "com.apple.mainstage3",
    "com.adobe.audition",
    "com.audacityteam.audacity",
    "com.apple.finalcut",
    "com.blackmagic-design.davinciresolve",
    "com.obsproject.obs-studio",
    "com.native-instruments.traktor",
    "com.serato.seratodj",
    "com.pioneerdj.rekordbox",
    "com.algoriddim.djay",
};
constexpr std::array<std::string_view, 7> kVersioned = {
    "com.steinberg.cubase",           "com.steinberg.nuendo", "com.presonus.studioone",
    "com.native-instruments.traktor", "com.serato.seratodj",  "com.pioneerdj.rekordbox",
    "com.algoriddim.djay",
};
constexpr std::array<std::string_view, 18> kVoIP = {
    "com.apple.facetime",
    "com.apple.avconferenced",
    "com.apple.telephonyutilities.callservicesd",
    "us.zoom.xos",
    "us.zoom.workplace",
    "com.microsoft.teams2",
    "com.microsoft.teams",
    "com.hnc.discord",
    "com.hnc.discordptb",
    "com.hnc.discordcanary",
    "com.cisco.webexmeetingsapp",
    "cisco-systems.spark",
    "com.skype.skype",
    "ru.keepcoder.telegram",
    "org.telegram.desktop",
    "com.tinyspeck.slackmacgap",
    "net.whatsapp.whatsapp",
    "org.whispersystems.signal-desktop",
};
constexpr auto kAll = [] {
    std::array<std::string_view, kDAW.size() + kVoIP.size()> out{};
    size_t i = 0;
    for (auto id : kDAW) out[i++] = id;
    for (auto id : kVoIP) out[i++] = id;
    return out;
}();

// Full Unicode lower-casing, so a key is folded the same way whatever script it mixes in.
std::string lowercased(std::string_view s) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}
} // namespace

std::span<const std::string_view> dawBundleIDs() { return kDAW; }
std::span<const std::string_view> versionedBundlePrefixes() { return kVersioned; }
std::span<const std::string_view> voipBundleIDs() { return kVoIP; }
std::span<const std::string_view> allKnownBundleIDs() { return kAll; }

bool isKnownDAWOrVoIP(std::string_view appKey) {
    const std::string k = lowercased(appKey);
    if (k.empty() || k == AudioAppInfo::systemGroupKey) return false;
    const std::string_view key = k;
    for (auto id : kAll)
        if (key == id || (key.starts_with(id) && key.size() > id.size() && key[id.size()] == '.')) return true;
    for (auto prefix : kVersioned)
        if (key.starts_with(prefix)) return true;
    return false;
}

bool isExcluded(const AppMixerRule* rule, std::string_view appKey, bool autoExcludeDAWVoIP) {
    if (appKey == AudioAppInfo::systemGroupKey) return false;
    if (rule && rule->isExcludedFromProcessing) return *rule->isExcludedFromProcessing;
    return autoExcludeDAWVoIP && isKnownDAWOrVoIP(appKey);
}

bool isExcluded(const std::optional<AppMixerRule>& rule, std::string_view appKey, bool autoExcludeDAWVoIP) {
    return isExcluded(rule ? &*rule : nullptr, appKey, autoExcludeDAWVoIP);
}

} // namespace tavrix::DirectExclusionCatalog
