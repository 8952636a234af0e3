#pragma once
// A clear ring round the control that holds the keyboard focus, in every window and theme,
// while the focus came from the keyboard (Tab, Shift+Tab, the arrows that move along a group, or
// a window the keyboard opened); a click shows none. The ring is a small view over the control that the
// pointer passes through, so a live view repainting elsewhere never repaints it. Main thread only.

namespace tavrix::KeyboardFocusRing {

/// Once for the application; later calls do nothing.
void install();

} // namespace tavrix::KeyboardFocusRing
