#pragma once
// The processing card's preamp row: the track's linear −24…+12 dB scale with its centre at
// 0 dB (two thirds along), the readout, and what each gesture writes and commits. Qt-free. Main
// thread only.

#include <string>

namespace tavrix {

class EQStore;
class HapticPlayer;

namespace PreampControl {
inline constexpr double minDB = -24, maxDB = 12;
/// The 0 dB position, the track's centre mark and default.
inline constexpr double centreNormalized = 24.0 / 36.0;

double normalized(double preamp);
double fromNormalized(double n);
/// "%+.1f dB", a preamp within 0.05 of zero reading +0.0.
std::string readoutText(double preamp);
/// "%+.1f dB" of the preamp itself.
std::string accessibilityValue(double preamp);

/// Drag, click and the track's own steps: undo `none`.
void changeNormalized(EQStore& store, double n);
/// Track and readout double clicks: 0 dB, one discrete step.
void reset(EQStore& store);
/// Folded into one undo step under "preamp_scroll"; snaps onto 0 dB with the haptic.
void scroll(EQStore& store, double delta, bool isPrecise, bool isFine, HapticPlayer& haptics, double now);
/// Asks the core for the headroom; nothing changes here.
void applyAutoPreamp(EQStore& store);
} // namespace PreampControl

} // namespace tavrix
