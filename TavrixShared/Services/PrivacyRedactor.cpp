/*
 * Hides personal data in log and report text by running regular expressions and known names over
 * one ICU string, which starts as the UTF-8 input and is converted back at the end. The order of
 * passes matters: paths and hardware identifiers go first, then device owners, then the account's
 * names, and app and device names last, only when the caller does not want them kept. A pass that
 * finds nothing to change leaves the text as it was, and later passes recognise the placeholders
 * that earlier ones wrote. The compiled patterns and the account's names are each built on first
 * use and then shared read-only by later calls.
 */
#include "TavrixShared/Services/PrivacyRedactor.hpp"

#include "TavrixShared/Model/DeviceKindKeywords.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace tavrix::PrivacyRedactor {

namespace {

using icu::UnicodeString;

// Each value is an index into the compiled table, so patternCount has to stay last. The order here
// sets no order of execution; redact() does that.
enum Pat : size_t {
    homeRoot,
    macAddress,
    usbDeviceUID,
    hdaDeviceUID,
    uuid,
    possessiveOwner,
    quotedPossessiveOwner,
    prepositionOwner,
    particleOwner,
    parenthesisOwner,
    whileHolder,
    silentHolder,
    appsList,
    failedTap,
    hotUpdate,
    sceneWithPreset,
    sceneArrow,
    sceneLineEnd,
    profileArrow,
    profileLineEnd,
    inputGuardLineEnd,
    inputGuardFollowed,
    patternCount
};

// One row of the source table. The id, not the row's position, decides which slot of the compiled
// table it fills.
struct PatternSource {
    Pat id;
    const char* source;
    uint32_t flags;
    // Literals separated by "|", one of which every match contains (compared case-folded for
    // a case-insensitive pattern). Most texts contain none, and the scan of a pattern that
    // starts with a class at every position is the redactor's main cost.
    const char* needsOneOf;
};

constexpr uint32_t none = 0;
// Applies to the regular expression and also to the literal check in patternFor, which then
// compares folded text with folded literals.
constexpr uint32_t caseless = UREGEX_CASE_INSENSITIVE;
// Lets $ match at the end of each line, which the patterns ending in a "rest of line is blank"
// lookahead need when the text holds several log lines.
constexpr uint32_t lines = UREGEX_MULTILINE;

// The home roots of both platforms: a report written elsewhere may still quote the other one.
// /root is matched only as a whole path component (not /mnt/root or ~/root).
const PatternSource kPatternSources[] = {
    {homeRoot,
     R"re(/Users/[A-Za-z0-9._-]+|/home/[A-Za-z0-9._-]+|(?<![A-Za-z0-9._~-])/root(?![A-Za-z0-9._-]))re", none,
     "/Users/|/home/|/root"},
    {macAddress,
     R"re((?<![0-9A-Fa-f])[0-9A-Fa-f]{2}(?:[:-][0-9A-Fa-f]{2}){5}(?::(?:output|input))?(?![0-9A-Fa-f]))re",
     none, ":|-"},
    {usbDeviceUID, R"re(AppleUSBAudioEngine:[^\s'"\)\],;]+)re", none, "AppleUSBAudioEngine:"},
    {hdaDeviceUID, R"re(AppleHDAEngine(?:Output|Input):[^\s'"\)\],;]+)re", none, "AppleHDAEngine"},
    {uuid,
     R"re((?<![0-9A-Fa-f])[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}(?::(?:output|input))?(?![0-9A-Fa-f]))re",
     none, "-"},
    {possessiveOwner,
     R"re((?<!\p{L})\p{L}[\p{L}\p{N}._-]{0,24}(?:\s+\p{L}[\p{L}\p{N}._-]{0,24}){0,2}\s*['’]s\s+(AirPods(?:\s+(?:Pro|Max|\d+)){0,2}|iPhone(?:\s+[\p{L}\p{N}+]+)?|iPad(?:\s+[\p{L}\p{N}+]+)?|MacBook(?:\s+(?:Pro|Air))?|iMac|Mac\s+(?:Mini|Studio|Pro)|HomePod(?:\s+mini)?|Beats(?:\s+[\p{L}\p{N}+]+)?|EarPods|Headphones|Earbuds|Microphone|Mic|Speaker|Watch|Studio\s+Display|WH-\d+\w*|WF-\d+\w*|QuietComfort(?:\s+\w+)?|Beosound(?:\s+\w+)?|Beoplay(?:\s+\w+)?|Momentum(?:\s+\w+)?|PX\d\w*|Galaxy\s+Buds(?:\s+\w+)?))re",
     caseless, "'|’"},
    {quotedPossessiveOwner,
     R"re('\p{L}[\p{L}\p{N}._-]{0,24}(?:\s+\p{L}[\p{L}\p{N}._-]{0,24}){0,2}\s*['’]s\s+([^'\n]{1,48})')re",
     none, "'"},
    {prepositionOwner,
     R"re(\b(AirPods(?:\s+(?:Pro|Max|\d+)){0,2}|iPhone(?:\s+[\p{L}\p{N}+]+)?|iPad(?:\s+[\p{L}\p{N}+]+)?|MacBook(?:\s+(?:Pro|Air))?|iMac|HomePod(?:\s+mini)?|Beats(?:\s+[\p{L}\p{N}+]+)?|EarPods|WH-\d+\w*|WF-\d+\w*|QuietComfort(?:\s+\w+)?|Beosound(?:\s+\w+)?|Beoplay(?:\s+\w+)?|Momentum(?:\s+\w+)?|Galaxy\s+Buds(?:\s+\w+)?)\s+(?:(von|de|du|del|do|da)\s+|(d['’])\s*)(\p{L}[\p{L}\p{N}._-]{0,24}(?:\s+\p{L}[\p{L}\p{N}._-]{0,24})?))re",
     caseless,
     "airpods|iphone|ipad|macbook|imac|homepod|beats|earpods|wh-|wf-|quietcomfort|beosound|beoplay|momentum|"
     "galaxy"},
    {particleOwner,
     R"re((?<!\p{L})([^\s\n"'()\[\]:;,]{1,18})\s*([の的의])\s*(AirPods(?:\s+(?:Pro|Max|\d+)){0,2}|iPhone(?:\s+[\p{L}\p{N}+]+)?|iPad(?:\s+[\p{L}\p{N}+]+)?|HomePod(?:\s+mini)?|Beats(?:\s+[\p{L}\p{N}+]+)?|EarPods|WH-\d+\w*|WF-\d+\w*|QuietComfort(?:\s+\w+)?|Beosound(?:\s+\w+)?|Beoplay(?:\s+\w+)?|Galaxy\s+Buds(?:\s+\w+)?))re",
     caseless, "の|的|의"},
    {parenthesisOwner,
     R"re(\b(MacBook(?:\s+(?:Pro|Air))?|iMac|Mac\s+(?:Mini|Studio|Pro)|iPhone|iPad|AirPods(?:\s+(?:Pro|Max|\d+)){0,2}|HomePod(?:\s+mini)?|Headphones|Microphone)\s*\(([^()\n]{1,40})\))re",
     caseless, "("},
    {whileHolder, R"re((\bwhile\s+)(.+?)(\s+(?:keeps\s+CoreAudio\s+output\s+stream\s+open|running\s+>)))re",
     none, "while"},
    {silentHolder, R"re((on\s+silent\s+holder:\s+)([^)\n]+)(\)))re", none, "holder:"},
    {appsList, R"re((\bapps=)([^\s]+))re", none, "apps="},
    {failedTap, R"re((failed\s+(?:app|route)\s+tap\s+for\s+)([^\s]+))re", none, "tap"},
    {hotUpdate, R"re((Hot-update(?:\s+key\s+mismatch\s+at\s+slot\s+\d+\s+\(|\s+)')([^'\n]+)('))re", none,
     "Hot-update"},
    {sceneWithPreset,
     R"re((Auto-Scene[ \t]+activate[ \t]+')(.+?)('[ \t]*\()(.+?)(\)(?=[ \t]*->|[ \t]*(?:[,;.\]]|$))))re",
     lines, "Auto-Scene"},
    {sceneArrow, R"re((Auto-Scene[ \t]+activate[ \t]+')(.+?)('[ \t]*->))re", lines, "Auto-Scene"},
    {sceneLineEnd, R"re((Auto-Scene[ \t]+activate[ \t]+')((?:(?!'[ \t]*(?:->|\()).)+)(')(?=[ \t]*$))re",
     lines, "Auto-Scene"},
    {profileArrow, R"re((Auto-profile[ \t]+switch[ \t]+')(.+?)('[ \t]*->))re", lines, "Auto-profile"},
    {profileLineEnd, R"re((Auto-profile[ \t]+switch[ \t]+')((?:(?!'[ \t]*->).)+)(')(?=[ \t]*$))re", lines,
     "Auto-profile"},
    {inputGuardLineEnd, R"re((Input[ \t]+guard:[ \t]+')(.+?)('[ \t]*->[ \t]*')(.+)(')(?=[ \t]*$))re", lines,
     "Input"},
    {inputGuardFollowed,
     R"re((Input[ \t]+guard:[ \t]+')(.+?)('[ \t]*->[ \t]*')((?:(?!'[ \t]*(?:[,;.)\]]|\(|$)).)+)(')(?=[ \t]*(?:[,;.)\]]|[ \t]|$)))re",
     lines, "Input"},
};
// Checks only the number of rows. Two rows with the same id would pass, the later one overwriting
// the earlier and another slot staying empty, so each id must be used once.
static_assert(std::size(kPatternSources) == patternCount);

