/*
 * Ranks catalogue entries against a typed query. The constructor derives lowered, blank-free and
 * word-split forms of each model name, plus a sort key and a catalogue order. A search brings the
 * query into the same forms, gives each admitted item a base score from the strictest match that
 * holds, adjusts it by source priority and name length, and orders only the results it returns. An
 * empty normalized query skips scoring and walks the catalogue order. Item positions are shared
 * between the entries, the items and that order, so these must not change separately.
 */
#include "TavrixUI/Profiles/Model/AutoEQSearchIndex.hpp"

#include "TavrixShared/Support/Unicode.hpp"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tavrix {

namespace {

// Large enough to cross neighbouring match tiers: at equal priority, a 540 match on a 60-character
// name gets 480 and loses to a 490 match on a 5-character name, which gets 485.
constexpr int maxLengthPenalty = 60;

// Marks count too, so a combining accent stays with its letter and does not split the word.
bool isAlphanumeric(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

/// Calls `each(scalar, start, end)` for every scalar of valid UTF-8 text; an ill-formed byte
/// counts as one non-alphanumeric scalar.
template <class F> void forEachScalar(std::string_view text, F&& each) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past the sequence it read and sets c negative when that is ill-formed, which is
        // why callers test c >= 0 before asking for its category.
        U8_NEXT(bytes, i, length, c);
        each(c, size_t(start), size_t(i));
    }
}

// The count tells how many slots are filled. The unused ones are empty views, and an empty text
// would be found in every model name.
struct Alias {
    std::string_view word;
    std::array<std::string_view, 3> alternatives;
    size_t count;
};

// Alternatives are compared with normalized text, so they must be lower case with single blanks:
// "ATH-M50x" is searched as "ath m50x".
constexpr Alias aliases[] = {
    {"qc", {"qc", "quietcomfort"}, 2},          {"app2", {"app2", "airpods pro 2"}, 2},
    {"app", {"app", "airpods pro"}, 2},         {"apm", {"apm", "airpods max"}, 2},
    {"xm3", {"xm3", "1000xm3"}, 2},             {"xm4", {"xm4", "1000xm4"}, 2},
    {"xm5", {"xm5", "1000xm5"}, 2},             {"m50x", {"m50x", "ath m50x", "athm50x"}, 3},
    {"m40x", {"m40x", "ath m40x", "athm40x"}, 3},
};

struct QueryWord {
    struct Alternative {
        std::string_view text;
        // True from three characters on. Shorter texts would match by chance across a removed
        // blank, as "m5" does in "atom5" from "atom 5".
        bool longEnoughForCompact;
    };
    std::vector<Alternative> alternatives;
};

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

enum class WordMatch { allAtWordStarts, allInModel, someInSourceOnly, missing };

// Each query word must be found in the model name or, failing that, in the source label; the first
// one found in neither ends the match. One word found only in the source lowers the result for the
// whole query.
WordMatch matchWords(const std::vector<QueryWord>& words, const AutoEQSearchIndex::IndexedItem& item) {
    bool allInModel = true;
    bool allAtStart = true;
    for (const QueryWord& word : words) {
        bool inModel = false;
        for (const auto& alt : word.alternatives)
            if (contains(item.normalizedModel, alt.text) ||
                (alt.longEnoughForCompact && contains(item.compactModel, alt.text))) {
                inModel = true;
                break;
            }
        if (inModel) {
            // Any alternative may start a model word, not only the one that was found.
            bool atStart = false;
            // An alternative with a blank in it can never start a single model word. So "apm"
            // finds "airpods max" through its alias, yet the result is allInModel and not
            // allAtWordStarts.
            for (const auto& alt : word.alternatives)
                for (const std::string& modelWord : item.modelWords)
                    atStart = atStart || std::string_view(modelWord).starts_with(alt.text);
            allAtStart = allAtStart && atStart;
            continue;
        }
        bool inSource = false;
        for (const auto& alt : word.alternatives) inSource = inSource || contains(item.normalizedSourceRig, alt.text);
        if (!inSource) return WordMatch::missing;
        allInModel = false;
        allAtStart = false;
    }
    if (!allInModel) return WordMatch::someInSourceOnly;
    return allAtStart ? WordMatch::allAtWordStarts : WordMatch::allInModel;
}

/// A query normalized once for a whole pass over the items.
struct PreparedQuery {
    std::string q;
    std::string c;
    bool compactLong = false;
    std::vector<std::string> wordTexts;
    /// Their alternatives point into `wordTexts` or the alias table.
    std::vector<QueryWord> words;

