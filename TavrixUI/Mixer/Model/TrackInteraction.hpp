#pragma once
// What the self-drawn slider tracks share: the fine-drag memory, what one input reports, and the
// memory of the last key or scroll step that lets steps the receiver rounds away add up.
// Plain values, main thread only.

#include "TavrixUI/Common/Model/SliderFineDragState.hpp"

#include <optional>

namespace tavrix {

using UnipolarTrackDragState = SliderFineDragState;

/// One accepted change: the value to report and whether the alignment haptic plays first.
struct TrackReport {
    double value = 0;
    bool playsHaptic = false;
    /// The candidate before the track's own rounding (steps only).
    double target = 0;
};

/// A track's value as assistive tools read and set it, in the unit of its value text.
struct TrackAccessibleRange {
    double current = 0;
    double minimum = 0;
    double maximum = 1;
    double step = 0;
};

/// The receiver may absorb a small step (a volume within 0.025 of unity is unity, a zone moves in
/// 0.5 dB), so the fed-back value would not move and every later step would start from it
/// again. While the fed value is still what it was right after a step, the next step starts
/// from that step's target instead.
class TrackStepMemory {
public:
    /// Where the next step starts.
    double base(double fed) const { return target_ && fed == fedAfter_ ? *target_ : fed; }
    /// Called once the step was reported and the parent fed its value back.
    void remember(double target, double fedAfter) {
        target_ = target;
        fedAfter_ = fedAfter;
    }
    /// The fed value changed for another reason.
    void fedValueChanged(double fed) {
        if (target_ && fed != fedAfter_) clear();
    }
    void clear() { target_.reset(); }

private:
    std::optional<double> target_;
    double fedAfter_ = 0;
};

/// What every track model keeps beside its value: the width its track offers, the drag and the
/// step memory.
class TrackModelBase {
public:
    void setWidth(double offeredWidth) { offeredWidth_ = offeredWidth; }
    /// A double-click or the loss of focus: the next step starts from the fed value.
    void forgetSteps() { memory_.clear(); }
    const SliderFineDragState& dragState() const { return dragState_; }

protected:
    double offeredWidth_ = 0;
    SliderFineDragState dragState_;
    TrackStepMemory memory_;
};

/// Nearest multiple of `step`, halves away from zero.
double quantise(double value, double step);

} // namespace tavrix
