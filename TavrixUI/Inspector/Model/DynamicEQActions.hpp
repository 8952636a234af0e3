#pragma once
// The dynamic-EQ block of a band card: the switch, the range and threshold tracks and their
// typed values, every change through the store's dynamic write; and the live gain pill's text
// and state from the telemetry the core writes. "Drawn" values are those of the band as the
// block last drew it. Qt-free. Main thread only.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixUI/Store/EQStoreCompanions.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrix {

class EQStore;

enum class DynamicTrack { range, threshold };

namespace DynamicEQActions {
/// The value a track stores for position n: the range in tenths with its dead zone (none),
/// the threshold in whole decibels.
std::optional<double> rangeFromNormalized(double n);
double thresholdFromNormalized(double n);
double rangeNormalized(const EQBand& band);
double thresholdNormalized(const EQBand& band);
std::optional<double> scrolledRange(const EQBand& band, double delta, bool isPrecise, bool isFine);
double scrolledThreshold(const EQBand& band, double delta, bool isPrecise, bool isFine);
/// "dock_dynr_" or "dock_dynt_" + the band's id.
std::string coalescingKey(DynamicTrack track, const UUID& bandID);

/// The threshold a range write sends with it: the stored one, or the default.
double thresholdSentWithRange(const EQBand& drawn);

/// The header's switch: on with -4 dB (keeping a stored threshold), off clearing both.
void toggle(EQStore& store, const EQBand& drawn);
void changeNormalized(EQStore& store, const EQBand& drawn, DynamicTrack track, double n);
void reset(EQStore& store, const EQBand& drawn, DynamicTrack track);
void scroll(EQStore& store, const EQBand& drawn, DynamicTrack track, double delta, bool isPrecise, bool isFine);
/// An arrow-key or accessibility step: the track's own step on its position, folded into the
/// track's running undo step (with no undo mode of its own a step outside a drag could never be
/// undone).
void step(EQStore& store, const EQBand& drawn, DynamicTrack track, int step, bool isFine);
/// A typed range or threshold, already parsed.
void commitTyped(EQStore& store, const EQBand& drawn, NumericFieldKind field, double value);
} // namespace DynamicEQActions

/// The live pill: the band's dynamic gain change now.
struct LiveGainPill {
    enum class State { idle, cut, boost };
    State state = State::idle;
    std::string text = "0.0 dB";
    bool operator==(const LiveGainPill&) const = default;
};
/// The figure at `bandIndex` of the frame's deltas; out of range or not finite reads as idle.
LiveGainPill liveGainPill(const std::vector<float>& dynamicBandDeltasDB, long bandIndex);

} // namespace tavrix
