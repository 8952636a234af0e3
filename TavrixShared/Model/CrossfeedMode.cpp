/*
 * Keeps each crossfeed mode's gains and label key in one constant table, which the label and gain
 * functions read by mode.
 */
#include "TavrixShared/Model/CrossfeedMode.hpp"

#include "TavrixShared/Localization/L10n.hpp"

namespace tavrix {

namespace {
struct Row {
    double bleed, direct, directHigh;
    L10nKey key;
};
// Rows follow the enum's order, since the mode's value is the index. Bleed and direct add up to 1
// in each row, as in 0.265 + 0.735.
constexpr Row rows[] = {
    {0.0, 1.0, 1.0, L10nKey::crossfeedOff},
    {0.17, 0.83, 0.995, L10nKey::crossfeedGentle},
    {0.265, 0.735, 0.995, L10nKey::crossfeedStudio},
};
const Row& row(CrossfeedMode m) noexcept TAVRIX_NONBLOCKING { return rows[static_cast<int>(m)]; }
} // namespace

std::string localizedLabel(CrossfeedMode m, AppLanguage lang) { return L10n::tr(row(m).key, lang); }
double bleedGain(CrossfeedMode m) noexcept TAVRIX_NONBLOCKING { return row(m).bleed; }
double directGain(CrossfeedMode m) noexcept TAVRIX_NONBLOCKING { return row(m).direct; }
double directHighGain(CrossfeedMode m) noexcept TAVRIX_NONBLOCKING { return row(m).directHigh; }

} // namespace tavrix
