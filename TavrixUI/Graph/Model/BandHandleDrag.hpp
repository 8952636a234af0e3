#pragma once
// A band handle's drag: frequency and gain under the pointer (or at a fifth of its speed with
// Shift), or the dynamic range with Option held at the start, each move written to the store
// and sent at once, the whole gesture bracketed by one undo transaction. Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Support/UUID.hpp"
#include "TavrixUI/Graph/Model/GraphCurves.hpp"

#include <functional>
#include <optional>
#include <string>

namespace tavrix {

class BandInteractionState;
class EQStore;
class HapticPlayer;

/// The plot rectangle inside the graph's coordinate space.
struct PlotFrame {
    double padL = 32, padT = 10, plotW = 0, plotH = 0;
    bool operator==(const PlotFrame&) const = default;
    bool contains(const GraphPoint& p) const {
        return p.x >= padL && p.x <= padL + plotW && p.y >= padT && p.y <= padT + plotH;
    }
};

struct DragModifiers {
    bool fine = false;   // Shift
    bool option = false; // Alt
};

namespace BandDragMath {
/// Lowshelf, peaking and highshelf: the types that have a gain and a dynamic range.
bool isGainType(FilterType type);
/// 0 for a non-gain band, an absent, non-finite or near-zero range; else clamped to ±24 dB.
double effectiveDynamicRange(const EQBand& band);
/// Whole hertz below 100 Hz, then multiples of 5, within 20...20,000 Hz.
double coarseFrequency(double f);
/// Under the pointer: whole hertz below 100 Hz, then multiples of 5, within 20...20,000 Hz.
double absoluteFrequency(double x, double padL, double plotW);
/// From a log frequency: tenths of a hertz below 100 Hz, then whole hertz, within the range.
double fineFrequency(double logFrequency);
/// ±24 dB at the ends; without fine, under 0.35 dB in magnitude is off; else tenths of a dB.
double quantisedDynamicRange(double raw, bool fine);
/// Without fine, under 0.22 dB in magnitude is flat; else tenths of a dB within ±24.
double quantisedGain(double clamped, bool fine);
} // namespace BandDragMath

/// The readout over a handle while its dynamic range is dragged: the range, or that it is off.
struct DynamicRangeBadge {
    UUID bandID;
    std::string text;
    /// A range above 0 dB boosts (orange); one at or below it cuts (cyan).
    bool boosts = false;
    bool operator==(const DynamicRangeBadge&) const = default;
};
/// The badge of the dynamic drag the interaction state names; none while no range is dragged.
std::optional<DynamicRangeBadge> dynamicRangeBadge(const BandInteractionState& interaction, AppLanguage lang);

class BandHandleDrag {
public:
    enum class Mode { none, freqGain, dynamicRange };

    /// `dbAtFreq` is the displayed curve's level; `uptime` the clock the haptic rate limit reads.
    BandHandleDrag(EQStore& store, UUID bandID, std::function<double(double)> dbAtFreq, HapticPlayer& haptics,
                   std::function<double()> uptime);
    /// A handle removed mid-drag still closes its undo step and releases the drag marker.
    ~BandHandleDrag();
    BandHandleDrag(const BandHandleDrag&) = delete;
    BandHandleDrag& operator=(const BandHandleDrag&) = delete;

    /// A pointer move past the drag threshold; the first one starts the drag.
    void move(GraphPoint location, DragModifiers modifiers, const PlotFrame& plot);
    /// The gesture ended at `location` (none: cancelled, the pointer grab was lost).
    void end(std::optional<GraphPoint> location, const PlotFrame& plot);

    Mode mode() const { return mode_; }
    const UUID& bandID() const { return bandID_; }

private:
    void moveDynamicRange(const EQBand& band, GraphPoint location, bool fine, const PlotFrame& plot);
    void moveFrequencyAndGain(const EQBand& band, GraphPoint location, bool fine, const PlotFrame& plot);
    void closeUndoStep();
    void clearDynamicMarkers();
    void haptic();

    EQStore& store_;
    UUID bandID_;
    std::function<double(double)> dbAtFreq_;
    HapticPlayer& haptics_;
    std::function<double()> uptime_;

    Mode mode_ = Mode::none;
    GraphPoint anchorPoint_{0, 0};
    double anchorLogFreq_ = 3.0;
    double anchorGain_ = 0;
    double anchorDynRange_ = 0;
    bool lastFineShift_ = false;
    /// This handle opened the core's undo transaction and owes it one commit.
    bool transactionOpen_ = false;
};

} // namespace tavrix
