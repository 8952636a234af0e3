/*
 * Holds the value arithmetic and the store edits behind the band controls. Pure functions map,
 * round, scroll and step a frequency, gain or Q; the edit functions run them in a callback on the
 * band and hand it to bandEditStep with an undo mode. Discrete edits stand alone, scrolls and
 * steps coalesce by key, and track changes commit with None between the begin and end of
 * dragBracket. BandDragLatch keeps the only state here, the band a drag started on.
 */
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"

#include "TavrixShared/Model/FrequencyText.hpp"
#include "TavrixShared/Support/PrintfFormat.hpp"
#include "TavrixShared/Support/Rounding.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::DockBandActions {

namespace {

// The low end of the frequency track, 20 Hz; three decades above it is 20000 Hz.
constexpr double log10Of20 = 1.3010299956639813;
// log10(20) - log10(0.1): the Q track's decades.
constexpr double qDecades = 2.3010299956639813;

std::optional<EQBand> storedBand(const EQStore& store, const UUID& bandID) {
    for (const EQBand& b : store.preset().bands)
        if (b.id == bandID) return b;
    return std::nullopt;
}

// The next frequency on the grid strictly above or below `freq`.
double nextGridFrequency(double freq, int direction) {
    // Floor and ceil make the move strict even from a grid value: 105 goes up to 110, 103 down to
    // 100. Exactly 100 counts as the 1 Hz grid on the way down and gives 99.
    if (direction > 0) return freq < 100 ? std::floor(freq) + 1 : std::floor(freq / 5) * 5 + 5;
    return freq > 100 ? std::ceil(freq / 5) * 5 - 5 : std::ceil(freq) - 1;
}

double nextGridQ(double q, int direction) {
    // The 1e-9 absorbs binary error: 0.29 * 100 comes out just below 29, and a bare floor would
    // give 28 and return 0.29 again instead of 0.30.
    return direction > 0 ? std::floor(q * 100 + 1e-9) / 100 + 0.01 : std::ceil(q * 100 - 1e-9) / 100 - 0.01;
}

bool movedWith(double from, double to, int direction) { return direction > 0 ? to > from : to < from; }

} // namespace

// A result of -0 would read "-0.0 dB"; it is stored and sent as +0.
double round1(double x) { return roundToDecimalPlaces(x, 1) + 0.0; }
double round2(double x) { return roundToDecimalPlaces(x, 2) + 0.0; }

double roundHz(double freq) {
    // 99.6 gives 100, and 102.5 gives 105 because halves round away from zero.
    return freq < 100 ? roundHalfAwayFromZero(freq) : roundHalfAwayFromZero(freq / 5) * 5;
}

double frequencyNormalized(double freq) {
    if (!std::isfinite(freq)) return 0;
    return std::clamp((std::log10(std::max(freq, minFreq)) - log10Of20) / 3, 0.0, 1.0);
}

double frequencyFromNormalized(double n) {
    // Rounds after the power, so the track yields grid values only: n = 0.5 is about 632.5 Hz and
    // gives 630.
    return std::clamp(roundHz(std::pow(10.0, 3 * n + log10Of20)), minFreq, maxFreq);
}

double gainNormalized(const EQBand& band) {
    // 0.5 is also where 0 dB sits, so a type without gain rests at the centre.
    if (!usesGain(band.type) || !std::isfinite(band.gain)) return 0.5;
    return std::clamp((band.gain + 24) / 48, 0.0, 1.0);
}

double gainFromNormalized(double n) {
    double g = round1(48 * n - 24);
    if (std::abs(g) < 0.05) g = 0;
    return std::clamp(g, minGain, maxGain);
}

double qNormalized(double q) {
    if (!std::isfinite(q)) return 0;
    if (q >= 20) return 1;
    // Adding 1 shifts log10(0.1) to 0, so Q 1 lands at 1 / 2.301, about 0.435.
    return std::clamp((std::log10(std::max(q, minQ)) + 1) / qDecades, 0.0, 1.0);
}

double qFromNormalized(double n) { return std::clamp(round2(std::pow(10.0, qDecades * n - 1)), minQ, maxQ); }

// The map of qNormalized without its clamp, so the result is on the track only for a default Q
// within 0.1 to 20.
double qDefaultNormalized(FilterType type) { return (1 + std::log10(defaultCreationQ(type))) / qDecades; }

// Quantity, band and source all enter the key, so a dock scroll and a row scroll of the same value
// stay separate undo steps.
std::string coalescingKey(DockQuantity quantity, const UUID& bandID, BandEditSource source) {
    const std::string prefix = source == BandEditSource::dock ? "dock_" : "row_";
    switch (quantity) {
    case DockQuantity::frequency: return prefix + "freq_" + bandID.string();
    case DockQuantity::gain: return prefix + "gain_" + bandID.string();
    case DockQuantity::q: return prefix + "q_" + bandID.string();
    }
    return {};
}

