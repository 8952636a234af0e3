/*
 * Works out window frames from plain rectangles and keeps no state. A target rectangle V is picked
 * from the screens, a frame is sized for it, placed in it, and last moved so that its title bar
 * lies inside. Y grows upwards, so a frame's y is its bottom edge and the title bar sits above y +
 * height. The size must be final before the position is clamped, because the limits are computed
 * from it.
 */
#include "TavrixUI/Shell/Model/WindowGeometry.hpp"

#include <algorithm>

namespace tavrix {

namespace {
constexpr ScreenRect noScreenVisibleFrame{40, 40, 1280, 800};
}

ScreenRect preferredWindowVisibleFrame(const ScreenSet& screens, const ScreenInfo* mixerPanelScreen) {
    if (const ScreenInfo* s = screens.underMouse()) return s->visibleFrame;
    if (mixerPanelScreen) return mixerPanelScreen->visibleFrame;
    if (const ScreenInfo* s = screens.main()) return s->visibleFrame;
    return noScreenVisibleFrame;
}

ScreenRect centredIn(const ScreenRect& v, WindowSize size) {
    return {v.midX() - size.width / 2, v.midY() - size.height / 2, size.width, size.height};
}

ScreenRect withTitleBarInside(const ScreenRect& f, const ScreenRect& v, double titleBarHeight) {
    // The left limit is applied last and so wins when both cannot hold: a width of 1400 in a V
    // from 0 to 1280 gives at most -120, then 0. Vertically the body may hang below V as long as
    // the bar shows: with V from 0 to 800, a height of 600 and a bar of 30, y stays between -600
    // and 170.
    const double x = std::max(std::min(f.x, v.maxX() - f.width), v.minX());
    // The bar's top under V's top, its bottom (the frame's top) over V's bottom.
    const double y = std::min(std::max(f.y, v.minY() - f.height), v.maxY() - titleBarHeight - f.height);
    return {x, y, f.width, f.height};
}

ScreenRect keptOnScreen(const ScreenRect& frame, const ScreenRect& v, double titleBarHeight) {
    const ScreenRect kept = v.contains(frame.centre()) ? frame : centredIn(v, {frame.width, frame.height});
    return withTitleBarInside(kept, v, titleBarHeight);
}

WindowSize editorMinimumSize(const ScreenRect& v) {
    // A V of 1280 by 800 gives 860 by 580; one of 600 by 450 gives 568 by 440. The lower limits
    // hold even when V is smaller than they are.
    return {std::min(std::max(v.width - 32, 560.0), 860.0), std::min(std::max(v.height - 32, 440.0), 580.0)};
}

ScreenRect editorDefaultFrame(const ScreenRect& v) {
    return centredIn(v, {std::min(v.width - 32, 940.0), std::min(v.height - 32, 660.0)});
}

ScreenRect fitEditorFrame(const ScreenRect& f, WindowSize minimum, const ScreenRect& v, double titleBarHeight) {
    // The screen's limit is applied after the minimum and overrides it: a minimum of 560 in a V
    // 500 wide gives 476.
    const double width = std::min(std::max(f.width, minimum.width), std::max(v.width - 24, 320.0));
    const double height = std::min(std::max(f.height, minimum.height), std::max(v.height - 24, 280.0));
    const ScreenRect sized{f.x, f.y, width, height};
    if (!v.contains(sized.centre())) return withTitleBarInside(centredIn(v, {width, height}), v, titleBarHeight);
    // The inner max keeps the upper limit from falling below the lower one. With the 320 floor in
    // a V from 0 to 300 the upper limit would be -28; it becomes 8, so x is 8.
    const ScreenRect clamped{std::min(std::max(f.x, v.minX() + 8), std::max(v.minX() + 8, v.maxX() - width - 8)),
                             std::min(std::max(f.y, v.minY() + 8), std::max(v.minY() + 8, v.maxY() - height - 8)),
                             width, height};
    return withTitleBarInside(clamped, v, titleBarHeight);
}

std::optional<WindowSize> minimumSize(UIWindowKind kind, const ScreenRect& v) {
    switch (kind) {
    case UIWindowKind::editor: return editorMinimumSize(v);
    case UIWindowKind::settings: return WindowSize{600, 500};
    case UIWindowKind::diagnostics: return WindowSize{560, 460};
    case UIWindowKind::about:
    case UIWindowKind::onboarding: return std::nullopt;
    }
    return std::nullopt;
}

ScreenRect defaultFrame(UIWindowKind kind, const ScreenRect& v, WindowSize fitting,
                        std::optional<ScreenPoint> rememberedOrigin) {
    // A remembered origin is the bottom-left corner, so content that has grown since extends the
    // window up and to the right.
    auto placed = [&](WindowSize size) {
        if (rememberedOrigin) return ScreenRect{rememberedOrigin->x, rememberedOrigin->y, size.width, size.height};
        return centredIn(v, size);
    };
    switch (kind) {
    case UIWindowKind::editor: return editorDefaultFrame(v);
    case UIWindowKind::settings: return centredIn(v, {644, 564});
    case UIWindowKind::diagnostics:
        // The cap from V comes last: a fitting height of 300 in a V 500 high is raised to 480,
        // then cut to 436.
        return centredIn(v, {std::max(fitting.width, 576.0), std::min(std::max(fitting.height, 480.0), v.height - 64)});
    case UIWindowKind::about:
        return placed({std::max(fitting.width, 396.0), std::min(std::max(fitting.height, 310.0), v.height - 80)});
    case UIWindowKind::onboarding:
        return placed({std::max(fitting.width, 524.0), std::min(std::max(fitting.height, 440.0), v.height - 64)});
    }
    return centredIn(v, fitting);
}

} // namespace tavrix