// A null regex marks a slot with no usable pattern; patternFor then reports it as not applicable.
struct CompiledPattern {
    std::unique_ptr<icu::RegexPattern> regex;
    std::vector<UnicodeString> needsOneOf;
    bool caseless = false;
};

using PatternTable = std::array<CompiledPattern, patternCount>;

// Declared ahead of its definition because patterns() folds the literals of the case-insensitive
// rows.
UnicodeString folded(const UnicodeString& s);

// The table is filled on the first call, and the language guarantees that concurrent first calls
// build it once. Compiled patterns are immutable, so callers share them and create a matcher of
// their own for each text.
const PatternTable& patterns() {
    static const PatternTable table = [] {
        PatternTable t;
        for (const PatternSource& s : kPatternSources) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError{};
            std::unique_ptr<icu::RegexPattern> p(
                icu::RegexPattern::compile(UnicodeString::fromUTF8(s.source), s.flags, parseError, status));
            // A row that does not compile is skipped and its slot keeps a null regex, so the other
            // patterns still work.
            if (U_FAILURE(status)) continue;
            CompiledPattern& c = t[s.id];
            c.regex = std::move(p);
            c.caseless = (s.flags & caseless) != 0;
            // Splits the list at each bar: "/Users/|/home/|/root" gives three literals. On the
            // last piece find returns npos, substr takes all that is left, and the emptied rest
            // ends the loop. A literal therefore cannot itself contain a bar.
            for (std::string_view rest = s.needsOneOf; !rest.empty();) {
                const size_t bar = rest.find('|');
                const UnicodeString literal = UnicodeString::fromUTF8(rest.substr(0, bar));
                c.needsOneOf.push_back(c.caseless ? folded(literal) : literal);
                rest = bar == rest.npos ? std::string_view() : rest.substr(bar + 1);
            }
        }
        return t;
    }();
    return table;
}

