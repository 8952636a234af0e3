/*
 * Sorts a measurement-source label into a chip and gives each chip its caption, both from one
 * constant table. The label is lowered and compared for full equality, so "Crinacle" finds its
 * chip while "crinacle 2" falls to `other`. Filtering reuses that lookup, so besides `all` a
 * source matches exactly one chip.
 */
#include "TavrixUI/Profiles/Model/AutoEQSourceFilter.hpp"

#include "TavrixShared/Services/L10n.hpp"
#include "TavrixShared/Support/Unicode.hpp"

namespace tavrix {

namespace {

struct NamedChip {
    AutoEQSourceFilter filter;
    // Has to be stored already lowered: only the incoming label is folded, so a capital letter
    // here would never match.
    std::string_view loweredSource;
    std::string_view caption;
};

// The two most trusted sources are captioned and matched by the labels the published index
// writes for them.
constexpr NamedChip namedChips[] = {
    {AutoEQSourceFilter::pellucor, "oratory1990", "oratory1990"},
    {AutoEQSourceFilter::ostrevin, "crinacle", "crinacle"},
    {AutoEQSourceFilter::rtings, "rtings", "RTINGS"},
    {AutoEQSourceFilter::innerfidelity, "innerfidelity", "InnerFidelity"},
    {AutoEQSourceFilter::superReview, "super review", "Super Review"},
};

} // namespace

AutoEQSourceFilter autoEQSourceChip(std::string_view source) {
    const std::string lowered = unicodeLowercased(source);
    for (const NamedChip& chip : namedChips)
        if (lowered == chip.loweredSource) return chip.filter;
    return AutoEQSourceFilter::other;
}

bool matches(AutoEQSourceFilter filter, std::string_view source) {
    return filter == AutoEQSourceFilter::all || autoEQSourceChip(source) == filter;
}

std::string chipLabel(AutoEQSourceFilter filter, AppLanguage lang) {
    if (filter == AutoEQSourceFilter::all) return L10n::tr(L10nKey::autoEQCategoryAll, lang);
    for (const NamedChip& chip : namedChips)
        if (chip.filter == filter) return std::string(chip.caption);
    return L10n::tr(L10nKey::autoEQOnlineSourceOther, lang);
}

} // namespace tavrix
