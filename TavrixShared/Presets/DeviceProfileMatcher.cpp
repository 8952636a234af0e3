/*
 * Picks a preset for an output device and reduces device names to a form that can be compared. The
 * name is used in two shapes: fully normalized for the search among user presets, and merely
 * lower-cased for the keyword lists behind the built-in choice. Those lists overlap, so the order
 * in which they are tested decides the result. The regular expressions are compiled on first use
 * and shared afterwards, while the caller's map is what carries a choice from one call to the
 * next.
 */
#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"

#include "TavrixShared/Model/DeviceKindKeywords.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>
#include <optional>

namespace tavrix::DeviceProfileMatcher {

using namespace DeviceKindKeywords;

namespace {

// Compared with text that is already lower-cased, so entries here and in the lists below must be
// lower-case or they cannot match.
constexpr std::array<std::string_view, 9> handsFreePhrases = {
    " - find my", "hands-free", "freisprech", "mains libres", "manos libres", "mãos livres", "ハンズフリー", "免提", "핸즈프리",
};

// Words that show a supposed owner to be part of the product name. If one occurs in the part about
// to be removed, that part stays.
constexpr std::array<std::string_view, 37> protectedNameWords = {
    "macbook", "imac",   "mac mini", "mac studio", "mac pro",  "studio display", "pro display", "apple",
    "airpods", "earpods", "homepod", "beats",      "sony",     "bose",           "sennheiser",  "marshall",
    "jbl",     "focal",  "koss",     "akg",        "shokz",    "b&o",            "beoplay",     "beosound",
    "ouvido",  "som",    "écoute",   "ecoute",     "système",  "systeme",        "sistema",     "audio",
    "sonido",  "usb",    "hdmi",     "displayport", "bluetooth",
};

// Parentheses holding one of these carry model information and are kept: "(2nd generation)" stays,
// "(anna)" goes.
constexpr std::array<std::string_view, 39> parentheticalKeepWords = {
    "m1",   "m2",      "m3",    "m4",        "m5",       "intel", "apple silicon", "usb",  "gen",  "generation",
    "2nd",  "3rd",     "4th",   "2018",      "2019",     "2020",  "2021",          "2022", "2023", "2024",
    "2025", "2026",    "starter", "curve",   "bluetooth", "built-in", "wired",     "hdmi", "studio", "balanced",
    "bandpass", "notch", "anc", "aac",       "ldac",     "aptx",  "mk",            "ii",   "iii",
};

constexpr std::array<std::string_view, 5> speakerphoneKeywords = {
    "jabra speak", "poly sync", "powerconf", "speakerphone", "meet",
};

// Must be tested before the speaker lists: "marshall major" and "sonos ace" are headphones, yet
// they also contain the "marshall" and "sonos" of `homeSpeakerKeywords`.
constexpr std::array<std::string_view, 25> headphoneModelKeywords = {
    "sonos ace", "marshall major", "marshall monitor", "marshall motif", "marshall minor", "jbl tour", "jbl live",
    "jbl tune",  "jbl quantum",    "beoplay",          "airpods",        "earpods",        "wh-1000",  "wf-1000",
    "quietcomfort", "bose qc",     "bose nc",          "headphone",      "headset",        "earphone", "earbud",
    "in-ear",    "iem",            "наушник",          "навушник",
};

constexpr std::array<std::string_view, 16> portableSpeakerKeywords = {
    "beosound", "jbl flip", "jbl charge", "jbl pulse",  "jbl clip", "jbl go",   "soundlink", "wonderboom",
    "megaboom", "emberton", "willen",     "stockwell", "sonos roam", "tribit", "soundcore", "kilburn",
};

// The bare brands "sonos" and "marshall" are meant for what the headphone models have not claimed
// already.
constexpr std::array<std::string_view, 15> homeSpeakerKeywords = {
    "homepod", "sonos",       "stanmore", "acton",   "woburn",      "tufton",      "harman kardon", "aura studio",
    "onyx studio", "edifier", "audioengine", "jbl boombox", "jbl xtreme", "jbl partybox", "marshall",
};

// Holds broad brand words such as "sony" and "focal", so it is consulted after the speaker lists
// and the device's own headphone flag.
constexpr std::array<std::string_view, 54> headphoneBrandKeywords = {
    "airpods",  "beats",     "earpods",       "external headphones", "headphone",   "headset",   "earphone",
    "earbud",   "in-ear",    "iem",           "наушник",             "навушник",    "wh-1000",   "wf-1000",
    "sony",     "quietcomfort", "bose qc",    "bose nc",             "momentum",    "sennheiser", "px7",
    "px8",      "pi7",       "pi8",           "h95",                 "beoplay",     "marshall major",
    "marshall monitor", "marshall motif", "marshall minor", "jbl tour", "jbl live", "jbl tune", "technics",
    "bathys",   "focal",     "koss",          "audio-technica",      "beyerdynamic", "hd 6",     "hd 5",
    "dt 7",     "dt 9",      "akg",           "galaxy buds",         "freebuds",    "nothing ear", "shokz",
    "openrun",  "hyperx",    "steelseries",   "blackshark",          "logitech g",  "sonos ace",
};

// The blank at the end of "volt " and "ssl " is part of the keyword: it keeps "voltage" from
// matching, and also means that something must follow the word in the name.
constexpr std::array<std::string_view, 25> studioGearKeywords = {
    "scarlett", "focusrite", "audient", "universal audio", "apollo",  "volt ",          "motu",
    "rme",      "ssl ",      "fiio",    "topping",         "schiit",  "ifi",            "chord",
    "studio display", "pro display", "studio monitor", "yamaha", "genelec", "krk",       "dac",
    "komplete audio", "presonus", "steinberg", "behringer umc",
};

constexpr std::array<std::string_view, 4> macNameWords = {"macbook", "imac", "mac mini", "mac studio"};

// Plain substring search without word boundaries, so a short entry also matches inside longer
// words. Weigh this before adding one.
template <size_t N> bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
}

// `from` must not be empty, or the loop would not end. The search resumes behind the inserted
// text, so a replacement that contains `from` is not replaced again.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Compiled once; a pattern that does not compile stays null and its step does nothing.
class Pattern {
public:
    explicit Pattern(std::string_view source) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(source.data(), static_cast<int32_t>(source.size())));
        pattern_.reset(icu::RegexPattern::compile(s, 0, parseError, status));
        if (U_FAILURE(status)) pattern_.reset();
    }

    // Copies in UTF-8. `group1` stays empty when the pattern has no group or the group took no
    // part in the match.
    struct Match {
        std::string whole, before, after, group1;
    };

    /// The first match anywhere in the text.
    std::optional<Match> find(const std::string& text) const {
        if (!pattern_) return std::nullopt;
        // The ICU matcher refers to this string rather than copying it, so it has to be a named
        // local that outlives `m`.
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
        UErrorCode status = U_ZERO_ERROR;
        // A matcher holds the state of one search, so each call makes its own and the shared
        // pattern stays unchanged.
        std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(input, status));
        if (U_FAILURE(status) || !m->find(status) || U_FAILURE(status)) return std::nullopt;
        // These offsets count UTF-16 units, not bytes of `text`, which is why the pieces are cut
        // from `input`.
        const int32_t start = m->start(status), end = m->end(status);
        if (U_FAILURE(status)) return std::nullopt;
        Match out;
        input.tempSubStringBetween(start, end).toUTF8String(out.whole);
        input.tempSubStringBetween(0, start).toUTF8String(out.before);
        input.tempSubStringBetween(end).toUTF8String(out.after);
        if (m->groupCount() >= 1) {
            const int32_t gs = m->start(1, status), ge = m->end(1, status);
            if (U_SUCCESS(status) && gs >= 0) input.tempSubStringBetween(gs, ge).toUTF8String(out.group1);
        }
        return out;
    }

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