/// The pattern, when it compiled and the text holds one of the literals its matches need.
const icu::RegexPattern* patternFor(Pat id, const UnicodeString& text) {
    const CompiledPattern& c = patterns()[id];
    // A null result means "nothing to do" to both callers, whether the pattern is absent or the
    // text holds none of its literals. A row with an empty literal list would never run, because
    // any_of over nothing is false.
    if (!c.regex) return nullptr;
    auto holdsOne = [&](const UnicodeString& searched) {
        return std::any_of(c.needsOneOf.begin(), c.needsOneOf.end(),
                           [&](const UnicodeString& literal) { return searched.indexOf(literal) >= 0; });
    };
    return (c.caseless ? holdsOne(folded(text)) : holdsOne(text)) ? c.regex.get() : nullptr;
}

// Words that can follow a preposition or precede a particle without being a person's name: "Beats
// de som" yields the name "som" and stays as it is. Entries must be lower case, since they are
// compared with the output of comparable().
constexpr std::string_view kOwnerNameStopWords[] = {
    "macbook", "macbook pro",    "macbook air", "imac",      "mac mini", "mac studio",
    "mac pro", "studio display", "pro display", "apple",     "pro",      "air",
    "mini",    "studio",         "ultra",       "bluetooth", "usb",      "usb-c",
    "hdmi",    "displayport",    "ouvido",      "som",       "écoute",   "ecoute",
};
static_assert(std::size(kOwnerNameStopWords) == 24);

// Bracket contents that describe a device and not its owner. They are compared as a whole, so
// "iMac (Bluetooth)" is kept while "iMac (Bluetooth Alice)" is not.
constexpr std::string_view kParentheticalQualifiers[] = {
    "built-in",
    "bluetooth",
    "usb",
    "thunderbolt",
    "hdmi",
    "displayport",
    "hdmi / displayport",
    "wired headphones",
    "virtual",
    "virtual audio",
    "aggregate",
    "external / aggregate",
    "usb / thunderbolt dac",
    "airplay",
    "coreaudio",
    "continuity",
    "balanced",
    "0 db",
    "auto",
    "speakers",
    "oled",
    "apple silicon",
    "intel",
    "system",
    "compact",
    "expanded",
};
static_assert(std::size(kParentheticalQualifiers) == 26);