double scrolledFrequency(double freq, double delta, bool isPrecise, bool isFine) {
    // The exponential makes equal deltas equal ratios: a coarse delta of 1 takes 1000 Hz to about
    // 1030.5, stored as 1030.
    const double k = (isPrecise ? 0.0035 : 0.03) * (isFine ? 0.25 : 1);
    return std::clamp(roundHz(freq * std::exp(delta * k)), minFreq, maxFreq);
}

ScrolledGain scrolledGain(double gain, double delta, bool isPrecise, bool isFine, double low, double high) {
    const double k = (isPrecise ? 0.08 : 0.5) * (isFine ? 0.25 : 1);
    const double rounded = round1(gain + delta * k);
    // std::clamp would pass a NaN through, since its comparisons fail; this keeps the result
    // within the limits.
    const double next = std::isnan(rounded) ? high : std::clamp(rounded, low, high);
    // Wider on the far side of zero, so a step that overshoots a little still lands on it.
    const bool fromBelow = gain < -0.05 && next >= -0.2 && next <= 0.25;
    const bool fromAbove = gain > 0.05 && next >= -0.25 && next <= 0.2;
    // A coarse delta of -1 takes 0.3 dB to -0.2, which snaps to 0 and reports the detent. Fine
    // scrolling skips the snap, so tenths next to zero stay reachable.
    if (!isFine && (fromBelow || fromAbove)) return {0, true};
    return {next, false};
}

double scrolledQ(double q, double delta, bool isPrecise, bool isFine) {
    const double k = (isPrecise ? 0.012 : 0.07) * (isFine ? 0.25 : 1);
    // Limiting delta to 8 either way keeps one coarse event within a factor of e^0.56, about 1.75.
    return std::clamp(round2(q * std::exp(std::clamp(delta, -8.0, 8.0) * k)), minQ, maxQ);
}

double steppedFrequency(double freq, int step, bool isFine) {
    const double factor = step > 0 ? (isFine ? 1.01 : 1.06) : (isFine ? 0.99 : 0.94);
    double next = roundHz(freq * factor);
    // A fine step up from 30 Hz gives 30.3, rounds back to 30 and so moves on to 31. From a typed
    // 101.3 the rounding would fall to 100; this gives 105. Only the sign of `step` counts here.
    if (!movedWith(freq, next, step)) next = nextGridFrequency(freq, step);
    return std::clamp(next, minFreq, maxFreq);
}

double steppedGain(double gain, int step, bool isFine) {
    // Unlike the frequency and Q steps, the size of `step` counts: 2 moves a full dB, or 0.2 dB
    // when fine.
    return std::clamp(round1(gain + step * (isFine ? 0.1 : 0.5)), minGain, maxGain);
}

double steppedQ(double q, int step, bool isFine) {
    const double factor = step > 0 ? (isFine ? 1.03 : 1.12) : (isFine ? 0.97 : 0.89);
    double next = round2(q * factor);
    // Near the low end the factor is smaller than the grid: a fine step up from 0.1 gives 0.103,
    // rounds to 0.1 and needs this to reach 0.11.
    if (!movedWith(q, next, step)) next = round2(nextGridQ(q, step));
    return std::clamp(next, minQ, maxQ);
}

void bandEditStep(EQStore& store, const UUID& bandID, const std::function<void(EQBand&)>& change,
                  const UndoCommitMode& undo) {
    store.editBand(bandID, change, undo);
}

void dragBracket(EQStore& store, bool isDragging) {
    if (isDragging)
        store.beginUndoTransaction();
    else
        store.commitUndoTransaction();
}

void BandDragLatch::dragStateChanged(EQStore& store, const UUID& shownBand, bool isDragging) {
    // The id is copied at the start, so later redraws can't change which band the drag belongs to.
    // Both start and end clear the lost mark.
    dragBand_ = isDragging ? std::optional(shownBand) : std::nullopt;
    lost_ = false;
    dragBracket(store, isDragging);
}

void BandDragLatch::shows(const UUID& band) {
    // The mark sticks until the drag ends: a control that shows another band and then the first
    // again stays blocked.
    if (dragBand_ && *dragBand_ != band) lost_ = true;
}

bool BandDragLatch::mayEdit(const UUID& shownBand) const {
    // Outside a drag every edit passes. The id is compared as well, in case an edit arrives before
    // shows() has seen the new band.
    return !dragBand_ || (!lost_ && *dragBand_ == shownBand);
}

void toggleBandEnabled(EQStore& store, const UUID& bandID) {
    bandEditStep(store, bandID, [](EQBand& b) { b.enabled = !b.enabled; }, UndoCommitMode::Discrete{});
}