// One or two words of up to 24 characters, then 's with a straight or curly apostrophe: "anna
// maria's airpods" leaves "airpods".
const Pattern& possessivePrefix() {
    static const Pattern p(R"(^[^\s]{1,24}(?:\s+[^\s]{1,24})?\s*['’]s\s+)");
    return p;
}
// Takes the text up to the first の, 的 or 의 as owner, at most 28 characters: "太郎のヘッドホン" splits into
// "太郎" and "ヘッドホン".
const Pattern& eastAsianPossessivePrefix() {
    static const Pattern p(R"(^([^の的의]{1,28}?)\s*[の的의]\s*)");
    return p;
}
// Matches a single unnested pair at the very end, with 1 to 36 characters inside.
const Pattern& trailingParentheses() {
    static const Pattern p(R"(\s*\(([^()]{1,36})\)\s*$)");
    return p;
}
// A linking word must have blanks on both sides, while d' may touch the name. The owner runs to
// the end of the text, so "casque de marie" gives "marie".
const Pattern& ownerSuffix() {
    static const Pattern p(R"(\s+(?:(?:von|de|du|del|do|da)\s+|d['’]\s*)([^\(\)]{1,32})$)");
    return p;
}

// Gives -1 for empty text and a negative value for ill-formed UTF-8; `isNumber` answers false to
// both.
UChar32 firstScalar(std::string_view text) {
    if (text.empty()) return -1;
    UChar32 c;
    int32_t i = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c;
}