// Complete device names that identify nobody, matched exactly after trimming and lower-casing.
constexpr std::string_view kGenericDeviceNames[] = {
    "macbook pro speakers",
    "macbook air speakers",
    "macbook speakers",
    "macbook pro microphone",
    "macbook air microphone",
    "macbook microphone",
    "built-in output",
    "built-in microphone",
    "external headphones",
    "external microphone",
    "studio display speakers",
    "studio display microphone",
    "imac speakers",
    "imac microphone",
    "mac mini speakers",
    "mac studio speakers",
    "system",
    "output",
    "input device",
    "audio device",
};
static_assert(std::size(kGenericDeviceNames) == 20);

// Searched as substrings by isGenericDeviceName, where a model counts only together with a word
// for a speaker, headphones or a microphone.
constexpr std::string_view kModelWords[] = {"macbook pro", "macbook air", "macbook",       "imac",
                                            "mac mini",    "mac studio",  "studio display"};
constexpr std::string_view kMicrophoneWords[] = {"microphone", "mikrofon", "micro",  "micrófono", "microfone",
                                                 "микрофон",   "мікрофон", "マイク", "麦克风",    "마이크"};
// The trailing blank belongs to an entry and keeps it from matching the start of a longer word.
// The entries without one are for scripts that put no blank between words.
constexpr std::string_view kExternalPrefixes[] = {"external ", "externe ",  "externer ",  "внешние ",
                                                  "внешний ",  "зовнішні ", "зовнішній ", "外部",
                                                  "外置",      "외장 "};
// The leading blank makes the suffix a separate word, as in "micro externe".
constexpr std::string_view kExternalSuffixes[] = {" externes", " externe",  " externos",
                                                  " externo",  " externas", " externa"};
// Names that stay visible even when the caller lists them as known apps. They are compared in
// lower case and as a whole.
constexpr std::string_view kOwnAppNames[] = {"tavrix", "tavrixui",   "com.tavrix.app", "com.tavrix.app.ui",
                                             "system", "__system__", "coreaudio"};

template <size_t N> bool isOneOf(std::string_view s, const std::string_view (&table)[N]) {
    return std::find(std::begin(table), std::end(table), s) != std::end(table);
}
// A substring test with no regard for word boundaries, unlike isOneOf, which needs the whole
// string to be equal.
template <size_t N> bool containsAnyOf(std::string_view s, const std::string_view (&table)[N]) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](std::string_view w) { return s.find(w) != s.npos; });
}
template <size_t N> bool startsWithAnyOf(std::string_view s, const std::string_view (&table)[N]) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](std::string_view w) { return s.starts_with(w); });
}

std::string utf8(const UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

/// Trimmed and lower-cased, for the word tables.
std::string comparable(const UnicodeString& s) {
    return unicodeLowercased(trimmingWhitespaceAndNewlines(utf8(s)));
}

// Simple case folding maps one code point to one of the same width, so indices into the folded
// text are indices into the original.
UnicodeString folded(const UnicodeString& s) {
    // The pointer from getBuffer() has no guaranteed terminator, so the loop is bounded by the
    // length. The output buffer is requested with the same length, which suffices because a code
    // point is appended only if folding keeps its width.
    const int32_t length = s.length();
    const char16_t* in = s.getBuffer();
    UnicodeString out;
    char16_t* buffer = out.getBuffer(length);
    int32_t written = 0;
    bool sameWidth = true;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(in, i, length, c);
        // ASCII is folded by arithmetic, 'A' (65) + 32 giving 'a' (97), and only other characters
        // need the Unicode lookup.
        const UChar32 f =
            c < 0x80 ? ((c >= 'A' && c <= 'Z') ? c + 32 : c) : u_foldCase(c, U_FOLD_CASE_DEFAULT);
        sameWidth = sameWidth && U16_LENGTH(f) == U16_LENGTH(c);
        if (!sameWidth) break;
        U16_APPEND_UNSAFE(buffer, written, f);
    }
    // ICU requires the opened buffer to be released before the string is used again, so this also
    // runs after an early break. If a width changed, the original is returned, which keeps every
    // index valid for the caller's text.
    out.releaseBuffer(written);
    return sameWidth ? out : s;
}

bool containsIgnoringCase(const UnicodeString& text, const UnicodeString& target) {
    return folded(text).indexOf(folded(target)) >= 0;
}

