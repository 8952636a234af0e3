#pragma once
// The bipolar tone track's rules without drawing: −12 to +12 dB with 0 in the middle, an
// absolute drag with a dead zone round 0, a fine drag, steps in 0.1 dB, scroll steps that snap
// onto 0 when they cross it, the zero haptic, the drag bracket and the layout. Main thread only.

#include "TavrixUI/Mixer/Model/TrackInteraction.hpp"

#include <string>

namespace tavrix {

class QuickEQMacroTrackModel : public TrackModelBase {
public:
    static constexpr double height = 16;
    static constexpr double grooveHeight = 5.5;
    static constexpr double knobDiameter = 12;
    static constexpr double tickHeight = 9.5;

    struct Layout {
        double width = 0;
        double centreX = 0;
        double valueX = 0;
        bool hasFill = false;
        double fillLeft = 0;
        double fillWidth = 0;
        double knobLeft = 0;
    };

    /// A non-finite value counts as 0 dB.
    void setValue(double db);

    double db() const { return db_; }
    /// At least 32 points.
    double width() const;
    Layout layout() const;

    /// The first change of a drag opens the bracket (`opensDrag`).
    TrackReport drag(double x, bool fine, bool* opensDrag = nullptr);
    /// Whether a drag was open (the bracket closes once).
    bool endDrag();
    TrackReport keyStep(int direction, bool fine) { return step(direction * (fine ? 0.5 : 1.0)); }
    TrackReport accessibilityStep(int direction) { return step(direction * 0.5); }
    TrackReport scroll(double delta, bool isPrecise, bool isFine);
    void stepDelivered(const TrackReport& report) { memory_.remember(report.target, db_); }

    /// "%+.1f dB", never a negative zero.
    std::string accessibilityValue() const;
    /// In dB; a set value is rounded as a step is.
    TrackAccessibleRange accessibilityRange() const { return {db_, -12, 12, 0.5}; }
    TrackReport accessibilitySet(double db);

private:
    TrackReport step(double amount);
    static bool zeroHaptic(double previous, double next);

    double db_ = 0;
};

/// The text of a zone's gain in dB: "%+.1f dB" where magnitudes below 0.05 print as +0.0.
std::string signedDecibelText(double db);

} // namespace tavrix