bool isNumber(UChar32 c) { return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

// Letters, marks and numbers stay; everything else separates words.
std::string collapseToWords(std::string_view text) {
    std::string out;
    bool pendingBlank = false;
    int32_t i = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // Marks count as word characters so that a combining accent does not split its word.
        // Ill-formed bytes give a negative `c` and act as separators.
        const bool alphanumeric = c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (!alphanumeric) {
            pendingBlank = true;
            continue;
        }
        // The blank is written when the next word starts, so runs of separators become one blank
        // and none appears at either end: "(wh-1000xm4)" becomes "wh 1000xm4".
        if (pendingBlank && !out.empty()) out += ' ';
        pendingBlank = false;
        out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
    return out;
}

std::string lowercased(std::string_view text) { return unicodeLowercased(text); }

bool hasPreset(std::span<const NamedPreset> presets, std::string_view id) {
    for (const auto& p : presets)
        if (p.id == id) return true;
    return false;
}

// The added blanks make the containment test respect whole words, in either direction: "airpods"
// matches "airpods pro", but "buds" does not match "earbuds". This relies on both names having
// single blanks between words.
bool namesMatch(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const std::string wa = " " + a + " ", wb = " " + b + " ";
    return wa.find(wb) != std::string::npos || wb.find(wa) != std::string::npos;
}

// Shorter names would match too easily. The limit counts user-visible characters, not bytes, and
// applies to the device and the preset name alike.
constexpr size_t kMinimumComparableCharacters = 4;

// The built-in choice; none means the fallback, with the map untouched.
std::optional<std::string_view> builtInChoice(const AudioDeviceInfo& device) {
    // The normalized name would not do here: it turns "wh-1000" into "wh 1000" and drops the final
    // blanks some keywords need.
    const std::string name = lowercased(device.name);
    if (containsAny(name, speakerphoneKeywords)) return BuiltInPresets::voiceID;
    if (containsAny(name, headphoneModelKeywords) || containsLocalizedHeadphoneKeyword(name))
        return BuiltInPresets::acousticID;
    if (containsAny(name, portableSpeakerKeywords) || containsAny(name, homeSpeakerKeywords))
        return BuiltInPresets::studioWarmthID;
    // Asked after the speaker names, so a recognized speaker keeps its curve even if it is flagged
    // as headphones.
    if (device.isHeadphones) return BuiltInPresets::acousticID;
    if (containsAny(name, headphoneBrandKeywords)) return BuiltInPresets::acousticID;
    if (containsAny(name, studioGearKeywords)) return BuiltInPresets::flatID;
    if (device.transportType == TransportType::displayPort || device.transportType == TransportType::hdmi)
        return BuiltInPresets::flatID;
    // Comes after the headphone tests, so a built-in output named "External Headphones" gets the
    // acoustic preset, not the speaker one.
    if (device.isBuiltIn || containsAny(name, macNameWords)) return BuiltInPresets::speakersID;
    if (!device.isBluetooth) {
        if (device.transportType == TransportType::usb || device.transportType == TransportType::thunderbolt)
            return BuiltInPresets::flatID;
        return std::nullopt;
    }
    // An unrecognized Bluetooth device is taken for headphones unless its name holds a localized
    // word for speaker.
    return containsLocalizedSpeakerKeyword(name) ? BuiltInPresets::studioWarmthID : BuiltInPresets::acousticID;
}

} // namespace