// Combining marks count as part of a word, so a name followed by a separate accent character is
// not taken to end there.
bool isWordScalar(UChar32 c) {
    return c == '_' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Searches the folded copies but cuts and copies from the original text, so the case of everything
// around a match survives. With the target "Sam", "Samsung Sam" becomes "Samsung <user>": the hit
// at 0 is followed by a letter and rejected, the one at 8 ends the text.
void replaceWholeWord(UnicodeString& text, const UnicodeString& target, const UnicodeString& replacement) {
    if (text.isEmpty() || target.isEmpty()) return;
    const UnicodeString haystack = folded(text);
    const UnicodeString needle = folded(target);
    UnicodeString out;
    int32_t copied = 0;
    int32_t from = 0;
    while (true) {
        const int32_t at = haystack.indexOf(needle, from);
        if (at < 0) break;
        const int32_t end = at + needle.length();
        // char32At returns the full code point even when the index falls on the second half of a
        // surrogate pair, so letters outside the basic plane also count as neighbours.
        const bool freeBefore = at == 0 || !isWordScalar(text.char32At(at - 1));
        const bool freeAfter = end >= text.length() || !isWordScalar(text.char32At(end));
        if (freeBefore && freeAfter) {
            out.append(text, copied, at - copied).append(replacement);
            copied = end;
        }
        from = end;
    }
    // The needle is not empty, so any replacement sets copied above zero; zero means there was
    // none, and the text is left untouched.
    if (copied == 0) return;
    out.append(text, copied, text.length() - copied);
    text = std::move(out);
}

// The template refers to groups as $1, $2 and so on. If ICU reports an error at any step, the text
// keeps its previous content.
void replaceAll(UnicodeString& text, Pat id, const char* replacementTemplate) {
    const icu::RegexPattern* pattern = patternFor(id, text);
    if (pattern == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return;
    UnicodeString out = matcher->replaceAll(UnicodeString::fromUTF8(replacementTemplate), status);
    // The matcher refers to the text without copying it, so it has to be gone before the text is
    // assigned.
    matcher.reset();
    if (U_SUCCESS(status)) text = std::move(out);
}

/// One match with its groups; a group that took no part is absent.
struct Match {
    int32_t start = 0;
    int32_t end = 0;
    // Indexed by the group's number in the pattern, so slot 0 stays unused and groups 1 to 4 fit.
    std::array<std::optional<UnicodeString>, 5> groups;
};

// Collects copies of the groups, so the result stays usable after the matcher is gone and while
// the caller edits the text.
std::vector<Match> allMatches(const UnicodeString& text, Pat id) {
    std::vector<Match> out;
    const icu::RegexPattern* pattern = patternFor(id, text);
    if (pattern == nullptr) return out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return out;
    const int32_t groupCount = std::min<int32_t>(matcher->groupCount(), 4);
    while (matcher->find(status) && U_SUCCESS(status)) {
        Match m;
        m.start = matcher->start(status);
        m.end = matcher->end(status);
        for (int32_t g = 1; g <= groupCount; ++g) {
            // A group that took no part has start -1, whereas group() alone would give an empty
            // string. The preposition rule needs the difference to tell "von" from "d'".
            if (matcher->start(g, status) >= 0) m.groups[size_t(g)] = matcher->group(g, status);
        }
        if (U_FAILURE(status)) return {};
        out.push_back(std::move(m));
    }
    return out;
}

// Each replacement runs from the last match to the first, so earlier positions stay valid.
template <class Replace> void replaceMatchesBackwards(UnicodeString& text, Pat id, Replace replacementFor) {
    // All matches are found before the first edit, so inserted placeholders are not scanned again
    // in this pass. A callback that returns nullopt leaves its match as it stands.
    const std::vector<Match> matches = allMatches(text, id);
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        if (std::optional<UnicodeString> r = replacementFor(*m))
            text.replace(m->start, m->end - m->start, *r);
    }
}

// The owner checks look for "<user>" in lower case because comparable() has already lower-cased
// the captured name.
const UnicodeString kOwnerPlaceholder = u"<User>";

bool beginsWithStopWordAndBlank(std::string_view name) {
    return std::any_of(std::begin(kOwnerNameStopWords), std::end(kOwnerNameStopWords),
                       [&](std::string_view w) {
                           // The name must be longer than the stop word and continue with a blank:
                           // "pro max" begins with "pro", while "prosper" does not.
                           return name.size() > w.size() && name.starts_with(w) && name[w.size()] == ' ';
                       });
}

// Keeps the product and hides the person: "Alice's AirPods Pro" becomes "<User>'s AirPods Pro".
// Running it again changes nothing there, because "<" and ">" cannot be part of a possessive name.
void redactDeviceOwnerNames(UnicodeString& text) {
    replaceAll(text, possessiveOwner, "<User>'s $1");
    // Inside quotes the product may be any text of 1 to 48 characters, so 'Alice's Lamp' is
    // covered although a lamp is not in the product list.
    replaceAll(text, quotedPossessiveOwner, "'<User>'s $1'");

    replaceMatchesBackwards(text, prepositionOwner, [](const Match& m) -> std::optional<UnicodeString> {
        if (!m.groups[1] || !m.groups[4]) return std::nullopt;
        const std::string name = comparable(*m.groups[4]);
        if (name.find("<user>") != name.npos || isOneOf(name, kOwnerNameStopWords) ||
            beginsWithStopWordAndBlank(name))
            return std::nullopt;
        // The phrase is rebuilt from its groups, which reduces the blanks between them to one.
        // "AirPods von Alice" uses group 2 and gives "AirPods von <User>"; "iPhone d'Alice" uses
        // group 3 and gives "iPhone d'<User>" with no blank after the apostrophe.
        UnicodeString r = *m.groups[1];
        r.append(u' ');
        if (m.groups[2])
            r.append(*m.groups[2]).append(u' ').append(kOwnerPlaceholder);
        else if (m.groups[3])
            r.append(*m.groups[3]).append(kOwnerPlaceholder);
        else
            return std::nullopt;
        return r;
    });

    replaceMatchesBackwards(text, particleOwner, [](const Match& m) -> std::optional<UnicodeString> {
        if (!m.groups[1] || !m.groups[2] || !m.groups[3]) return std::nullopt;
        const std::string name = comparable(*m.groups[1]);
        // A stop word anywhere in the captured text blocks the replacement, because this capture
        // can run together with neighbouring words that no blank separates.
        if (name.find("<user>") != name.npos || containsAnyOf(name, kOwnerNameStopWords)) return std::nullopt;
        UnicodeString r = kOwnerPlaceholder;
        return r.append(*m.groups[2]).append(*m.groups[3]);
    });

    replaceMatchesBackwards(text, parenthesisOwner, [](const Match& m) -> std::optional<UnicodeString> {
        if (!m.groups[1] || !m.groups[2]) return std::nullopt;
        const std::string inside = comparable(*m.groups[2]);
        // A known qualifier or an earlier placeholder keeps the brackets as they are; any other
        // content is taken for an owner, so "iMac (Alice)" becomes "iMac (<User>)".
        if (isOneOf(inside, kParentheticalQualifiers) || inside.find("<user>") != inside.npos)
            return std::nullopt;
        UnicodeString r = *m.groups[1];
        return r.append(u" (<User>)");
    });
}

void redactUserNames(UnicodeString& text, const Context& context) {
    // The full name goes first. If the login "alice" were replaced before "Alice Example", the
    // text would read "<user> Example" and the full name would no longer be found.
    for (const std::string* name : {&context.fullUserName, &context.userName}) {
        const std::string trimmed = trimmingWhitespaceAndNewlines(*name);
        // Also skips the empty names left when the user database gave no answer. A single
        // character would match too many standalone letters.
        if (graphemeCount(trimmed) < 2) continue;
        replaceWholeWord(text, UnicodeString::fromUTF8(trimmed), u"<user>");
    }
}

/// Trimmed entries of at least `minCharacters` that `keep` accepts, longest first, ties in
/// their given order.
template <class Keep>
std::vector<std::string> namesToHide(const std::vector<std::string>& names, size_t minCharacters, Keep keep) {
    // Longest first, so a name is handled before a shorter one it contains. With "Music" ahead of
    // "Music Player", the result would be "<active-app> Player". Lengths are counted in
    // user-perceived characters, not bytes.
    std::vector<std::pair<size_t, std::string>> kept;
    for (const std::string& n : names) {
        std::string trimmed = trimmingWhitespaceAndNewlines(n);
        const size_t length = graphemeCount(trimmed);
        if (length >= minCharacters && keep(trimmed)) kept.emplace_back(length, std::move(trimmed));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    out.reserve(kept.size());
    for (auto& k : kept)
        out.push_back(std::move(k.second));
    return out;
}

void redactKnownAppNames(UnicodeString& text, const std::vector<std::string>& appNames) {
    const auto names = namesToHide(
        appNames, 2, [](const std::string& n) { return !isOneOf(unicodeLowercased(n), kOwnAppNames); });
    for (const std::string& n : names)
        replaceWholeWord(text, UnicodeString::fromUTF8(n), u"<active-app>");
}

void redactKnownDeviceNames(UnicodeString& text, const std::vector<std::string>& deviceNames) {
    const auto names =
        namesToHide(deviceNames, 3, [](const std::string& n) { return !isGenericDeviceName(n); });
    for (const std::string& n : names) {
        const UnicodeString name = UnicodeString::fromUTF8(n);
        // Avoids running the owner patterns for names that do not occur. That includes names whose
        // owner an earlier pass has already replaced, since the original wording is then gone from
        // the text.
        if (!containsIgnoringCase(text, name)) continue;
        UnicodeString replacement = name;
        redactDeviceOwnerNames(replacement);
        // If the owner rules changed the name, its product part is worth keeping; if they found no
        // owner, the whole name is hidden.
        if (replacement == name) replacement = u"<Redacted Device>";
        replaceWholeWord(text, name, replacement);
    }
}

// A home of "/" (or one given with trailing separators) must not turn every separator into "~".
UnicodeString homePrefix(std::string_view home) {
    // The size check stops at one character, so "/Users/al//" becomes "/Users/al" but "/" stays
    // "/". The root then yields an empty prefix, for which redact() skips the home pass.
    while (home.size() > 1 && home.back() == '/')
        home.remove_suffix(1);
    if (home == "/") return {};
    return UnicodeString::fromUTF8(std::string(home));
}

// Whole path components only: /home/al must not turn /home/alice into "~ice".
bool endsAPathComponent(const UnicodeString& text, int32_t at) {
    if (at >= text.length()) return true;
    const UChar32 c = text.char32At(at);
    // A dot or hyphen can continue a folder name, so "/home/al.bak" and "/home/al-old" are not
    // taken for the home "/home/al". The underscore is covered by isWordScalar.
    return c != '.' && c != '-' && !isWordScalar(c);
}

// Needs a non-empty home and compares case exactly. With "/home/al", the text "/home/al/x
// /home/alice" becomes "~/x /home/alice"; the second path is left for the general home pattern
// that redact() runs next.
void replaceHomeFolder(UnicodeString& text, const UnicodeString& home) {
    UnicodeString out;
    int32_t copied = 0;
    for (int32_t at = text.indexOf(home); at >= 0; at = text.indexOf(home, at + home.length())) {
        if (!endsAPathComponent(text, at + home.length())) continue;
        out.append(text, copied, at - copied).append(u'~');
        copied = at + home.length();
    }
    if (copied == 0) return;
    out.append(text, copied, text.length() - copied);
    text = std::move(out);
}

struct UserNames {
    std::string login;
    std::string full;
};

// The account of a running process does not change, so the user database is asked once.
const UserNames& currentUserNames() {
    static const UserNames names = [] {
        UserNames n;
        // getpwuid_r stores the strings that the entry points to in this buffer, so they are
        // copied into the result before the buffer goes away.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        // A return of 0 with a null result means that no such account exists. In that case, as on
        // an error, both names stay empty.
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr) {
            if (found->pw_name) n.login = found->pw_name;
            if (found->pw_gecos) {
                n.full = found->pw_gecos;
                // The field can hold further comma-separated details after the name, so "Alice
                // Example,Room 1" gives "Alice Example". Without a comma, find returns npos and
                // the whole field is kept.
                n.full = n.full.substr(0, n.full.find(','));
            }
        }
        return n;
    }();
    return names;
}

} // namespace

