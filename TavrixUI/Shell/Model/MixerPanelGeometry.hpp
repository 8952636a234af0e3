#pragma once
// Where the mixer panel goes and how large it is: its width by layout mode, its height from the
// content, the screen of the status item's anchor and the frame under that anchor, kept inside
// the screen's visible frame. Pure functions in screen points (bottom-left origin).

#include "TavrixShared/Model/PopoverLayoutMode.hpp"
#include "TavrixShared/Protocol/IPCAnchorRect.hpp"
#include "TavrixUI/Store/ScreenSet.hpp"

#include <optional>

namespace tavrix {

struct PanelSize {
    double width = 0;
    double height = 0;
    bool operator==(const PanelSize&) const = default;
};

constexpr double mixerPanelWidth(PopoverLayoutMode mode) { return mode == PopoverLayoutMode::compact ? 344 : 428; }

/// The panel's size for a mode, from the content's fitting height and its current frame height:
/// a content that reports 80 or less has not laid out yet, so the current height stands in.
PanelSize mixerPanelSize(PopoverLayoutMode mode, double fittingHeight, double currentHeight);

/// The screen of an anchor: the one holding its centre, else the one under the mouse, else the
/// main screen, else the first; none without screens.
const ScreenInfo* screenForAnchor(const ScreenSet& screens, const IPCAnchorRect& anchor);

/// The panel's frame under the anchor on its screen (a fixed rectangle without screens).
ScreenRect mixerPanelFrame(PanelSize content, const IPCAnchorRect& anchor, const ScreenSet& screens);

/// The coalescing of refits: many layout changes in one main-queue turn give one refit.
struct MixerRefitState {
    bool needsRefit = false;
    bool coalesceScheduled = false;
    std::optional<PopoverLayoutMode> lastBuiltPopoverMode;

    /// Marks the refit needed; true when the caller is to queue the one refit block now.
    bool requestRefit(bool panelVisible);
    /// The queued block starts.
    void beginQueuedRefit() { coalesceScheduled = false; }
    /// A size was computed for the mode.
    void didSize(PopoverLayoutMode mode) {
        lastBuiltPopoverMode = mode;
        needsRefit = false;
    }
    /// Showing in a mode the panel was not last sized for, or after a change, refits its width first.
    bool needsWidthFix(PopoverLayoutMode mode) const {
        return !lastBuiltPopoverMode || *lastBuiltPopoverMode != mode || needsRefit;
    }
};

} // namespace tavrix
