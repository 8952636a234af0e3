#pragma once
// The processing card's balance row: the track's −1…+1 scale on a 0.05 grid, the readout, and
// what each gesture writes and commits. Qt-free. Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"

#include <string>

namespace tavrix {

class EQStore;
class HapticPlayer;

namespace BalanceControl {
double normalized(double balance);
/// The 0.05 step; within 0.03 of the centre it is the centre.
double fromNormalized(double n);
/// The centre text, or the side's format with the percentage.
std::string readoutText(double balance, AppLanguage lang);
bool isCentred(double balance);

void changeNormalized(EQStore& store, double n);
void reset(EQStore& store);
/// Folded into one undo step under "balance_scroll"; snaps onto the centre with the haptic.
void scroll(EQStore& store, double delta, bool isPrecise, bool isFine, HapticPlayer& haptics, double now);
} // namespace BalanceControl

} // namespace tavrix
