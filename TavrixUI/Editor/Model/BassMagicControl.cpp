/*
 * Reads the bass amount and cutoff into a BassMagicValues snapshot and turns gestures on it into
 * setBassMagic calls. Amount gestures pass no cutoff, while cutoff gestures send the snapshot's
 * amount along. Track changes use the undo mode None, toggles and resets Discrete, and scrolling
 * and stepping a coalescing key.
 */
#include "TavrixUI/Editor/Model/BassMagicControl.hpp"

#include "TavrixShared/Support/Rounding.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>

namespace tavrix::BassMagicControl {

namespace {

// Scrolling and stepping the same value share a key. Amount and cutoff have separate ones, so a
// run on one is not folded into a run on the other.
const UndoCommitMode amountKey = UndoCommitMode::Coalesced{"bass_magic_amount"};
const UndoCommitMode cutoffKey = UndoCommitMode::Coalesced{"bass_magic_cutoff"};

// Rounds to whole percent before clamping: 0.456 becomes 0.46.
double hundredths(double x) { return std::clamp(roundHalfAwayFromZero(x * 100) / 100, 0.0, 1.0); }
double wholeHz(double x) { return std::clamp(roundHalfAwayFromZero(x), 55.0, 130.0); }

} // namespace

BassMagicValues values(const EQStore& store) {
    BassMagicValues v;
    v.amount = store.effectiveBassMagicAmount();
    v.cutoffHz = store.preset().effectiveBassMagicCutoffHz();
    // Strictly above the threshold: an amount equal to it counts as inactive, whatever the rounded
    // percent says.
    v.active = v.amount > EQPreset::bassMagicActivationThreshold;
    v.percent = long(roundHalfAwayFromZero(v.amount * 100));
    v.hz = long(roundHalfAwayFromZero(v.cutoffHz));
    // The track covers 55 to 130 Hz, a width of 75, so 96 Hz sits at 41 / 75, about 0.55.
    v.cutoffNormalized = std::clamp((v.cutoffHz - 55) / 75, 0.0, 1.0);
    return v;
}

std::string chipText(const BassMagicValues& v, const std::string& caption) {
    return v.active ? caption + " " + std::to_string(v.percent) + "%" : caption;
}

void toggle(EQStore& store, const BassMagicValues& v) {
    // The direction follows the captured active flag, not a fresh read of the store.
    store.setBassMagic(v.active ? 0 : switchOnAmount, std::nullopt, UndoCommitMode::Discrete{});
}

void amountChanged(EQStore& store, double n) { store.setBassMagic(n, std::nullopt, UndoCommitMode::None{}); }

void amountReset(EQStore& store) { store.setBassMagic(0, std::nullopt, UndoCommitMode::Discrete{}); }

void amountScrolled(EQStore& store, const BassMagicValues& v, double delta, bool isPrecise, bool isFine) {
    // From 0.45, a delta of 1 gives 0.49 when not precise, and 0.46 when also fine.
    const double x = hundredths(delta * (isPrecise ? 0.004 : 0.04) * (isFine ? 0.25 : 1) + v.amount);
    store.setBassMagic(x, std::nullopt, amountKey);
}

void amountStepped(EQStore& store, const BassMagicValues& v, int step, bool isFine) {
    store.setBassMagic(hundredths(step * (isFine ? 0.01 : 0.05) + v.amount), std::nullopt, amountKey);
}

void cutoffChanged(EQStore& store, const BassMagicValues& v, double n) {
    // Inverse of cutoffNormalized, in whole hertz: n = 0.5 gives 92.5 and is sent as 93.
    store.setBassMagic(v.amount, roundHalfAwayFromZero(55 + n * 75), UndoCommitMode::None{});
}

void cutoffReset(EQStore& store, const BassMagicValues& v) {
    store.setBassMagic(v.amount, defaultCutoffHz, UndoCommitMode::Discrete{});
}

void cutoffScrolled(EQStore& store, const BassMagicValues& v, double delta, bool isPrecise, bool isFine) {
    // From 96 Hz, a fine delta of 1 that is not precise adds 1.25 and is sent as 97.
    store.setBassMagic(v.amount, wholeHz(delta * (isPrecise ? 0.5 : 5) * (isFine ? 0.25 : 1) + v.cutoffHz), cutoffKey);
}

void cutoffStepped(EQStore& store, const BassMagicValues& v, int step, bool isFine) {
    store.setBassMagic(v.amount, wholeHz(step * (isFine ? 1 : 5) + v.cutoffHz), cutoffKey);
}

} // namespace tavrix::BassMagicControl
