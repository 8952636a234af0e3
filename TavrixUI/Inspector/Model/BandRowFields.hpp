#pragma once
// What a band row of the list mode derives from its band: its position, the dynamic badge, the
// texts and colours of its three value columns and the note that stands in for the gain of a
// type without one. The row's edits use the dock's band actions with the row's own undo keys.
// Qt-free. Main thread only (reads the store).

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <optional>
#include <string>

namespace tavrix {

class EQStore;

namespace BandRowFields {
/// The position of the band with `bandID` in the store's preset; 0 when it is gone.
size_t rowIndex(const EQStore& store, const UUID& bandID);

struct DynamicBadge {
    std::string text;
    /// A cut draws in cyan, zero or a boost in the warning colours.
    bool isCut = false;
    bool operator==(const DynamicBadge&) const = default;
};
/// "D%+.1f" of the clamped range while the band's dynamic EQ is active; none otherwise.
std::optional<DynamicBadge> dynamicBadge(const EQBand& band);

/// "1 kHz (B5)", "+3.0 dB", "0.71".
std::string valueText(const EQBand& band, DockQuantity quantity);
/// The gain's colour: label ink within a tenth of 0 dB, the band's colour above, blue below.
PaletteColor gainColor(const EQBand& band, size_t index, const ThemePalette& palette);
} // namespace BandRowFields

/// The text shown instead of a gain for a type without one.
std::string nonGainLabel(FilterType type, AppLanguage lang);

} // namespace tavrix
