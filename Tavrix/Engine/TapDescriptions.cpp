/*
 * Builds tap descriptions in two steps: a factory call picks the capture form, then a shared
 * routine applies the common settings. The builders for a single application go through
 * configureForKey, which ties process restore and the bundle identifier to one eligibility answer;
 * the rest tap gets neither. The two key classifiers compare a lowercased copy of the key with
 * fixed tables, but under different matching rules. They are independent: a key can be refused as
 * a bundle identifier and still not count as a multi-process family.
 */
#include "Tavrix/Engine/TapDescriptions.hpp"

#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <array>

namespace tavrix {

namespace ca = coreaudio;

namespace {

// Entries are plain prefixes with no boundary check, so com.foo would also cover com.foobar. They
// must be lowercase, because the key is lowercased before the comparison. The array length must
// equal the number of entries: a spare slot would be an empty view, which every key starts with,
// and no key would remain eligible.
constexpr std::array<std::string_view, 14> bundleTapDenyList = {
    "com.google.chrome",   "com.brave.browser",  "com.microsoft.edgemac",
    "com.vivaldi.vivaldi", "company.thebrowser", "com.operasoftware.opera",
    "org.mozilla.firefox", "com.apple.safari",   "com.apple.webkit",
    "com.tinyspeck.slack", "com.hnc.discord",    "com.microsoft.vscode",
    "com.microsoft.teams", "us.zoom.",
};

// A match must stop at the end of the key or before a dot or hyphen: com.foo would cover
// com.foo.helper and com.foo-beta, but not com.foobar. Entries therefore are lowercase and carry
// no trailing dot.
constexpr std::array<std::string_view, 28> multiProcessFamilies = {
    "com.google.chrome",
    "org.chromium",
    "com.brave.browser",
    "com.microsoft.edgemac",
    "com.vivaldi.vivaldi",
    "company.thebrowser",
    "com.operasoftware.opera",
    "com.google.antigravity",
    "com.microsoft.vscode",
    "com.cursor",
    "com.todesktop",
    "com.exafunction",
    "com.anthropic.claudefordesktop",
    "com.openai.chat",
    "com.figma",
    "dev.zed",
    "com.electron",
    "com.github.electron",
    "com.hnc.discord",
    "com.tinyspeck.slackmacgap",
    "ru.keepcoder.telegram",
    "org.telegram.desktop",
    "us.zoom",
    "com.microsoft.teams",
    "com.cisco.webex",
    "net.whatsapp",
    "com.whatsapp",
    "com.linear",
};

void configureForKey(ca::TapDescription& d, std::string name, std::string_view appKey,
                     const std::optional<std::string>& uuid) {
    // One answer drives both settings, so process restore is on exactly when an identifier is
    // given. The identifier is the key in its original case; the lowercasing stays inside the
    // check.
    const bool eligible = isBundleTapEligible(appKey);
    configureTapDescription(d, name, uuid, eligible,
                            eligible ? std::optional(std::vector<std::string>{std::string(appKey)})
                                     : std::nullopt);
}

} // namespace

void configureTapDescription(ca::TapDescription& d, std::string_view name,
                             const std::optional<std::string>& uuid, bool processRestoreEnabled,
                             const std::optional<std::vector<std::string>>& bundleIDs) {
    if (uuid) d.uuid = *uuid;
    d.name = std::string(name);
    d.isPrivate = true;
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    // Nothing is cleared when the list is absent or empty, so identifiers already in the
    // description stay.
    if (bundleIDs && !bundleIDs->empty()) d.bundleIDs = *bundleIDs;
    d.processRestoreEnabled = processRestoreEnabled;
}

ca::TapDescription makeAppTapDescription(const MainTapDescriptionInputs& main, std::string_view appKey,
                                         const std::vector<std::uint32_t>& processObjectIDs,
                                         const std::optional<std::string>& uuid) {
    const auto fallback = main.mainTapUsesMixdownFallback.find(appKey);
    // A key without an entry and a key recorded as false both give the device-bound form.
    const bool mixdown = fallback != main.mainTapUsesMixdownFallback.end() && fallback->second;
    ca::TapDescription d =
        mixdown ? ca::TapDescription::stereoMixdown(processObjectIDs)
                : ca::TapDescription::processesOnDevice(processObjectIDs, main.currentOutputUID, 0);
    configureForKey(d, AppIdentity::mixTapName(appKey), appKey, uuid);
    return d;
}

ca::TapDescription makeRestTapDescription(const MainTapDescriptionInputs& main,
                                          const std::vector<std::uint32_t>& excludedObjectIDs,
                                          const std::optional<std::string>& uuid) {
    ca::TapDescription d =
        main.mainUsedGlobalFallback
            ? ca::TapDescription::stereoGlobalExcluding(excludedObjectIDs)
            : ca::TapDescription::excludingOnDevice(excludedObjectIDs, main.currentOutputUID, 0);
    // The rest tap stands for no single application, so there is no key to offer as a bundle
    // identifier.
    configureTapDescription(d, AppIdentity::restTapName, uuid, false, std::nullopt);
    if (main.mainUsedGlobalFallback) d.mixdown = true;
    return d;
}

ca::TapDescription makeRouteTapDescription(std::string_view appKey,
                                           const std::vector<std::uint32_t>& processObjectIDs,
                                           const std::optional<std::string>& uuid) {
    // No output device enters here, so a change of the main output leaves a route's description
    // the same.
    ca::TapDescription d = ca::TapDescription::stereoMixdown(processObjectIDs);
    configureForKey(d, AppIdentity::routeTapName(appKey), appKey, uuid);
    return d;
}

bool isBundleTapEligible(std::string_view appKey) {
    const std::string key = unicodeLowercased(appKey);
    // A "cli." key contains a dot and would pass the dot test, hence its own check.
    if (key.empty() || key == AudioAppInfo::systemGroupKey || key.starts_with("cli.") ||
        key.find('.') == std::string::npos)
        return false;
    return std::none_of(bundleTapDenyList.begin(), bundleTapDenyList.end(),
                        [&](std::string_view entry) { return key.starts_with(entry); });
}

bool isMultiProcessAppFamily(std::string_view appKey) {
    const std::string key = unicodeLowercased(trimmingWhitespaceAndNewlines(appKey));
    if (key.empty()) return false;
    return std::any_of(multiProcessFamilies.begin(), multiProcessFamilies.end(), [&](std::string_view entry) {
        if (!key.starts_with(entry)) return false;
        // The index is in range: the prefix matched and the lengths differ, so the key is longer
        // than the entry.
        return key.size() == entry.size() || key[entry.size()] == '.' || key[entry.size()] == '-';
    });
}

} // namespace tavrix
