/*
 * Maps the preamp between decibels and the track's 0 to 1 range, formats it, and writes it through
 * the store. The drag, reset and scroll writes go through one helper and differ in their undo
 * mode.
 */
#include "TavrixUI/Editor/Model/PreampControl.hpp"

#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::PreampControl {

namespace {

void write(EQStore& store, double preamp, const UndoCommitMode& undo) {
    store.editPreset([preamp](EQPreset& p) { p.preamp = preamp; }, undo);
}

// Negative zero is not below zero, so signbit() is needed to keep a plus from being put before it.
std::string signedDB(double v) { return (v < 0 || std::signbit(v) ? "" : "+") + fixedText(v, 1) + " dB"; }

} // namespace

double normalized(double preamp) {
    // std::clamp would let NaN through, so it is sent to the track's start. Otherwise -24 gives 0,
    // 0 gives about 0.667 and 12 gives 1.
    if (std::isnan(preamp)) return 0;
    return std::clamp((preamp + 24) / 36, 0.0, 1.0);
}

double fromNormalized(double n) {
    double v = DockBandActions::round1(n * 36 - 24);
    // Makes the centre exactly zero and drops a negative zero. A position of 0.5 gives 18 - 24 =
    // -6 dB.
    if (std::abs(v) < 0.05) v = 0;
    return std::max(std::min(v, maxDB), minDB);
}

std::string readoutText(double preamp) { return signedDB(std::abs(preamp) < 0.05 ? 0.0 : preamp); }

std::string accessibilityValue(double preamp) { return signedDB(preamp); }

void changeNormalized(EQStore& store, double n) { write(store, fromNormalized(n), UndoCommitMode::None{}); }

void reset(EQStore& store) { write(store, 0, UndoCommitMode::Discrete{}); }

void scroll(EQStore& store, double delta, bool isPrecise, bool isFine, HapticPlayer& haptics, double now) {
    const auto g = DockBandActions::scrolledGain(store.preset().preamp, delta, isPrecise, isFine, minDB, maxDB);
    write(store, g.gain, UndoCommitMode::Coalesced{"preamp_scroll"});
    if (g.detent) haptics.performAlignment(now);
}

void applyAutoPreamp(EQStore& store) {
    store.clearLocalEditProtection();
    store.applyAutoPreamp();
}

} // namespace tavrix::PreampControl
