/*
 * Finds reference profiles in two ways: by the words a user types, and by the name of an output
 * device together with the Mac's model identifier. A text search filters by category, requires
 * every word to occur, then ranks by how well the names fit. Device matching asks the hardware
 * table first for built-in speakers and Mac-like names, and scores names and keywords if that
 * gives nothing. Both work on the entries passed in and return copies, so callers hand over the
 * catalogue themselves.
 */
#include "TavrixShared/Presets/ReferenceProfileSearch.hpp"

#include "TavrixShared/Model/DeviceKindKeywords.hpp"
#include "TavrixShared/Model/InputSanitizerScalars.hpp"
#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"
#include "TavrixShared/Services/HardwareModel.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <array>

namespace tavrix::ReferenceProfileCatalogStore {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

template <size_t N> bool isOneOf(std::string_view value, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Splits at hyphens, slashes and white space: "ab-12/x" gives "ab", "12" and "x", while a lone "-"
// gives no words at all.
std::vector<std::string> queryWords(std::string_view q) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < q.size();) {
        // nextScalar moves `i` past the character, so the start is kept to append all bytes of a
        // multi-byte one.
        const size_t at = i;
        const char32_t c = InputSanitizer::detail::nextScalar(q, i);
        if (c == U'-' || c == U'/' || isWhitespaceOrNewline(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value and must be cleared before the next
            // word is collected.
            word.clear();
        } else {
            word.append(q.substr(at, i - at));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The tests run from the strongest fit to the weakest and the first hit decides. Both the
// normalized names and the localized ones are tried, so a query can match in either form.
int searchScore(const ReferenceProfileEntry& e, const std::string& q, const std::string& firstWord,
                AppLanguage language) {
    const std::string name = unicodeLowercased(L10n::localizedProfileName(e.id, e.model, language));
    const std::string display = unicodeLowercased(e.displayName(language));
    if (q == e.normalizedFullName || q == e.normalizedModelName || q == display || q == name) return 100;
    if (e.normalizedModelName.starts_with(q) || e.normalizedFullName.starts_with(q)) return 80;
    if (name.starts_with(q) || display.starts_with(q)) return 80;
    // Looks at the first word alone, so a brand followed by part of a model name still gets 55.
    if (unicodeLowercased(e.brand).starts_with(firstWord)) return 55;
    if (contains(e.normalizedModelName, q) || contains(name, q)) return 45;
    // The caller has already found every word in the search text, so what is left matched
    // elsewhere, for instance in a keyword or the summary.
    return 20;
}

/// n holds w as a whole word: equal, or w between blanks inside n between blanks.
bool holdsWord(const std::string& n, const std::string& w) {
    // The added blanks let a word at either end match: "pro" is found in "air pro" but not in
    // "probe".
    return n == w || contains(" " + n + " ", " " + w + " ");
}

// These have to equal the ids in the catalogue exactly; an id that no entry carries ends in no
// hardware match.
constexpr std::string_view studioDisplayID = "apple_studio_display";
constexpr std::string_view iMacID = "apple_imac_24";
constexpr std::string_view pro16IntelID = "apple_macbook_pro_16_intel";
constexpr std::string_view pro16ID = "apple_macbook_pro_16_m1_m5";
constexpr std::string_view pro14ID = "apple_macbook_pro_14_m1_m5";
constexpr std::string_view pro13ID = "apple_macbook_pro_13_intel_m2";
constexpr std::string_view air15ID = "apple_macbook_air_15_m2_m5";
constexpr std::string_view air13M1ID = "apple_macbook_air_13_m1";
constexpr std::string_view air13ID = "apple_macbook_air_13_m2_m5";

// The model lists are in lower case because the identifier is lower-cased before the lookup.
constexpr std::array<std::string_view, 6> iMacModels = {"imac21,1", "imac21,2", "mac15,4",
                                                        "mac15,5",  "mac16,2",  "mac16,3"};
constexpr std::array<std::string_view, 2> pro16IntelModels = {"macbookpro16,1", "macbookpro16,4"};
constexpr std::array<std::string_view, 12> pro16Models = {
    "macbookpro18,1", "macbookpro18,2", "mac14,6", "mac14,10", "mac15,7", "mac15,9",
    "mac15,11",       "mac16,5",        "mac16,7", "mac17,7",  "mac17,9", "mac17,11"};
constexpr std::array<std::string_view, 15> pro14Models = {
    "macbookpro18,3", "macbookpro18,4", "mac14,5", "mac14,9", "mac15,3", "mac15,6", "mac15,8", "mac15,10",
    "mac16,1",        "mac16,6",        "mac16,8", "mac17,2", "mac17,6", "mac17,8", "mac17,10"};
constexpr std::array<std::string_view, 6> pro13Models = {"macbookpro15,2", "macbookpro15,4", "macbookpro16,2",
                                                         "macbookpro16,3", "macbookpro17,1", "mac14,7"};
constexpr std::array<std::string_view, 5> air15Models = {"mac14,15", "mac15,13", "mac16,13", "mac17,4",
                                                         "mac17,5"};
constexpr std::array<std::string_view, 4> air13Models = {"mac14,2", "mac15,12", "mac16,12", "mac17,3"};

// Expects a name already in lower case. The order of the tests matters, as several would accept
// the same machine and the first one decides.
std::optional<std::string_view> hardwareIdentifier(std::string_view name,
                                                   const std::optional<std::string>& given) {
    // Decided by the name alone, before the Mac's own model is read, since that model says nothing
    // about an attached display.
    if (contains(name, "studio display")) return studioDisplayID;
    const std::string model =
        unicodeLowercased(trimmingWhitespaceAndNewlines(given ? *given : readHardwareModel()));
    const bool pro = contains(name, "macbook pro") || contains(name, "macbookpro");
    const bool air = contains(name, "macbook air") || contains(name, "macbookair");
    if (contains(name, "imac") || isOneOf(model, iMacModels) || model.starts_with("imac")) return iMacID;
    // Must come before the general 16-inch test, which would claim a "macbook pro 16" with the
    // model "macbookpro16,1" because of its name.
    if (isOneOf(model, pro16IntelModels)) return pro16IntelID;
    if (isOneOf(model, pro16Models) || (contains(name, "16") && !contains(name, "intel"))) return pro16ID;
    if (isOneOf(model, pro14Models) || (pro && contains(name, "14"))) return pro14ID;
    if (isOneOf(model, pro13Models) || (pro && contains(name, "13"))) return pro13ID;
    if (isOneOf(model, air15Models) || (air && contains(name, "15"))) return air15ID;
    // Has to precede the next test, where any name with "macbook air" would lead to the newer
    // 13-inch entry.
    if (model == "macbookair10,1") return air13M1ID;
    if (isOneOf(model, air13Models) || air) return air13ID;
    // Serves models of this family that the lists don't contain. "mac17,20" with the name
    // "speakers" has no size to go by and gets the 14-inch Pro.
    if (model.starts_with("mac17,")) {
        if (contains(name, "air")) return contains(name, "15") ? air15ID : air13ID;
        return contains(name, "16") ? pro16ID : pro14ID;
    }
    if (pro || contains(name, "macbook")) return pro14ID;
    // Neither name nor model is recognized; matchingEntry then goes on to compare names.
    return std::nullopt;
}

// The first entry wins if an id occurs twice.
std::optional<ReferenceProfileEntry> entryWithID(std::string_view id,
                                                 std::span<const ReferenceProfileEntry> entries) {
    for (const ReferenceProfileEntry& e : entries)
        if (e.id == id) return e;
    return std::nullopt;
}

} // namespace

std::vector<ReferenceProfileEntry> search(std::string_view query,
                                          ReferenceProfileCategoryFilter categoryFilter, AppLanguage language,
                                          std::span<const ReferenceProfileEntry> entries) {
    std::vector<ReferenceProfileEntry> admitted;
    for (const ReferenceProfileEntry& e : entries)
        if (admits(categoryFilter, e.category)) admitted.push_back(e);
    const std::string q = unicodeLowercased(trimmingWhitespaceAndNewlines(query));
    // A blank query returns all entries of the category in the order they were passed, without
    // ranking.
    if (q.empty()) return admitted;
    const std::vector<std::string> words = queryWords(q);
    // Catches queries made of separators only, such as "/". Without it every entry would pass the
    // all_of test and words.front() would read from an empty vector.
    if (words.empty()) return admitted;

    // The stored search text already covers the entry's own wording. Other languages add their
    // texts to it, so the original words still find the entry.
    const bool localized = resolved(language) != AppLanguage::en;
    struct Scored {
        int score;
        const ReferenceProfileEntry* entry;
    };
    std::vector<Scored> found;
    for (const ReferenceProfileEntry& e : admitted) {
        std::string haystack = e.searchHaystack;
        if (localized) {
            haystack += " " + unicodeLowercased(e.displayName(language));
            haystack += " " + unicodeLowercased(L10n::localizedProfileSummary(e.id, e.summary, language));
            haystack += " " + unicodeLowercased(localizedTitle(e.category, language));
        }
        // Words match as parts of the text and in any order.
        if (!std::all_of(words.begin(), words.end(),
                         [&](const std::string& w) { return contains(haystack, w); }))
            continue;
        // Points into `admitted`, which must not grow or be reordered from here on.
        found.push_back({searchScore(e, q, words.front(), language), &e});
    }
    // Higher scores first, then by normalized full name; the stable sort keeps the incoming order
    // for entries equal in both.
    std::stable_sort(found.begin(), found.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.entry->normalizedFullName < b.entry->normalizedFullName;
    });
    std::vector<ReferenceProfileEntry> out;
    out.reserve(found.size());
    for (const Scored& s : found)
        out.push_back(*s.entry);
    return out;
}

std::optional<ReferenceProfileEntry> matchingEntry(std::string_view deviceName, bool isBuiltIn,
                                                   const std::optional<std::string>& hardwareModel,
                                                   std::span<const ReferenceProfileEntry> entries) {
    if (entries.empty()) return std::nullopt;
    const std::string n = DeviceProfileMatcher::normalizeDeviceName(deviceName);
    // The headphone jack is a built-in output too; the speakers' correction does not belong
    // on headphones.
    const bool builtInSpeakers = isBuiltIn && !DeviceKindKeywords::containsLocalizedHeadphoneKeyword(n);
    // Built-in speakers get here whatever their name, so "speakers" can be identified by the model
    // alone. If no entry is found, the name comparison below still gets its turn.
    if (builtInSpeakers || contains(n, "macbook") || contains(n, "imac") || contains(n, "studio display"))
        if (auto entry = detectMacHardwareEntry(n, hardwareModel, entries)) return entry;
    // Comes after the hardware lookup, because a built-in output with an empty name can still be
    // recognized by its model.
    if (n.empty()) return std::nullopt;

    int64_t bestScore = 0;
    const ReferenceProfileEntry* best = nullptr;
    for (const ReferenceProfileEntry& e : entries) {
        // Listening styles don't describe a device, and MacBook corrections are left to the
        // built-in speakers.
        if (e.category == ReferenceProfileCategory::listening) continue;
        if (e.category == ReferenceProfileCategory::macbook && !builtInSpeakers) continue;
        int64_t score = 0;
        if (n == e.normalizedFullName || n == e.normalizedModelName) {
            // An exact name starts at 1000, far above the partial matches of ordinary names.
            score = static_cast<int64_t>(graphemeCount(e.normalizedFullName)) + 1000;
        } else {
            for (const std::string& keyword : e.matchKeywords) {
                const std::string w = DeviceProfileMatcher::normalizeDeviceName(keyword);
                const auto chars = static_cast<int64_t>(graphemeCount(w));
                // Ten points per character let the more specific wording win: a keyword of 12
                // characters scores 420, one of 5 scores 350. The minimum length keeps very short
                // keywords from matching by chance.
                if (chars >= 3 && holdsWord(n, w)) score = std::max(score, 10 * chars + 300);
            }
            const auto modelChars = static_cast<int64_t>(graphemeCount(e.normalizedModelName));
            // For the same length a model name counts less than a keyword, and a full name more:
            // at ten characters 360, 400 and 440.
            if (modelChars >= 4 && holdsWord(n, e.normalizedModelName))
                score = std::max(score, 10 * modelChars + 260);
            const auto fullChars = static_cast<int64_t>(graphemeCount(e.normalizedFullName));
            if (fullChars >= 5 && holdsWord(n, e.normalizedFullName))
                score = std::max(score, 10 * fullChars + 340);
        }
        // Strictly greater, so the earlier entry wins a tie.
        if (score > bestScore) {
            bestScore = score;
            best = &e;
        }
    }
    // The smallest partial score is 300, from a model name of four characters. If that minimum
    // were lowered to 2, the floor would come into play: 10 * 2 + 260 = 280 is rejected.
    if (!best || bestScore < 290) return std::nullopt;
    return *best;
}

// Callers must pass the name in lower case, as matchingEntry does with its normalized one. A
// recognized machine still gives no result if its id is not among the entries.
std::optional<ReferenceProfileEntry> detectMacHardwareEntry(std::string_view deviceName,
                                                            const std::optional<std::string>& hardwareModel,
                                                            std::span<const ReferenceProfileEntry> entries) {
    const auto id = hardwareIdentifier(deviceName, hardwareModel);
    if (!id) return std::nullopt;
    return entryWithID(*id, entries);
}

} // namespace tavrix::ReferenceProfileCatalogStore
