#include "TavrixUI/Inspector/Model/DynamicEQActions.hpp"

#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixShared/Support/Rounding.hpp"
#include "TavrixUI/Inspector/Model/StudioTrackGestures.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace DynamicEQActions {

namespace {

constexpr double switchOnRange = -4.0;

std::optional<double> deadZoned(double r) {
    if (std::abs(r) < EQBand::dynamicRangeActivationEpsilon) return std::nullopt;
    return r;
}

} // namespace

std::optional<double> rangeFromNormalized(double n) { return deadZoned(roundToDecimalPlaces(48 * n - 24, 1)); }

double thresholdFromNormalized(double n) { return roundHalfAwayFromZero(60 * n - 60); }

double rangeNormalized(const EQBand& band) {
    if (!usesGain(band.type)) return 0.5;
    return std::clamp((band.effectiveDynamicRangeDB() + 24) / 48, 0.0, 1.0);
}

double thresholdNormalized(const EQBand& band) {
    return std::clamp((band.effectiveDynamicThresholdDB() + 60) / 60, 0.0, 1.0);
}

std::optional<double> scrolledRange(const EQBand& band, double delta, bool isPrecise, bool isFine) {
    const double s = (isPrecise ? 0.08 : 0.5) * (isFine ? 0.25 : 1);
    return deadZoned(std::clamp(roundToDecimalPlaces(band.effectiveDynamicRangeDB() + delta * s, 1), -24.0, 24.0));
}

double scrolledThreshold(const EQBand& band, double delta, bool isPrecise, bool isFine) {
    const double s = (isPrecise ? 0.25 : 1.5) * (isFine ? 0.25 : 1);
    return std::clamp(roundHalfAwayFromZero(band.effectiveDynamicThresholdDB() + delta * s), -60.0, 0.0);
}

std::string coalescingKey(DynamicTrack track, const UUID& bandID) {
    return (track == DynamicTrack::range ? "dock_dynr_" : "dock_dynt_") + bandID.string();
}

double thresholdSentWithRange(const EQBand& drawn) {
    return drawn.dynamicThresholdDB.value_or(EQBand::defaultDynamicThresholdDB);
}

void toggle(EQStore& store, const EQBand& drawn) {
    if (!usesGain(drawn.type)) return;
    if (drawn.isDynamicActive())
        store.setBandDynamic(drawn.id, std::nullopt, std::nullopt, UndoCommitMode::Discrete{});
    else
        store.setBandDynamic(drawn.id, switchOnRange, thresholdSentWithRange(drawn), UndoCommitMode::Discrete{});
}

void changeNormalized(EQStore& store, const EQBand& drawn, DynamicTrack track, double n) {
    if (track == DynamicTrack::range)
        store.setBandDynamic(drawn.id, rangeFromNormalized(n), thresholdSentWithRange(drawn), UndoCommitMode::None{});
    else
        store.setBandDynamic(drawn.id, drawn.dynamicRangeDB, thresholdFromNormalized(n), UndoCommitMode::None{});
}

void reset(EQStore& store, const EQBand& drawn, DynamicTrack track) {
    if (track == DynamicTrack::range)
        store.setBandDynamic(drawn.id, std::nullopt, std::nullopt, UndoCommitMode::Discrete{});
    else
        store.setBandDynamic(drawn.id, drawn.dynamicRangeDB, EQBand::defaultDynamicThresholdDB,
                             UndoCommitMode::Discrete{});
}

void scroll(EQStore& store, const EQBand& drawn, DynamicTrack track, double delta, bool isPrecise, bool isFine) {
    const UndoCommitMode mode = UndoCommitMode::Coalesced{coalescingKey(track, drawn.id)};
    if (track == DynamicTrack::range)
        store.setBandDynamic(drawn.id, scrolledRange(drawn, delta, isPrecise, isFine), thresholdSentWithRange(drawn),
                             mode);
    else
        store.setBandDynamic(drawn.id, drawn.dynamicRangeDB, scrolledThreshold(drawn, delta, isPrecise, isFine), mode);
}

void step(EQStore& store, const EQBand& drawn, DynamicTrack track, int step, bool isFine) {
    const double k = isFine ? StudioTrackGestures::fineKeyStep : StudioTrackGestures::keyStep;
    const UndoCommitMode mode = UndoCommitMode::Coalesced{coalescingKey(track, drawn.id)};
    if (track == DynamicTrack::range) {
        const double n = std::clamp(rangeNormalized(drawn) + step * k, 0.0, 1.0);
        store.setBandDynamic(drawn.id, rangeFromNormalized(n), thresholdSentWithRange(drawn), mode);
    } else {
        const double from = drawn.effectiveDynamicThresholdDB();
        double t = thresholdFromNormalized(std::clamp(thresholdNormalized(drawn) + step * k, 0.0, 1.0));
        // A fine step is less than half a decibel, which the whole-decibel rounding would undo.
        if (step > 0 ? t <= from : t >= from) t = std::clamp(from + (step > 0 ? 1.0 : -1.0), -60.0, 0.0);
        store.setBandDynamic(drawn.id, drawn.dynamicRangeDB, t, mode);
    }
}

void commitTyped(EQStore& store, const EQBand& drawn, NumericFieldKind field, double value) {
    if (field == NumericFieldKind::dynamicRange)
        store.setBandDynamic(drawn.id, deadZoned(value), drawn.effectiveDynamicThresholdDB(), UndoCommitMode::Discrete{});
    else if (field == NumericFieldKind::dynamicThreshold)
        store.setBandDynamic(drawn.id, drawn.dynamicRangeDB, value, UndoCommitMode::Discrete{});
}

} // namespace DynamicEQActions

LiveGainPill liveGainPill(const std::vector<float>& deltas, long bandIndex) {
    LiveGainPill pill;
    if (bandIndex < 0 || size_t(bandIndex) >= deltas.size()) return pill;
    const double d = double(deltas[size_t(bandIndex)]);
    // The figure comes from another process's memory: a non-finite one shows as idle.
    if (!std::isfinite(d) || std::abs(d) <= 0.08) return pill;
    const double e = roundHalfAwayFromZero(10 * d);
    pill.state = d < 0 ? LiveGainPill::State::cut : LiveGainPill::State::boost;
    // Written from the whole tenths without an integer conversion, so no figure can overflow one.
    pill.text = std::string(e > 0 ? "+" : "-") + fixedText(std::abs(e) / 10, 1) + " dB";
    return pill;
}

} // namespace tavrix
