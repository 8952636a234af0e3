#pragma once
// What the scroll policies read from one scroll event, and what they answer for a control.
// Plain values: any thread.

#include <cstdint>
#include <variant>

namespace tavrix {

enum class ScrollWheelTargetContext {
    /// The control sits in a list or page that scrolls vertically, so vertical scrolling
    /// normally belongs to the page.
    insideVerticalScrollView,
    /// The control stands alone; all scrolling may go to it.
    isolated,
};

/// The event's phase and momentum phase are bit sets; only these values are read.
namespace ScrollWheelPhase {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t began = 1;
inline constexpr std::uint32_t mayBegin = 32;
} // namespace ScrollWheelPhase

/// Filled by the UI from its toolkit's scroll event; deltas are as the system reports them
/// (pixel deltas for trackpads and smooth mice).
struct ScrollWheelEventSample {
    double deltaX = 0;
    double deltaY = 0;
    bool hasPreciseScrollingDeltas = false;
    bool isMomentum = false;
    bool isDirectionInvertedFromDevice = false;
    bool isOptionOrShiftPressed = false;

    bool operator==(const ScrollWheelEventSample&) const = default;
};

/// One wheel event's raw values as a toolkit reports them.
struct RawWheelInput {
    double pixelX = 0, pixelY = 0; // both zero when the device reports no pixels
    double angleX = 0, angleY = 0; // 120 is one notch
    bool isMomentum = false;
    bool isDirectionInvertedFromDevice = false;
    bool alt = false;
    bool shift = false;
};

/// Pixel deltas where the device gives them, else notches; with Alt held a purely horizontal
/// scroll counts as vertical, since a mouse wheel with a modifier scrolls sideways on some desktops.
inline ScrollWheelEventSample scrollWheelSample(const RawWheelInput& in) {
    ScrollWheelEventSample s;
    s.hasPreciseScrollingDeltas = in.pixelX != 0 || in.pixelY != 0;
    const double x = s.hasPreciseScrollingDeltas ? in.pixelX : in.angleX / 120.0;
    const double y = s.hasPreciseScrollingDeltas ? in.pixelY : in.angleY / 120.0;
    const bool swapped = in.alt && y == 0 && x != 0;
    s.deltaX = swapped ? 0 : x;
    s.deltaY = swapped ? x : y;
    s.isMomentum = in.isMomentum;
    s.isDirectionInvertedFromDevice = in.isDirectionInvertedFromDevice;
    s.isOptionOrShiftPressed = in.alt || in.shift;
    return s;
}

struct ScrollWheelDecision {
    /// Change the value by `delta` (positive is right or up for the user), in the control's own units.
    struct Adjust {
        double delta = 0;
        bool isPrecise = false;
        bool isFine = false;
        bool operator==(const Adjust&) const = default;
    };
    /// Do nothing and let the event continue to the surrounding view.
    struct PassThrough {
        bool operator==(const PassThrough&) const = default;
    };
    /// Do nothing and consume the event.
    struct IgnoreMomentum {
        bool operator==(const IgnoreMomentum&) const = default;
    };

    std::variant<Adjust, PassThrough, IgnoreMomentum> value;

    static ScrollWheelDecision adjust(double delta, bool isPrecise, bool isFine) {
        return {Adjust{delta, isPrecise, isFine}};
    }
    static ScrollWheelDecision passThrough() { return {PassThrough{}}; }
    static ScrollWheelDecision ignoreMomentum() { return {IgnoreMomentum{}}; }

    bool operator==(const ScrollWheelDecision&) const = default;
};

} // namespace tavrix