Context Context::current(std::vector<std::string> knownDeviceNames, std::vector<std::string> knownAppNames,
                         bool includeAppAndDeviceNames) {
    const UserNames& names = currentUserNames();
    // The values are passed by position, login before full name. Both are strings, so swapping
    // them would still compile.
    return Context{tavrix::homeDirectory().string(),
                   names.login,
                   names.full,
                   std::move(knownDeviceNames),
                   std::move(knownAppNames),
                   includeAppAndDeviceNames};
}

std::string redact(std::string_view input, const Context& context) {
    if (input.empty()) return {};
    // Malformed UTF-8 becomes the replacement character here, so invalid bytes do not come back
    // unchanged in the result.
    UnicodeString text = UnicodeString::fromUTF8(input);

    if (const UnicodeString home = homePrefix(context.homeDirectory); !home.isEmpty())
        replaceHomeFolder(text, home);
    // Covers home folders other than the caller's. Paths have to be handled before user names:
    // once "/Users/alice" had become "/Users/<user>", this pattern could no longer match it.
    replaceAll(text, homeRoot, "~");
    replaceAll(text, macAddress, "<redacted-mac>");
    replaceAll(text, usbDeviceUID, "AppleUSBAudioEngine:<redacted-uid>");
    replaceAll(text, hdaDeviceUID, "AppleHDAEngine:<redacted-uid>");
    replaceAll(text, uuid, "<redacted-uid>");
    redactDeviceOwnerNames(text);
    redactUserNames(text, context);
    // Keeping app and device names does not switch off the passes above; paths, identifiers,
    // owners and the account's names are replaced either way.
    if (context.includeAppAndDeviceNames) return utf8(text);

    // From here to the known-name passes, names are found by the wording of the log message around
    // them, so an app or device missing from the known lists is hidden as well.
    replaceAll(text, whileHolder, "$1<active-app>$3");
    replaceAll(text, silentHolder, "$1<active-app>$3");
    replaceAll(text, appsList, "$1<active-app>");
    replaceAll(text, failedTap, "$1<active-app>");
    replaceAll(text, hotUpdate, "$1<active-app>$3");
    // Hides both the quoted name and the one in brackets: "Auto-Scene activate 'Talk' (Flat) ->"
    // becomes "Auto-Scene activate '<active-app>' (<active-app>) ->". The two patterns after it
    // handle a quoted name followed directly by an arrow or by the end of the line.
    replaceAll(text, sceneWithPreset, "$1<active-app>$3<active-app>$5");
    replaceAll(text, sceneArrow, "$1<active-app>$3");
    replaceAll(text, sceneLineEnd, "$1<active-app>$3");
    replaceAll(text, profileArrow, "$1<Redacted Device>$3");
    replaceAll(text, profileLineEnd, "$1<Redacted Device>$3");
    replaceAll(text, inputGuardLineEnd, "$1<Redacted Device>$3<Redacted Device>$5");
    replaceAll(text, inputGuardFollowed, "$1<Redacted Device>$3<Redacted Device>$5");
    redactKnownAppNames(text, context.knownAppNames);
    redactKnownDeviceNames(text, context.knownDeviceNames);
    return utf8(text);
}