    explicit PreparedQuery(std::string_view query) : q(AutoEQSearchIndex::normalize(query)) {
        // Taken from the normalized text, so this form is lowered as well.
        c = AutoEQSearchIndex::compact(q);
        compactLong = graphemeCount(c) >= 3;
        for (size_t start = 0; start < q.size();) {
            size_t blank = q.find(' ', start);
            if (blank == std::string::npos) blank = q.size();
            if (blank > start) wordTexts.push_back(q.substr(start, blank - start));
            start = blank + 1;
        }
        // Views into wordTexts are taken only once it is complete, since a later push_back could
        // move its strings and leave them dangling.
        words.reserve(wordTexts.size());
        for (const std::string& text : wordTexts) {
            QueryWord word;
            const auto aliases = AutoEQSearchIndex::modelAliases(text);
            if (aliases.empty()) word.alternatives.push_back({text, graphemeCount(text) >= 3});
            for (std::string_view alt : aliases) word.alternatives.push_back({alt, graphemeCount(alt) >= 3});
            words.push_back(std::move(word));
        }
    }
    // A copy's views would still point into the strings of the object it was copied from.
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;
};

/// The base score of an item for the query, 0 when it is no result.
int baseScore(const AutoEQSearchIndex::IndexedItem& item, const PreparedQuery& query) {
    // Tests run from strictest to loosest and the first hit decides. For the model "wh 1000xm4",
    // "wh1000xm4" gives 1200, "wh1000" 820, "xm4" 540, "h1000" 490 and "1000xm4 wh" 430. Callers
    // turn away an empty query first, as it would be a prefix of every name.
    const std::string_view q = query.q;
    const std::string_view c = query.c;
    const std::string_view model = item.normalizedModel;
    const std::string_view compactModel = item.compactModel;
    if (model == q || (!c.empty() && compactModel == c)) return 1200;
    if (model.starts_with(q) || (!c.empty() && compactModel.starts_with(c))) return 820;
    if (contains(model, q)) return 540;
    if (query.compactLong && contains(compactModel, c)) return 490;
    switch (matchWords(query.words, item)) {
    case WordMatch::allAtWordStarts: return 430;
    case WordMatch::allInModel: return 310;
    case WordMatch::someInSourceOnly: return 160;
    case WordMatch::missing: return 0;
    }
    return 0;
}

/// The score of an item that is a result: longer names rank a little lower.
int rankedScore(const AutoEQSearchIndex::IndexedItem& item, int base) {
    return base + item.sourcePriority - item.lengthPenalty;
}

// Null when ICU provides no collator. The constructor uses one collator for all items, so the keys
// within an index are of one kind and can be compared.
std::unique_ptr<icu::Collator> caseInsensitiveCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !collator) return nullptr;
    // Secondary strength: letters and accents count, letter case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

std::string sortKey(const icu::Collator* collator, std::string_view text) {
    if (!collator) return unicodeLowercased(text);
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::string key(64, '\0');
    // ICU returns the full length needed even when the buffer is too small, so a key longer than
    // 64 bytes is made again in a buffer of the right size.
    int32_t length = collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (size_t(length) > key.size()) {
        key.resize(size_t(length));
        length = collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    // The key ends in a zero byte, which would only tie.
    key.resize(length > 0 ? size_t(length - 1) : 0);
    return key;
}

} // namespace

