/*
 * Turns localization keys into their names and back, using one macro list for the names. A key's
 * numeric value indexes the name table, while the reverse lookup searches a sorted copy built on
 * first use. A separate fixed list marks the keys that have plural variants.
 */
#include "TavrixShared/Localization/L10nKey.hpp"

#include <algorithm>
#include <utility>

namespace tavrix {

namespace {
// Each list entry is turned into a string in list order, so the enum must number its keys from 0
// in that same order.
constexpr std::array<std::string_view, kL10nKeyCount> kNames = {
#define TAVRIX_L10N_KEY_NAME(name) #name,
    TAVRIX_L10N_KEYS(TAVRIX_L10N_KEY_NAME)
#undef TAVRIX_L10N_KEY_NAME
};

struct SortedNames {
    std::array<std::pair<std::string_view, L10nKey>, kL10nKeyCount> entries;
    SortedNames() {
        for (size_t i = 0; i < kL10nKeyCount; ++i) entries[i] = {kNames[i], static_cast<L10nKey>(i)};
        std::sort(entries.begin(), entries.end());
    }
};
} // namespace

// A value cast from a number past the last key gives an empty view, not a read beyond the table.
std::string_view toRaw(L10nKey key) {
    const auto i = static_cast<size_t>(key);
    return i < kL10nKeyCount ? kNames[i] : std::string_view{};
}

std::optional<L10nKey> l10nKeyFromRaw(std::string_view raw) {
    static const SortedNames sorted;
    auto it = std::lower_bound(sorted.entries.begin(), sorted.entries.end(), raw,
                               [](const auto& e, std::string_view r) { return e.first < r; });
    // lower_bound stops at the first name not less than `raw`, so a mere prefix of a name also
    // lands on an entry; only equality counts as found.
    if (it == sorted.entries.end() || it->first != raw) return std::nullopt;
    return it->second;
}

const std::array<L10nKey, kL10nKeyCount>& allL10nKeys() {
    static const auto all = [] {
        std::array<L10nKey, kL10nKeyCount> a{};
        for (size_t i = 0; i < kL10nKeyCount; ++i) a[i] = static_cast<L10nKey>(i);
        return a;
    }();
    return all;
}

const std::array<L10nKey, 15>& pluralKeys() {
    // The size is fixed at 15: with fewer entries, the remainder would be value-initialized to key
    // 0, which would then count as plural.
    static constexpr std::array<L10nKey, 15> keys = {
        L10nKey::bandCount,           L10nKey::filterCount,
        L10nKey::truncatedFilterCount, L10nKey::presetCount,
        L10nKey::appRuleCount,        L10nKey::diagFramesCount,
        L10nKey::diagTapsCount,       L10nKey::importSheetSummary,
        L10nKey::importTruncatedWarning, L10nKey::importSuccessBanner,
        L10nKey::autoEQBandsSummary,  L10nKey::settingsBackupImportSuccess,
        L10nKey::validationLineLimitExceeded, L10nKey::validationLineTooLong,
        L10nKey::validationTooManyBands,
    };
    return keys;
}

bool isPluralized(L10nKey key) {
    const auto& keys = pluralKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace tavrix
