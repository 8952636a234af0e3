/*
 * Tells whether a device name contains a speaker or headphone word by lower-casing it and
 * searching the fixed keyword lists.
 */
#include "TavrixShared/Model/DeviceKindKeywords.hpp"

#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <string>

namespace tavrix::DeviceKindKeywords {

namespace {

// Matches substrings without word boundaries, so "loudspeaker" counts through "speaker". The words
// must already be lower-case; empty text matches none.
template <size_t N> bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != text.npos; });
}

} // namespace

bool containsLocalizedSpeakerKeyword(std::string_view text) {
    return containsAny(unicodeLowercased(text), localizedSpeakerKeywords);
}

bool containsLocalizedHeadphoneKeyword(std::string_view text) {
    return containsAny(unicodeLowercased(text), localizedHeadphoneKeywords);
}

} // namespace tavrix::DeviceKindKeywords
