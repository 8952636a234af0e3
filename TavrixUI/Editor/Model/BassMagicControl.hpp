#pragma once
// Vura Variz in the editor: the chip's and popover's values, and what the amount and cutoff
// tracks and the on/off button send through the store's bass write. The tracks work from the
// values captured when the popover was last rebuilt: a cutoff change sends the captured amount.
// Qt-free. Main thread only.

#include <string>

namespace tavrix {

class EQStore;

struct BassMagicValues {
    double amount = 0;
    double cutoffHz = 96;
    bool active = false;
    long percent = 0;
    long hz = 96;
    double cutoffNormalized = 41.0 / 75.0;
};

namespace BassMagicControl {
inline constexpr double switchOnAmount = 0.45;
inline constexpr double defaultCutoffHz = 96;

BassMagicValues values(const EQStore& store);
/// "Vura Variz 45%" while active, the caption alone otherwise.
std::string chipText(const BassMagicValues& v, const std::string& caption);

/// On with 0.45 keeping the cutoff, off keeping it too; one discrete step.
void toggle(EQStore& store, const BassMagicValues& v);
void amountChanged(EQStore& store, double n);
void amountReset(EQStore& store);
void amountScrolled(EQStore& store, const BassMagicValues& v, double delta, bool isPrecise, bool isFine);
void amountStepped(EQStore& store, const BassMagicValues& v, int step, bool isFine);
void cutoffChanged(EQStore& store, const BassMagicValues& v, double n);
void cutoffReset(EQStore& store, const BassMagicValues& v);
void cutoffScrolled(EQStore& store, const BassMagicValues& v, double delta, bool isPrecise, bool isFine);
void cutoffStepped(EQStore& store, const BassMagicValues& v, int step, bool isFine);
} // namespace BassMagicControl

} // namespace tavrix
