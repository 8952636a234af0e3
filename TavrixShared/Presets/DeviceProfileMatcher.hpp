#pragma once
// Which preset an output device gets when automatic device profiles are on: the one remembered
// for the device, else a user preset named after it, else a built-in chosen from what its name
// and transport say it is. Also the comparable core of a device name and the two localized
// keyword tests. Pure functions over fixed lists: any thread. The only thing changed is the
// device-to-preset map the caller passes in.

#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace tavrix::DeviceProfileMatcher {

// Lower-case, in the order they are tried.
inline constexpr std::array<std::string_view, 23> localizedSpeakerKeywords = {
    "speakers",  "speaker",     "динамики", "динамик",       "колонка",   "колонки",      "динаміки",     "динамік",
    "lautsprecher", "haut-parleurs", "haut-parleur", "enceinte", "altavoces", "altavoz", "parlantes", "parlante",
    "スピーカー", "扬声器",     "音箱",     "스피커",        "alto-falantes", "alto-falante", "caixa de som",
};

inline constexpr std::array<std::string_view, 33> localizedHeadphoneKeywords = {
    "headphones", "headphone", "headset",   "earphone",   "earbud",     "in-ear",     "iem",
    "наушники",   "наушник",   "гарнитура", "навушники",  "навушник",   "гарнітура",  "kopfhörer",
    "kopfhoerer", "ohrstecker", "écouteurs", "ecouteurs", "casque",     "auriculares", "audífonos",
    "audifonos",  "ヘッドフォン", "ヘッドホン", "イヤホン", "耳机",       "头戴式耳机", "入耳式耳机",
    "헤드폰",     "이어폰",    "헤드셋",    "fones de ouvido", "fone de ouvido",
};

/// The comparable core of a device name: lower-cased, without hands-free phrases, owner
/// prefixes and suffixes and uninformative parentheses, punctuation turned into single blanks.
std::string normalizeDeviceName(std::string_view name);

/// The lower-cased text contains one of `localizedSpeakerKeywords`.
bool containsLocalizedSpeakerKeyword(std::string_view text);
/// The lower-cased text contains one of `localizedHeadphoneKeywords`.
bool containsLocalizedHeadphoneKeyword(std::string_view text);

/// The preset id for the device. A choice found by name or by the built-in rules is stored in
/// `map` under the device's uid; a stale entry is left alone unless a new choice replaces it.
std::string resolvePresetID(const AudioDeviceInfo& device, std::span<const NamedPreset> presets,
                            std::map<std::string, std::string>& map, bool autoProfiles, std::string_view fallbackID);

} // namespace tavrix::DeviceProfileMatcher