std::string AutoEQSearchIndex::normalize(std::string_view text) {
    const std::string lowered = unicodeLowercased(text);
    std::string out;
    out.reserve(lowered.size());
    bool previousAlphanumeric = false;
    forEachScalar(lowered, [&](UChar32 c, size_t start, size_t end) {
        if (c >= 0 && isAlphanumeric(c)) {
            out.append(lowered, start, end - start);
            previousAlphanumeric = true;
        } else {
            // Added only right after a letter, mark or digit: leading separators add nothing and "
            // (" adds one blank. A trailing run leaves a single blank, removed below.
            if (previousAlphanumeric) out += ' ';
            previousAlphanumeric = false;
        }
    });
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Does not lower the text. The callers here pass normalized text, from which this takes out just
// the blanks.
std::string AutoEQSearchIndex::compact(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachScalar(text, [&](UChar32 c, size_t start, size_t end) {
        if (c >= 0 && isAlphanumeric(c)) out.append(text.substr(start, end - start));
    });
    return out;
}

// The comparison is exact, so the word must already be normalized. The span points into the static
// table and stays valid.
std::span<const std::string_view> AutoEQSearchIndex::modelAliases(std::string_view word) {
    for (const Alias& alias : aliases)
        if (alias.word == word) return {alias.alternatives.data(), alias.count};
    return {};
}

AutoEQSearchIndex::AutoEQSearchIndex(std::vector<AutoEQCatalogEntry> entries) : entries_(std::move(entries)) {
    const auto collator = caseInsensitiveCollator();
    items_.reserve(entries_.size());
    // Reads the member, because the parameter has been moved from.
    for (const AutoEQCatalogEntry& entry : entries_) {
        IndexedItem item;
        item.entry = entry;
        item.normalizedModel = normalize(entry.modelName);
        item.compactModel = compact(item.normalizedModel);
        for (size_t start = 0; start < item.normalizedModel.size();) {
            size_t blank = item.normalizedModel.find(' ', start);
            if (blank == std::string::npos) blank = item.normalizedModel.size();
            if (blank > start) item.modelWords.push_back(item.normalizedModel.substr(start, blank - start));
            start = blank + 1;
        }
        item.normalizedSourceRig = normalize(entry.sourceLabel());
        item.sourcePriority = entry.sourcePriority();
        item.sourceChip = autoEQSourceChip(entry.source);
        item.lengthPenalty = int(std::min<size_t>(graphemeCount(entry.modelName), maxLengthPenalty));
        item.sortKey = sortKey(collator.get(), entry.modelName);
        items_.push_back(std::move(item));
    }
    catalogueOrder_.resize(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) catalogueOrder_[i] = uint32_t(i);
    // Stable, so entries with equal priority and key keep the order they were given in.
    std::stable_sort(catalogueOrder_.begin(), catalogueOrder_.end(), [&](uint32_t a, uint32_t b) {
        const IndexedItem& x = items_[a];
        const IndexedItem& y = items_[b];
        if (x.sourcePriority != y.sourcePriority) return x.sourcePriority > y.sourcePriority;
        return x.sortKey < y.sortKey;
    });
}

std::vector<AutoEQCatalogEntry> AutoEQSearchIndex::search(std::string_view query, AutoEQSourceFilter filter,
                                                          int limit) const {
    // A limit of zero or less still gives one entry.
    const size_t wanted = size_t(std::max(limit, 1));
    const auto admitted = [filter](const IndexedItem& item) {
        return filter == AutoEQSourceFilter::all || item.sourceChip == filter;
    };
    std::vector<AutoEQCatalogEntry> out;
    const PreparedQuery prepared(query);
    // Also reached by a query of punctuation alone, such as "--".
    if (prepared.q.empty()) {
        for (uint32_t i : catalogueOrder_) {
            if (out.size() == wanted) break;
            if (admitted(items_[i])) out.push_back(items_[i].entry);
        }
        return out;
    }

    // Holds a position instead of an entry, so entries are copied only for the results returned.
    struct Scored {
        int score;
        uint32_t item;
    };
    std::vector<Scored> results;
    results.reserve(std::min<size_t>(items_.size(), 256));
    for (size_t i = 0; i < items_.size(); ++i) {
        const IndexedItem& item = items_[i];
        if (!admitted(item)) continue;
        const int base = baseScore(item, prepared);
        // The base score alone decides whether an item is a result; a long name or low priority
        // can move it down but not drop it.
        if (base > 0) results.push_back({rankedScore(item, base), uint32_t(i)});
    }
    const auto better = [&](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        const IndexedItem& x = items_[a.item];
        const IndexedItem& y = items_[b.item];
        if (x.sourcePriority != y.sourcePriority) return x.sourcePriority > y.sourcePriority;
        if (x.sortKey != y.sortKey) return x.sortKey < y.sortKey;
        // The position settles the last ties. Without it equal results could come out in any
        // order, as partial_sort is not stable.
        return a.item < b.item;
    };
    // Only the shown part needs its order.
    const size_t shown = std::min(wanted, results.size());
    std::partial_sort(results.begin(), results.begin() + ptrdiff_t(shown), results.end(), better);
    out.reserve(shown);
    for (size_t i = 0; i < shown; ++i) out.push_back(items_[results[i].item].entry);
    return out;
}

// Uses the same two scoring steps as a search but applies no source filter. Each call prepares the
// query anew.
std::optional<int> AutoEQSearchIndex::score(const IndexedItem& item, std::string_view query) {
    const PreparedQuery prepared(query);
    if (prepared.q.empty()) return std::nullopt;
    const int base = baseScore(item, prepared);
    if (base == 0) return std::nullopt;
    return rankedScore(item, base);
}

} // namespace tavrix
