#pragma once
// The words a device's name uses, in the languages Tavrix speaks, to say it is speakers or
// headphones: read by the device profiles, the reference profile search, the headphone detection
// and the redaction of device names. Pure functions over fixed lists: any thread.

#include <array>
#include <string_view>

namespace tavrix::DeviceKindKeywords {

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

/// The text, lower-cased, contains one of `localizedSpeakerKeywords`.
bool containsLocalizedSpeakerKeyword(std::string_view text);
/// The text, lower-cased, contains one of `localizedHeadphoneKeywords`.
bool containsLocalizedHeadphoneKeyword(std::string_view text);

} // namespace tavrix::DeviceKindKeywords
