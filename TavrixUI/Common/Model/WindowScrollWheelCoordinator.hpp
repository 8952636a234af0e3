#pragma once
// Scroll routing of one window: every scroll event of the window goes to the newest registered
// control under the pointer, or on to the window's own scrolling. A trackpad gesture stays with
// the control it began on, or with the scrolling page when it began as page scrolling, until the
// gesture and its momentum end. Toolkit-free: the window's event filter hands in one plain event
// value at a time and asks each target where its view is. Main thread only.

#include "TavrixShared/Policies/ScrollWheelEvent.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix {

/// A window's identity: the address of its toolkit object, never dereferenced here.
using ScrollWindowID = std::uintptr_t;
/// A target's identity: its address.
using ScrollTargetID = std::uintptr_t;

struct ScrollPoint {
    double x = 0;
    double y = 0;
};

struct ScrollRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    ScrollRect grownBy(double dx, double dy) const { return {x - dx, y - dy, width + 2 * dx, height + 2 * dy}; }
    /// Half open, so two touching targets never both hold a point.
    bool contains(ScrollPoint p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

/// Gesture phases as bits; the policy's `ScrollWheelPhase` names the ones it reads.
namespace ScrollGesturePhase {
inline constexpr std::uint32_t none = ScrollWheelPhase::none;
inline constexpr std::uint32_t began = ScrollWheelPhase::began;
inline constexpr std::uint32_t changed = 4;
inline constexpr std::uint32_t ended = 8;
inline constexpr std::uint32_t cancelled = 16;
inline constexpr std::uint32_t mayBegin = ScrollWheelPhase::mayBegin;
} // namespace ScrollGesturePhase

/// One scroll event of a window: what the scroll policy reads (deltas as the device reports
/// them, pixels when precise and wheel lines otherwise; `isMomentum` exactly when the momentum
/// phase is not none), its gesture phases and where the pointer is.
struct WindowScrollEvent {
    ScrollWheelEventSample sample;
    std::uint32_t phase = ScrollGesturePhase::none;
    std::uint32_t momentumPhase = ScrollGesturePhase::none;
    ScrollPoint locationInWindow;
};

/// Where a target's view is now, as its window sees it.
struct ScrollHostGeometry {
    /// The view belongs to the asked window.
    bool isInWindow = false;
    /// Hidden itself or through an ancestor.
    bool isHidden = true;
    double alpha = 1;
    /// Both in the view's own coordinates; the visible part is the bounds clipped by the ancestors.
    ScrollRect bounds;
    ScrollRect visibleRect;
    /// The view's origin in window coordinates.
    ScrollPoint originInWindow;
};

struct ScrollHitInsets {
    double horizontal = 0;
    double vertical = 0;
};

/// A control that takes part in its window's scroll routing. The coordinator holds it weakly:
/// a target freed without unregistering is simply dropped.
class WindowScrollWheelTarget {
public:
    WindowScrollWheelTarget() = default;
    WindowScrollWheelTarget(const WindowScrollWheelTarget&) = delete;
    WindowScrollWheelTarget& operator=(const WindowScrollWheelTarget&) = delete;
    virtual ~WindowScrollWheelTarget() = default;

    virtual ScrollWheelTargetContext scrollContext() const = 0;
    /// Skipped by hit testing, and loses a gesture it holds.
    virtual bool isScrollDisabled() const = 0;
    /// How far outside its bounds the target still catches the pointer.
    virtual ScrollHitInsets scrollHitInsets() const = 0;
    virtual ScrollHostGeometry scrollHostGeometry(ScrollWindowID window) const = 0;
    /// One adjustment; `location` is in the view's own coordinates.
    virtual void handleScrollWheel(double delta, bool isPrecise, bool isFine, ScrollPoint location) = 0;

    ScrollTargetID scrollTargetID() const { return reinterpret_cast<ScrollTargetID>(this); }
    std::weak_ptr<WindowScrollWheelTarget* const> scrollLifetime() const { return lifetime_; }

private:
    std::shared_ptr<WindowScrollWheelTarget* const> lifetime_ =
        std::make_shared<WindowScrollWheelTarget* const>(this);
};

class WindowScrollWheelCoordinator {
public:
    explicit WindowScrollWheelCoordinator(ScrollWindowID window) : windowID_(window) {}

    ScrollWindowID windowID() const { return windowID_; }
    /// Makes the target the newest candidate; registered twice it is listed once, as the newest.
    void add(WindowScrollWheelTarget& target);
    /// By identity only, so it may be called while the target is being freed.
    void remove(ScrollTargetID target);
    /// Drops dead entries first.
    bool isEmpty();
    /// True when the event is consumed (delivered to a target or dropped); false lets it go on.
    bool route(const WindowScrollEvent& event);
    /// Forgets every target and lock.
    void clear();

    std::optional<ScrollTargetID> lockedSliderTargetID() const { return lockedSliderTargetID_; }

private:
    struct WeakEntry {
        ScrollTargetID id;
        std::weak_ptr<WindowScrollWheelTarget* const> target;
    };

    void removeDeadEntries(std::optional<ScrollTargetID> alsoRemove = std::nullopt);
    bool finish(const WindowScrollEvent& event, bool consume);

    ScrollWindowID windowID_;
    std::vector<WeakEntry> entries_;
    std::optional<ScrollTargetID> lockedSliderTargetID_;
    bool lockedToVerticalScrollView_ = false;
};

} // namespace tavrix
