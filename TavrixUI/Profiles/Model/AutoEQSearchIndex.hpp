#pragma once
// Search over the online catalogue as the user types: model names matched whole, by prefix,
// inside, without blanks, or word by word (with a few shorthand aliases), optionally within
// one source chip, ranked by match and by how far the source is trusted. Every text of the
// catalogue is normalized once when the index is built; a search normalizes only the query
// and makes one pass over the items. Immutable once built: searches run on any thread, several
// at once.

#include "TavrixUI/Profiles/Model/AutoEQCatalogEntry.hpp"
#include "TavrixUI/Profiles/Model/AutoEQSourceFilter.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class AutoEQSearchIndex {
public:
    struct IndexedItem {
        AutoEQCatalogEntry entry;
        std::string normalizedModel;
        std::string compactModel;
        std::vector<std::string> modelWords;
        /// The normalized source label: source and rig words.
        std::string normalizedSourceRig;
        // Kept so ranking and filtering touch no text.
        int sourcePriority = 0;
        AutoEQSourceFilter sourceChip = AutoEQSourceFilter::other;
        /// Characters of the model name, at most 60.
        int lengthPenalty = 0;
        /// The model name's case-insensitive collation key.
        std::string sortKey;
    };

    explicit AutoEQSearchIndex(std::vector<AutoEQCatalogEntry> entries);

    const std::vector<IndexedItem>& items() const { return items_; }
    /// The catalogue as given.
    const std::vector<AutoEQCatalogEntry>& entries() const { return entries_; }

    /// At most max(limit, 1) entries, best first. An empty normalized query gives the chip's
    /// entries in catalogue order: higher source priority first, then model name.
    std::vector<AutoEQCatalogEntry> search(std::string_view query, AutoEQSourceFilter filter, int limit) const;

    /// What `search` ranks an item by for a query that normalizes to some text: the match's
    /// base score plus the source priority less the model name's length (at most 60); none
    /// when the item is no result.
    static std::optional<int> score(const IndexedItem& item, std::string_view query);

    /// Lowered; every run of scalars that are no letter, mark or digit becomes one blank;
    /// trimmed. "Model-X (2nd Gen.)" -> "model x 2nd gen".
    static std::string normalize(std::string_view text);
    /// Only the letters, marks and digits.
    static std::string compact(std::string_view text);
    /// What a query word may stand for, the word itself first; empty for a word that is no
    /// alias (it then stands for itself alone).
    static std::span<const std::string_view> modelAliases(std::string_view word);

private:
    std::vector<AutoEQCatalogEntry> entries_;
    std::vector<IndexedItem> items_;
    /// Item positions in catalogue order.
    std::vector<uint32_t> catalogueOrder_;
};

} // namespace tavrix
