#pragma once
// What one row of a profile's band list shows: the band's number on its band colour, the
// filter type, frequency, gain and Q as texts with their colours. A plain value: any thread.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <string>

namespace tavrix {

struct ProfileBandRow {
    /// From 1.
    std::string number;
    PaletteColor numberFill;
    std::string typeLabel;
    std::string frequency;
    /// "%+.1f dB" for the gain types, an em dash for the others.
    std::string gain;
    PaletteColor gainColor;
    std::string q;

    /// The row of the band at `index` (from 0) of a preset.
    static ProfileBandRow of(size_t index, const EQBand& band, AppLanguage language,
                             const ThemePalette& palette);
};

} // namespace tavrix