void selectFilterType(EQStore& store, const UUID& bandID, FilterType type) {
    const auto band = storedBand(store, bandID);
    // Avoids an undo step that changes nothing. A missing band doesn't return here and still
    // reaches the commit in bandEditStep.
    if (band && band->type == type) return;
    bandEditStep(
        store, bandID,
        [type](EQBand& b) {
            b.type = type;
            // Clearing in the same edit keeps it in the undo step of the type change. Switching
            // back to a type with gain starts from 0 dB without dynamics.
            if (!usesGain(type)) {
                b.gain = 0;
                b.dynamicRangeDB.reset();
                b.dynamicThresholdDB.reset();
            }
        },
        UndoCommitMode::Discrete{});
}

void changeNormalized(EQStore& store, const UUID& bandID, DockQuantity quantity, double n) {
    bandEditStep(
        store, bandID,
        [&](EQBand& b) {
            switch (quantity) {
            case DockQuantity::frequency: b.freq = frequencyFromNormalized(n); break;
            case DockQuantity::gain: b.gain = gainFromNormalized(n); break;
            case DockQuantity::q: b.q = qFromNormalized(n); break;
            }
        },
        UndoCommitMode::None{});
}

void reset(EQStore& store, const UUID& bandID, DockQuantity quantity) {
    bandEditStep(
        store, bandID,
        [&](EQBand& b) {
            switch (quantity) {
            case DockQuantity::frequency: b.freq = 1000; break;
            case DockQuantity::gain: b.gain = 0; break;
            case DockQuantity::q: b.q = defaultCreationQ(b.type); break;
            }
        },
        UndoCommitMode::Discrete{});
}

void scroll(EQStore& store, const UUID& bandID, DockQuantity quantity, double delta, bool isPrecise, bool isFine,
            HapticPlayer& haptics, double now, BandEditSource source) {
    // Set inside the callback and read after bandEditStep returns, so the edit has to run
    // synchronously. It stays false when the callback doesn't run.
    bool detent = false;
    bandEditStep(
        store, bandID,
        [&](EQBand& b) {
            switch (quantity) {
            case DockQuantity::frequency: b.freq = scrolledFrequency(b.freq, delta, isPrecise, isFine); break;
            case DockQuantity::gain: {
                const ScrolledGain g = scrolledGain(b.gain, delta, isPrecise, isFine);
                b.gain = g.gain;
                detent = g.detent;
                break;
            }
            case DockQuantity::q: b.q = scrolledQ(b.q, delta, isPrecise, isFine); break;
            }
        },
        UndoCommitMode::Coalesced{coalescingKey(quantity, bandID, source)});
    if (detent) haptics.performAlignment(now);
}

void step(EQStore& store, const UUID& bandID, DockQuantity quantity, int step, bool isFine, BandEditSource source) {
    bandEditStep(
        store, bandID,
        [&](EQBand& b) {
            switch (quantity) {
            case DockQuantity::frequency: b.freq = steppedFrequency(b.freq, step, isFine); break;
            case DockQuantity::gain: b.gain = steppedGain(b.gain, step, isFine); break;
            case DockQuantity::q: b.q = steppedQ(b.q, step, isFine); break;
            }
        },
        UndoCommitMode::Coalesced{coalescingKey(quantity, bandID, source)});
}

void commitTypedValue(EQStore& store, const UUID& bandID, DockQuantity quantity, double v) {
    bandEditStep(
        store, bandID,
        [&](EQBand& b) {
            switch (quantity) {
            // No grid rounding, so a typed 1234 Hz is kept; the next coarse step up rounds to
            // 1310.
            case DockQuantity::frequency: b.freq = std::clamp(v, minFreq, maxFreq); break;
            case DockQuantity::gain: b.gain = std::clamp(v, minGain, maxGain); break;
            case DockQuantity::q: b.q = std::clamp(v, minQ, maxQ); break;
            }
        },
        UndoCommitMode::Discrete{});
}

} // namespace tavrix::DockBandActions

namespace tavrix {

std::optional<std::string> chipGainText(const EQBand& band) {
    if (!usesGain(band.type) || !std::isfinite(band.gain)) return std::nullopt;
    // A hair of tolerance, so a tenth that arrived as 0.0999… still shows.
    if (std::abs(band.gain) < 0.1 - 1e-9) return std::nullopt;
    // A named local, because the span only points at it and formatPrintf reads it through that
    // pointer.
    const FormatArg gain = band.gain;
    return formatPrintf("%+.1f", std::span<const FormatArg>(&gain, 1));
}

BandChipValues bandChipValues(const EQBand& band, size_t index, const std::optional<UUID>& selectedBandID,
                              const std::optional<UUID>& soloBandID) {
    BandChipValues v;
    v.index = index;
    // The fallback to the first chip applies only with no selection; a selected id that matches no
    // band leaves every chip unselected.
    v.selected = selectedBandID ? *selectedBandID == band.id : index == 0;
    // An empty optional never equals an id, so no chip is soloed without a solo band.
    v.soloed = soloBandID == band.id;
    v.dynamic = band.isDynamicActive();
    v.enabled = band.enabled;
    v.frequencyText = formatFrequency(band.freq);
    v.gainText = chipGainText(band);
    return v;
}

} // namespace tavrix