std::string normalizeDeviceName(std::string_view input) {
    std::string name = trimmingWhitespaceAndNewlines(lowercased(input));

    replaceAll(name, "(usb-c)", " usb c ");
    // Done before the patterns because two of them are anchored at the end: "airpods (anna) - find
    // my" has to lose its tail before the parentheses can be found.
    for (std::string_view phrase : handsFreePhrases) replaceAll(name, phrase, " ");

    if (auto m = possessivePrefix().find(name); m && !containsAny(m->whole, protectedNameWords))
        name = m->before + m->after;

    if (auto m = eastAsianPossessivePrefix().find(name)) {
        const std::string owner = trimmingWhitespaceAndNewlines(m->group1);
        std::string rest = trimmingWhitespaceAndNewlines(m->after);
        // Both halves must have content, so a name that merely ends in one of these characters is
        // not emptied.
        if (!owner.empty() && !rest.empty() && !containsAny(owner, protectedNameWords)) name = std::move(rest);
    }

    if (auto m = trailingParentheses().find(name)) {
        const std::string inside = trimmingWhitespaceAndNewlines(m->group1);
        if (!inside.empty() && !containsAny(inside, parentheticalKeepWords)) {
            std::string before = trimmingWhitespaceAndNewlines(m->before);
            // A name made up of nothing but parentheses keeps them, as removing them would leave
            // no name.
            if (!before.empty()) name = std::move(before);
        }
    }

    // Runs after the parentheses are gone, since the owner must reach the end and may not contain
    // any: "kopfhörer von anna (2)" becomes "kopfhörer von anna" and then "kopfhörer".
    if (auto m = ownerSuffix().find(name)) {
        const std::string owner = trimmingWhitespaceAndNewlines(m->group1);
        std::string head = trimmingWhitespaceAndNewlines(m->before);
        // "Altavoces de 2" names a second speaker, not an owner.
        if (!head.empty() && !owner.empty() && !containsAny(owner, protectedNameWords) &&
            !containsAny(owner, localizedSpeakerKeywords) && !containsAny(owner, localizedHeadphoneKeywords) &&
            !isNumber(firstScalar(owner)))
            name = std::move(head);
    }

    // Has to come last: the steps above depend on the apostrophes and parentheses it removes.
    return collapseToWords(name);
}

std::string resolvePresetID(const AudioDeviceInfo& device, std::span<const NamedPreset> presets,
                            std::map<std::string, std::string>& map, bool autoProfiles, std::string_view fallbackID) {
    // With automatic profiles off the map is neither read nor written, so remembered choices
    // survive until they are switched on again.
    if (!autoProfiles) return std::string(fallbackID);

    // A remembered id counts while its preset still exists; otherwise the search below starts
    // afresh.
    if (auto it = map.find(device.uid); it != map.end() && hasPreset(presets, it->second)) return it->second;

    const std::string deviceName = normalizeDeviceName(device.name);
    if (graphemeCount(deviceName) >= kMinimumComparableCharacters) {
        // The first user preset that matches wins, not the closest one, so the order of `presets`
        // matters. Device "Anna's AirPods Pro" becomes "airpods pro" and accepts a preset named
        // "AirPods".
        for (const auto& preset : presets) {
            if (preset.isBuiltIn) continue;
            const std::string presetName = normalizeDeviceName(preset.name);
            if (graphemeCount(presetName) < kMinimumComparableCharacters) continue;
            if (namesMatch(deviceName, presetName)) {
                map[device.uid] = preset.id;
                return preset.id;
            }
        }
    }

    const auto choice = builtInChoice(device);
    // A built-in id is used just when the caller's list contains it. The fallback is not stored,
    // so the device is judged again on the next call.
    if (!choice || !hasPreset(presets, *choice)) return std::string(fallbackID);
    map[device.uid] = std::string(*choice);
    return std::string(*choice);
}

} // namespace tavrix::DeviceProfileMatcher
