#pragma once
// The amount track's rules without drawing: 0 to 1 in 0.01 steps, absolute and fine drags,
// steps with the haptic at either end, scroll steps without one, the drag bracket and the
// layout with its minimum visible fill. Main thread only.

#include "TavrixUI/Mixer/Model/TrackInteraction.hpp"

namespace tavrix {

class TactileIntensityTrackModel : public TrackModelBase {
public:
    static constexpr double height = 16;
    static constexpr double grooveHeight = 6;
    static constexpr double knobDiameter = 12.5;

    struct Layout {
        double width = 0;
        bool hasFill = false;
        double fillWidth = 0;
        double knobLeft = 0;
    };

    void setValue(double value);

    double value() const { return value_; }
    /// `value` within 0...1, and 0 when it is not finite.
    double shownValue() const;
    /// At least 32 points.
    double width() const;
    Layout layout() const;

    TrackReport drag(double x, bool fine, bool* opensDrag = nullptr);
    bool endDrag();
    TrackReport keyStep(int direction, bool fine) { return step(direction * (fine ? 0.02 : 0.05)); }
    TrackReport accessibilityStep(int direction) { return step(direction * 0.05); }
    TrackReport scroll(double delta, bool isPrecise, bool isFine);
    /// In per cent; a set value is rounded as a step is.
    TrackAccessibleRange accessibilityRange() const { return {quantise(shownValue() * 100, 0.1), 0, 100, 5}; }
    TrackReport accessibilitySet(double percent);
    void stepDelivered(const TrackReport& report) { memory_.remember(report.target, shownValue()); }

private:
    TrackReport step(double amount);

    double value_ = 0;
};

} // namespace tavrix
