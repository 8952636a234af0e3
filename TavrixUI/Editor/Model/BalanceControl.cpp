/*
 * Maps the balance between its -1…1 scale and the track's 0…1, and writes each gesture to the
 * store. The writes share one helper and differ in the undo mode: None for a track change,
 * Discrete for a reset, Coalesced for scrolling.
 */
#include "TavrixUI/Editor/Model/BalanceControl.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Rounding.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::BalanceControl {

namespace {

void write(EQStore& store, double balance, const UndoCommitMode& undo) {
    store.editPreset([balance](EQPreset& p) { p.balance = balance; }, undo);
}

// Twenty steps per unit: 0.33 becomes 6.6, then 7, then 0.35. Adding 0.0 turns a negative zero, as
// from -0.01, into a plain zero.
double onGrid(double v) { return roundHalfAwayFromZero(v * 20) / 20 + 0.0; }

} // namespace

double normalized(double balance) { return std::clamp((balance + 1) * 0.5, 0.0, 1.0); }

double fromNormalized(double n) {
    const double c = onGrid(2 * n - 1);
    if (std::abs(c) < 0.03) return 0;
    return std::clamp(c, -1.0, 1.0);
}

bool isCentred(double balance) { return std::abs(balance) < 0.03; }

std::string readoutText(double balance, AppLanguage lang) {
    if (isCentred(balance)) return L10n::tr(L10nKey::balanceCenterShort, lang);
    // The side is told by the format, so the number is passed without its sign: -0.35 gives the
    // left format with 35.
    if (balance < 0) return formatLocalized(L10nKey::balanceLeftFormat, lang, std::abs(balance) * 100);
    return formatLocalized(L10nKey::balanceRightFormat, lang, balance * 100);
}

void changeNormalized(EQStore& store, double n) { write(store, fromNormalized(n), UndoCommitMode::None{}); }

void reset(EQStore& store) { write(store, 0, UndoCommitMode::Discrete{}); }

void scroll(EQStore& store, double delta, bool isPrecise, bool isFine, HapticPlayer& haptics, double now) {
    const double f = store.preset().effectiveBalance();
    const double step = delta * (isPrecise ? 0.008 : 0.05) * (isFine ? 0.25 : 1);
    const double g = onGrid(f + step);
    double next;
    bool detent = false;
    if (std::isnan(g) || g >= 1) {
        next = 1;
    } else if (g < -1) {
        // Fine scrolling is tested before the detent, so it passes the centre without the haptic.
        next = -1;
    } else if (isFine) {
        next = g;
    } else if ((f < -0.02 && g >= -0.03 && g <= 0.04) || (f > 0.02 && g >= -0.04 && g <= 0.03)) {
        // The start must be more than 0.02 off centre, so scrolling that rests at the centre does
        // not repeat the haptic. From 0.05, a step of -0.05 lands here.
        next = 0;
        detent = true;
    } else {
        next = g;
    }
    write(store, next, UndoCommitMode::Coalesced{"balance_scroll"});
    if (detent) haptics.performAlignment(now);
}

} // namespace tavrix::BalanceControl
