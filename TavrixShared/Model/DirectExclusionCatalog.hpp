#pragma once
// The music-production, DJ and call applications left out of processing automatically when
// the user enables that setting, and the decision whether one application is excluded.

#include "TavrixShared/Model/AppMixerRule.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace tavrix::DirectExclusionCatalog {

/// Production and DJ applications (lower-case bundle identifiers).
std::span<const std::string_view> dawBundleIDs();
/// Applications that put a version number straight after these identifiers.
std::span<const std::string_view> versionedBundlePrefixes();
/// Call and conferencing applications.
std::span<const std::string_view> voipBundleIDs();
/// `dawBundleIDs` followed by `voipBundleIDs`.
std::span<const std::string_view> allKnownBundleIDs();

/// The key, in lower case, is a catalogue entry, an entry followed by "." and more, or starts
/// with a versioned prefix. The empty key and the system-sounds key never are.
bool isKnownDAWOrVoIP(std::string_view appKey);
/// Whether the application plays without processing: an explicit choice in its rule wins,
/// else the catalogue when automatic exclusion is on. System sounds are never excluded.
bool isExcluded(const std::optional<AppMixerRule>& rule, std::string_view appKey, bool autoExcludeDAWVoIP);
bool isExcluded(const AppMixerRule* rule, std::string_view appKey, bool autoExcludeDAWVoIP);

} // namespace tavrix::DirectExclusionCatalog
