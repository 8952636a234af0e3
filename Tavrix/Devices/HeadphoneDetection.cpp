/*
 * Decides by a chain of checks, strongest evidence first, where the first match settles the
 * answer.
 */
#include "Tavrix/Devices/HeadphoneDetection.hpp"

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "TavrixShared/Model/DeviceKindKeywords.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <string>

namespace tavrix {

namespace {
// An empty word would match any text, so the word lists must not contain one.
template <std::size_t N>
bool containsAny(const std::string& text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != text.npos; });
}
} // namespace

bool isHeadphoneDevice(std::string_view name, std::string_view uid, bool isBluetooth,
                       std::optional<std::uint32_t> dataSource) {
    if (dataSource && *dataSource == coreaudio::dataSource::headphones) return true;
    if (uid == "BuiltInHeadphoneOutputDevice") return true;
    const std::string lower = unicodeLowercased(name);
    if (DeviceKindKeywords::containsLocalizedHeadphoneKeyword(lower)) return true;
    // Headphone words must be tried before speaker words: "Sonos Ace" matches "sonos ace" here,
    // while the plain "sonos" among the speaker words would otherwise rule it out.
    if (containsAny(lower, headphoneNameWords)) return true;
    if (containsAny(lower, speakerNameWords)) return false;
    if (DeviceKindKeywords::containsLocalizedSpeakerKeyword(lower)) return false;
    return isBluetooth;
}

} // namespace tavrix
