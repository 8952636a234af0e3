/*
 * Answers questions about a filter type's texts and starting Q from one table row, found by the
 * enum value, while the type recommendation rests on frequency limits alone.
 */
#include "TavrixShared/Model/FilterType.hpp"

#include "TavrixShared/Localization/L10n.hpp"

#include <cmath>

namespace tavrix {

namespace {
struct Row {
    std::string_view label, shortLabel;
    L10nKey key, shortKey;
    double creationQ;
};
const Row& row(FilterType t) {
    // Rows are indexed by the enum value, so their order must follow `FilterType`: notch has the
    // value 5 and reads the sixth row, with a Q of 4.0. A new type needs its row at the matching
    // position.
    static const Row rows[] = {
        {"LowShelf", "Low", L10nKey::filterTypeLowShelf, L10nKey::filterShortLowShelf, 0.71},
        {"Peaking", "Peak", L10nKey::filterTypePeaking, L10nKey::filterShortPeaking, 1.0},
        {"HighShelf", "High", L10nKey::filterTypeHighShelf, L10nKey::filterShortHighShelf, 0.71},
        {"HighPass", "HPF", L10nKey::filterTypeHighPass, L10nKey::filterShortHighPass, 0.71},
        {"LowPass", "LPF", L10nKey::filterTypeLowPass, L10nKey::filterShortLowPass, 0.71},
        {"Notch", "Notch", L10nKey::filterTypeNotch, L10nKey::filterShortNotch, 4.0},
        {"BandPass", "BPF", L10nKey::filterTypeBandPass, L10nKey::filterShortBandPass, 1.0},
        {"AllPass", "APF", L10nKey::filterTypeAllPass, L10nKey::filterShortAllPass, 1.0},
    };
    return rows[static_cast<int>(t)];
}
} // namespace

std::string_view label(FilterType t) { return row(t).label; }
std::string_view shortLabel(FilterType t) { return row(t).shortLabel; }
std::string localizedLabel(FilterType t, AppLanguage lang) { return L10n::tr(row(t).key, lang); }
std::string localizedShortLabel(FilterType t, AppLanguage lang) { return L10n::tr(row(t).shortKey, lang); }
double defaultCreationQ(FilterType t) { return row(t).creationQ; }

// Both limits themselves belong to peaking: 80 Hz and 10000 Hz give peaking, 79.9 Hz a low shelf.
FilterType recommendedType(double hz) {
    if (!std::isfinite(hz)) return FilterType::peaking;
    if (hz < 80) return FilterType::lowshelf;
    if (hz > 10000) return FilterType::highshelf;
    return FilterType::peaking;
}

} // namespace tavrix
