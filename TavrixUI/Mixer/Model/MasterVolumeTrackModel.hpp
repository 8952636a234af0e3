#pragma once
// The master volume track's rules without drawing: a value of 0 to 1 under an 18-point knob,
// absolute and fine drags, steps, scrolls, the haptic at either end, the disabled state and the
// layout. Main thread only.

#include "TavrixUI/Mixer/Model/TrackInteraction.hpp"

#include <optional>
#include <string>

namespace tavrix {

class MasterVolumeTrackModel : public TrackModelBase {
public:
    static constexpr double height = 24;
    static constexpr double grooveHeight = 22;
    static constexpr double knobDiameter = 18;
    static constexpr double disabledOpacity = 0.45;

    struct Layout {
        double width = 0;
        /// The usable travel, W − 22.
        double travel = 0;
        /// The starting value clamped to 0...1.
        double shownValue = 0;
        bool hasFill = false;
        double fillWidth = 0;
        double knobLeft = 0;
    };

    void setValue(double volume, bool isMuted);
    void setDisabled(bool disabled) { isDisabled_ = disabled; }

    bool isDisabled() const { return isDisabled_; }
    bool isMuted() const { return isMuted_; }
    /// At least 44 points.
    double width() const;
    double startingValue() const;
    /// The layout for a shown value (the track eases it), by default the starting value.
    Layout layout(std::optional<double> shown = std::nullopt) const;

    /// None while disabled.
    std::optional<TrackReport> drag(double x, bool fine);
    void endDrag() { dragState_.end(); }
    std::optional<TrackReport> keyStep(int direction, bool fine) { return step(direction * (fine ? 0.01 : 0.05)); }
    std::optional<TrackReport> accessibilityStep(int direction) { return step(direction * 0.05); }
    std::optional<TrackReport> scroll(double delta, bool isPrecise, bool isFine);
    void stepDelivered(const TrackReport& report) { memory_.remember(report.target, startingValue()); }

    std::string accessibilityValue(const std::string& mutedValueText) const;
    /// In per cent; a set value is rounded as a step is. None while disabled.
    TrackAccessibleRange accessibilityRange() const;
    std::optional<TrackReport> accessibilitySet(double percent);

private:
    std::optional<TrackReport> step(double amount);
    static bool endHaptic(double previous, double next);

    double volume_ = 1;
    bool isMuted_ = false;
    bool isDisabled_ = false;
};

} // namespace tavrix
