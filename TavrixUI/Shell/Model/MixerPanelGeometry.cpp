/*
 * Computes the panel's size and frame from the inputs alone, and tracks whether a refit is due.
 * The frame is found in steps: choose a screen, limit the size to it, then place the panel and
 * clamp its position.
 */
#include "TavrixUI/Shell/Model/MixerPanelGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {
constexpr ScreenRect noScreenVisibleFrame{20, 20, 1280, 800};
}

PanelSize mixerPanelSize(PopoverLayoutMode mode, double fittingHeight, double currentHeight) {
    const double height = fittingHeight > 80 ? fittingHeight : std::max(currentHeight, 240.0);
    return {mixerPanelWidth(mode), height};
}

const ScreenInfo* screenForAnchor(const ScreenSet& screens, const IPCAnchorRect& anchor) {
    const ScreenRect a = ScreenRect::of(anchor);
    if (a.width > 1 && a.height > 1)
        for (const ScreenInfo& s : screens.screens)
            if (s.frame.contains(a.centre())) return &s;
    if (const ScreenInfo* s = screens.underMouse()) return s;
    return screens.main();
}

ScreenRect mixerPanelFrame(PanelSize content, const IPCAnchorRect& anchor, const ScreenSet& screens) {
    const ScreenInfo* screen = screenForAnchor(screens, anchor);
    const ScreenRect v = screen ? screen->visibleFrame : noScreenVisibleFrame;
    const ScreenRect a = ScreenRect::of(anchor);
    const double w = std::max(content.width, 300.0);
    const double h = std::max(content.height, 140.0);
    // With a visible frame from 0 to 1000, an anchor whose bottom is at 976 puts the top at 970;
    // one at 100 is too low to hang from, so the top is 994.
    const double top = a.height > 1 && a.minY() > v.minY() + 120 ? std::min(v.maxY() - 6, a.minY() - 6) : v.maxY() - 6;
    const double width = std::min(w, v.width - 16);
    const double height = std::min(h, v.height - 16);
    const double x0 = a.width > 1 ? a.midX() - width / 2 : v.maxX() - width - 12;
    // In a visible frame from 0 to 1280, a width of 344 centred on 1200 would start at 1028 and is
    // pulled back to 928.
    const double x = std::min(std::max(x0, v.minX() + 8), std::max(v.minX() + 8, v.maxX() - width - 8));
    const double y = std::max(v.minY() + 8, top - height);
    return {std::round(x), std::round(y), std::round(width), std::round(height)};
}

bool MixerRefitState::requestRefit(bool panelVisible) {
    // Set even while hidden, so that needsWidthFix holds at the next showing. While visible, three
    // requests before the queued block starts return true, false, false.
    needsRefit = true;
    if (!panelVisible || coalesceScheduled) return false;
    coalesceScheduled = true;
    return true;
}

} // namespace tavrix
