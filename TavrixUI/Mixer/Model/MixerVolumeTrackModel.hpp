#pragma once
// The application volume track's rules without drawing: a gain of 0 to 2 with unity at 66 % of
// the width, absolute and fine drags, arrow and accessibility steps, scroll steps, the unity
// haptic and the layout. The track draws and reports; it never keeps a value of its own beyond
// what its parent feeds. Main thread only.

#include "TavrixUI/Mixer/Model/TrackInteraction.hpp"

#include <string>

namespace tavrix {

class MixerVolumeTrackModel : public TrackModelBase {
public:
    static constexpr double unityFraction = 0.66;

    struct Layout {
        double width = 0;
        double height = 0;
        double grooveHeight = 0;
        double fillWidth = 0;
        double unityX = 0;
        double knobDiameter = 0;
        double knobLeft = 0;
        /// Where the boost gradient's second stop lies, when boosting.
        double gradientUnityStop = 0;
    };

    /// The fed value; a change clears the step memory.
    void setValue(double volume, bool isMuted);
    void setCompact(bool compact) { compact_ = compact; }

    double volume() const { return volume_; }
    bool isMuted() const { return isMuted_; }
    /// At least 24 points.
    double width() const;
    /// 0 while muted, else the volume capped at 2.
    double startingValue() const;
    bool isBoosting() const { return !isMuted_ && volume_ > 1.02; }
    /// Fraction of the width for a value.
    double position(double value) const;
    Layout layout() const;

    TrackReport drag(double x, bool fine);
    void endDrag() { dragState_.end(); }
    /// `direction` +1 raises, -1 lowers.
    TrackReport keyStep(int direction, bool fine) { return step(direction * (fine ? 0.01 : 0.05)); }
    TrackReport accessibilityStep(int direction) { return step(direction * 0.05); }
    TrackReport scroll(double delta, bool isPrecise, bool isFine);
    /// After a step was reported and the parent fed its value back.
    void stepDelivered(const TrackReport& report) { memory_.remember(report.target, startingValue()); }

    /// The whole percentage with "%", or the muted text.
    std::string accessibilityValue(const std::string& mutedValueText) const;
    /// In per cent; a set value is rounded as a step is.
    TrackAccessibleRange accessibilityRange() const;
    TrackReport accessibilitySet(double percent);

private:
    TrackReport step(double amount);
    bool unityHaptic(double previous, double next) const;

    double volume_ = 1;
    bool isMuted_ = false;
    bool compact_ = false;
};

} // namespace tavrix
