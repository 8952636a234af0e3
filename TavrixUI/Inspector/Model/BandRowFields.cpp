/*
 * Turns one band into the texts, badge and colour a band row draws. The functions are stateless:
 * only rowIndex reads the store, the others work from the band or type passed in. Gains and the
 * dynamic range share one signed format.
 */
#include "TavrixUI/Inspector/Model/BandRowFields.hpp"

#include "TavrixShared/Model/FrequencyText.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <cmath>

namespace tavrix {

namespace BandRowFields {

namespace {

// "%+.1f": the sign always shown; a -0 reads as +0.
std::string signedTenths(double value) {
    // Rounds before choosing the sign, so -0.04 becomes 0 and reads "+0.0" instead of "-0.0".
    const double shown = DockBandActions::round1(value);
    return (shown < 0 ? "" : "+") + fixedText(shown, 1);
}

} // namespace

size_t rowIndex(const EQStore& store, const UUID& bandID) {
    const auto& bands = store.preset().bands;
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i].id == bandID) return i;
    // The first band gives 0 too, so a caller can't tell from the result that the band is missing.
    return 0;
}

std::optional<DynamicBadge> dynamicBadge(const EQBand& band) {
    if (!band.isDynamicActive()) return std::nullopt;
    const double r = band.effectiveDynamicRangeDB();
    return DynamicBadge{"D" + signedTenths(r), r < 0};
}

std::string valueText(const EQBand& band, DockQuantity quantity) {
    switch (quantity) {
    case DockQuantity::frequency: return formatFrequency(band.freq) + " (" + musicalNoteName(band.freq) + ")";
    case DockQuantity::gain: return signedTenths(band.gain) + " dB";
    case DockQuantity::q: return fixedText(band.q, 2);
    }
    return {};
}

PaletteColor gainColor(const EQBand& band, size_t index, const ThemePalette& palette) {
    // Both limits are exclusive: exactly 0.1 or -0.1 dB still draws in label ink.
    if (band.gain > 0.1) return bandColor(index);
    if (band.gain < -0.1) return palette.accentBlue();
    return palette.labelInk();
}

} // namespace BandRowFields

std::string nonGainLabel(FilterType type, AppLanguage lang) {
    switch (type) {
    case FilterType::notch: return L10n::tr(L10nKey::filterNotchLabel, lang);
    case FilterType::bandpass: return L10n::tr(L10nKey::filterBandpassLabel, lang);
    case FilterType::allpass: return L10n::tr(L10nKey::filterAllpassLabel, lang);
    // Types not named above get the cut label, even one with gain, so the caller decides first
    // whether a label applies.
    default: return L10n::tr(L10nKey::filterCutLabel, lang);
    }
}

} // namespace tavrix
