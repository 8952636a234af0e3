#pragma once
// The one place where the toolkit's screen coordinates (top-left origin, y downwards) meet the
// placement rules' points (bottom-left origin of the primary screen, y upwards):
// y_points = primary height − (y_qt + height). Main thread only.

#include "TavrixUI/Store/ScreenSet.hpp"

#include <QRect>

#include <optional>

namespace tavrix {

/// The application's screens now, with the cursor position.
ScreenSet currentScreens();

double primaryScreenHeight();
ScreenRect toScreenPoints(const QRect& qt);
QRect toQtRect(const ScreenRect& points);
/// The frame of the program's active window, title bar included: the window a click just asked
/// something of. None while no window of the program is active.
std::optional<ScreenRect> activeWindowFrame();

} // namespace tavrix
