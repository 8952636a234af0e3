#pragma once
// What the platform says about appearance, read where the views need it. Qt 6.4 has no
// colour-scheme query, so dark is read from the application palette. There is no reduced-
// transparency setting here; translucency is also unavailable on an X display without a
// compositing manager (no owner of the screen's _NET_WM_CM_S selection), where a translucent
// window is blended over black, so the views draw their opaque forms then too. Main thread only.

#include <optional>

namespace tavrix::SystemAppearance {

/// The application palette's window colour is dark.
bool isDark();

/// The opaque forms are wanted: overridden on, or no compositor as last checked.
bool reduceTransparency();
void setReduceTransparencyOverride(bool value);

/// Whether translucent windows are blended with what is behind them, as last checked. Only an
/// X display can lack it; elsewhere (and offscreen) it is always there.
bool hasCompositor();
/// Asks the display again; true when the answer changed.
bool refreshCompositor();
/// Replaces the display's answer from the next refresh on (none: ask the display again).
void setCompositorOverride(std::optional<bool> present);

} // namespace tavrix::SystemAppearance
