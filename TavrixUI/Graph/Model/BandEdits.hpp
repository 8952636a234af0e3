#pragma once
// The discrete edits of one band from its handle: the context menu's items, the arrow-key and
// accessibility nudges, and the double-click reset. Each finds the band by id in the store's
// preset when it runs and does nothing when the band is gone. Qt-free. Main thread only.

#include "TavrixUI/Store/PillMenuItem.hpp"
#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace tavrix {

class EQStore;
class HapticPlayer;

/// What one nudge changes; an absent part leaves that parameter alone.
struct BandNudge {
    std::optional<double> gainDeltaDB;
    std::optional<double> freqFactor;
    std::optional<double> qFactor;
    bool operator==(const BandNudge&) const = default;
};

enum class NudgeKey { up, down, left, right };

namespace BandEdits {
/// The arrow keys' steps: up and down move the gain of a gain-type band, else its Q; left and
/// right the frequency. `fine` is Shift or Alt.
BandNudge keyNudge(NudgeKey key, bool fine, FilterType type);
/// The accessibility increment or decrement: gain ±0.5 dB, or frequency × 1.06 / 0.94.
BandNudge accessibilityNudge(bool increment, FilterType type);
/// The id is taken by value: it may name a band of the preset this replaces.
/// Selects the band, applies the nudge with its rounding and limits, and commits it folded into
/// the band's running keyboard step.
void nudge(EQStore& store, UUID bandID, const BandNudge& change);
/// What assistive tools read and set as the handle's value: a gain-type band's gain (-24...+24
/// dB in 0.5 dB steps), any other band's frequency (20...20,000 Hz).
struct BandAccessibleRange {
    double current = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 0;
};
BandAccessibleRange accessibilityRange(const EQBand& band);
/// Writes that value with the nudges' rounding and limits, committed as a nudge is.
void setAccessibilityValue(EQStore& store, UUID bandID, double value);
/// A gain-type band's gain to 0 with the alignment haptic; any other band enabled or disabled.
/// One undo step.
void resetOrToggle(EQStore& store, UUID bandID, HapticPlayer& haptics, double now);

/// The band's context menu, empty when the band is no longer in the preset. `typeGlyph` gives
/// each filter type's menu image.
std::vector<PillMenuItem> contextMenu(EQStore& store, const UUID& bandID, HapticPlayer& haptics,
                                      std::function<double()> uptime,
                                      const std::function<std::optional<PillMenuImage>(FilterType)>& typeGlyph);

/// The handle's spoken label and value.
std::string accessibilityLabel(const EQBand& band, size_t index, AppLanguage lang);
std::string accessibilityValue(const EQBand& band, AppLanguage lang);
} // namespace BandEdits

} // namespace tavrix