std::string redact(std::string_view text, std::vector<std::string> knownDeviceNames,
                   std::vector<std::string> knownAppNames, bool includeAppAndDeviceNames) {
    return redact(text, Context::current(std::move(knownDeviceNames), std::move(knownAppNames),
                                         includeAppAndDeviceNames));
}

std::string redactForDiskLog(std::string_view text) {
    if (text.empty()) return {};
    // The name lists can be empty because redact() returns before using them when the flag is
    // true.
    return redact(text, Context::current({}, {}, true));
}

std::string redactMACAddresses(std::string_view input) {
    // A MAC address takes 17 characters, six pairs plus five separators, so anything up to 16
    // cannot hold one and is returned without conversion.
    if (graphemeCount(input) <= 16) return std::string(input);
    UnicodeString text = UnicodeString::fromUTF8(input);
    replaceAll(text, macAddress, "<redacted-mac>");
    return utf8(text);
}

// Decides whether a name tells nothing about its owner. Beyond the exact list, it needs a word for
// the kind of device plus either a model or a word for "external": "MacBook Pro Mikrofon" and
// "micro externe" qualify, "micro Alice" does not.
bool isGenericDeviceName(std::string_view name) {
    const std::string n = unicodeLowercased(trimmingWhitespaceAndNewlines(name));
    if (isOneOf(n, kGenericDeviceNames)) return true;
    const bool namesModel = containsAnyOf(n, kModelWords);
    const bool namesKind = DeviceKindKeywords::containsLocalizedSpeakerKeyword(n) ||
                           DeviceKindKeywords::containsLocalizedHeadphoneKeyword(n) ||
                           containsAnyOf(n, kMicrophoneWords);
    if (!namesKind) return false;
    if (namesModel) return true;
    return startsWithAnyOf(n, kExternalPrefixes) ||
           std::any_of(std::begin(kExternalSuffixes), std::end(kExternalSuffixes),
                       [&](std::string_view s) { return n.ends_with(s); });
}

std::string redactDeviceName(std::string_view name, bool includeDeviceName) {
    // Owners, identifiers and the account's names are replaced even when the caller wants the
    // device name included.
    const std::string trimmed = trimmingWhitespaceAndNewlines(redact(name, Context::current({}, {}, true)));
    // An empty or blank name gives the placeholder whatever the flag says, so the result is never
    // empty.
    if (trimmed.empty()) return "<Redacted Device>";
    if (includeDeviceName) return trimmed;
    // With the flag off, "Alice's AirPods" survives as "<User>'s AirPods", while "Living Room"
    // becomes "<Redacted Device>". The comparison is case-sensitive, so the "<user>" written for
    // an account name does not count, and such a name is hidden whole unless it is generic.
    const bool alreadySafe = trimmed.find("<User>") != trimmed.npos ||
                             trimmed.find("<Redacted Device>") != trimmed.npos ||
                             isGenericDeviceName(trimmed);
    return alreadySafe ? trimmed : "<Redacted Device>";
}

} // namespace tavrix::PrivacyRedactor
