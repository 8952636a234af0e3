#pragma once
// The frames of the five windows: their first frames, minimum sizes and the fit that keeps a
// window on its target screen, the target screen itself and the window-level rule. Pure functions
// in screen points (bottom-left origin).

#include "TavrixUI/Store/ScreenSet.hpp"
#include "TavrixUI/Store/UIWindowHost.hpp"

#include <optional>

namespace tavrix {

struct WindowSize {
    double width = 0;
    double height = 0;
    bool operator==(const WindowSize&) const = default;
};

/// The visible frame of the screen under the mouse, else the mixer panel's screen, else the main
/// screen, else the first; a fixed rectangle without screens.
ScreenRect preferredWindowVisibleFrame(const ScreenSet& screens, const ScreenInfo* mixerPanelScreen);

ScreenRect centredIn(const ScreenRect& v, WindowSize size);
/// The frame (the content, without its decoration) moved, size kept, so that the title bar of that
/// height above it lies wholly in V; a frame wider than V keeps the bar's left end in V.
ScreenRect withTitleBarInside(const ScreenRect& frame, const ScreenRect& v, double titleBarHeight);
/// The frame moved, size kept, so that its centre is V's centre, when V does not contain its centre;
/// then its title bar is kept in V.
ScreenRect keptOnScreen(const ScreenRect& frame, const ScreenRect& v, double titleBarHeight = 0);

WindowSize editorMinimumSize(const ScreenRect& v);
/// The editor's first frame on a screen, centred.
ScreenRect editorDefaultFrame(const ScreenRect& v);
/// The editor's frame grown to its minimum, shrunk to the screen less 24 points, and clamped into
/// V with 8-point margins; centred instead when its centre lies outside V; then its title bar is
/// kept in V.
ScreenRect fitEditorFrame(const ScreenRect& frame, WindowSize minimum, const ScreenRect& v, double titleBarHeight = 0);

std::optional<WindowSize> minimumSize(UIWindowKind kind, const ScreenRect& v);
/// A first frame for a window that has none remembered, from its content's fitting size; the
/// about and onboarding windows keep a remembered origin and size to their content.
ScreenRect defaultFrame(UIWindowKind kind, const ScreenRect& v, WindowSize fitting,
                        std::optional<ScreenPoint> rememberedOrigin = std::nullopt);

/// Onboarding always floats; every window floats while the pinned editor is visible.
constexpr bool isFloatingLevel(UIWindowKind kind, bool editorVisibleAndPinned) {
    return kind == UIWindowKind::onboarding || editorVisibleAndPinned;
}

} // namespace tavrix
