#pragma once
// The screens as the placement rules see them: points with the origin at the bottom left of the
// primary screen, y growing upwards. The toolkit side fills it from its screens once per placement.

#include "TavrixShared/Protocol/IPCAnchorRect.hpp"

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace tavrix {

struct ScreenPoint {
    double x = 0;
    double y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static ScreenRect of(const IPCAnchorRect& r) { return {r.x, r.y, r.width, r.height}; }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    ScreenPoint centre() const { return {midX(), midY()}; }
    /// Half-open on the far edges, as a point-in-rectangle test is.
    bool contains(ScreenPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    /// The pointer test of an unflipped view: the bottom edge is outside, the top edge inside.
    bool containsMouse(ScreenPoint p) const { return p.x >= minX() && p.x < maxX() && p.y > minY() && p.y <= maxY(); }
    /// Differs from the other by more than the tolerance in any of origin and size.
    bool differsFrom(const ScreenRect& o, double tolerance) const {
        return std::abs(x - o.x) > tolerance || std::abs(y - o.y) > tolerance ||
               std::abs(width - o.width) > tolerance || std::abs(height - o.height) > tolerance;
    }
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenInfo {
    ScreenRect frame;
    /// Without the panels and docks of the desktop.
    ScreenRect visibleFrame;
    bool operator==(const ScreenInfo&) const = default;
};

struct ScreenSet {
    /// In the platform's screen order.
    std::vector<ScreenInfo> screens;
    /// The screen that holds the active window, when known.
    std::optional<std::size_t> mainIndex;
    ScreenPoint mouseLocation;

    const ScreenInfo* main() const {
        if (mainIndex && *mainIndex < screens.size()) return &screens[*mainIndex];
        return screens.empty() ? nullptr : &screens.front();
    }
    const ScreenInfo* underMouse() const {
        for (const ScreenInfo& s : screens)
            if (s.frame.containsMouse(mouseLocation)) return &s;
        return nullptr;
    }
};

} // namespace tavrix
