#pragma once
// What the processing row's crossfeed pill, loudness chip and limiter chip show and do, read
// from the store each time the row is built. Main thread only (they read the store).

#include "TavrixUI/Common/Model/CrossfeedMenu.hpp"
#include "TavrixUI/Store/PillMenuItem.hpp"
#include "TavrixShared/Localization/L10nKey.hpp"

#include <string>
#include <vector>

namespace tavrix {

class EQStore;

struct CrossfeedPillState {
    enum class Look { plain, active, autoPaused };
    Look look = Look::plain;
    std::string icon;
    L10nKey textKey = L10nKey::scenePrefix;
    L10nKey tooltipKey = L10nKey::crossfeedTooltip;
    bool operator==(const CrossfeedPillState&) const = default;
};
CrossfeedPillState crossfeedPillState(const EQStore& store);

struct LoudnessChipState {
    bool enabled = false;
    /// The contour boosts right now: the dot shows.
    bool boosting = false;
    std::string tooltip;
    bool operator==(const LoudnessChipState&) const = default;
};
LoudnessChipState loudnessChipState(const EQStore& store);

/// A preset without a limiter value limits.
bool isLimiterOn(const EQStore& store);
void toggleLimiter(EQStore& store);

} // namespace tavrix
