/*
 * Builds the texts and colours of one band row, choosing the gain text and its colour together by
 * whether the filter type uses gain.
 */
#include "TavrixUI/Profiles/Model/ProfileBandRow.hpp"

#include "TavrixShared/Model/FrequencyText.hpp"
#include "TavrixShared/Support/PrintfFormat.hpp"

#include <array>

namespace tavrix {

namespace {

std::string formatted(std::string_view format, double value) {
    const std::array<FormatArg, 1> args = {value};
    return formatPrintf(format, args).value_or("");
}

} // namespace

ProfileBandRow ProfileBandRow::of(size_t index, const EQBand& band, AppLanguage language,
                                  const ThemePalette& palette) {
    ProfileBandRow row;
    row.number = std::to_string(index + 1);
    row.numberFill = bandColor(index);
    row.typeLabel = localizedLabel(band.type, language);
    row.frequency = formatFrequency(band.freq);
    if (usesGain(band.type)) {
        row.gain = formatted("%+.1f dB", band.gain);
        // The sign is taken from the unrounded gain: 0 is green, while -0.04 is orange although
        // only one decimal is printed.
        row.gainColor = band.gain >= 0 ? palette.accentGreen() : palette.accentOrange();
    } else {
        row.gain = "\u2014";
        row.gainColor = palette.mutedInk();
    }
    // Q is shown for every filter type, including those whose gain is a dash.
    row.q = formatted("Q %.2f", band.q);
    return row;
}

} // namespace tavrix
