#pragma once
// What the dock's controls do to a band: the one band edit step (find the band by id in the
// store's preset, change a copy, assign it back, always commit), the drag bracket around a
// track's drag, the maps between the band's values and the tracks' positions, and the scroll,
// step and reset arithmetic of the frequency, gain and Q blocks. Qt-free. Main thread only.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Presets/UndoCommitMode.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <functional>
#include <optional>
#include <string>

namespace tavrix {

class EQStore;
class HapticPlayer;

/// The three value blocks of a band card, and the three value columns of a band row.
enum class DockQuantity { frequency, gain, q };
/// Which control family an edit comes from: its undo steps coalesce under keys of their own.
enum class BandEditSource { dock, row };

namespace DockBandActions {
inline constexpr double minFreq = 20, maxFreq = 20000;
inline constexpr double minGain = -24, maxGain = 24;
inline constexpr double minQ = 0.1, maxQ = 20;
/// Where 1,000 Hz sits on the frequency track.
inline constexpr double defaultFrequencyNormalized = 0.5663233347786729;

double round1(double x);
double round2(double x);
/// Whole hertz below 100 Hz, the 5 Hz grid from 100 Hz on.
double roundHz(double freq);

double frequencyNormalized(double freq);
double frequencyFromNormalized(double n);
/// 0.5 for a type without gain.
double gainNormalized(const EQBand& band);
double gainFromNormalized(double n);
double qNormalized(double q);
double qFromNormalized(double n);
double qDefaultNormalized(FilterType type);

/// The coalescing key of a value of a band: "dock_freq_", "dock_gain_" or "dock_q_" + id, or
/// "row_…" for a band row.
std::string coalescingKey(DockQuantity quantity, const UUID& bandID, BandEditSource source = BandEditSource::dock);

double scrolledFrequency(double freq, double delta, bool isPrecise, bool isFine);
/// The scrolled gain and whether it came to rest on the zero detent.
struct ScrolledGain {
    double gain;
    bool detent;
};
/// Within `low`…`high` dB (the preamp stops at +12).
ScrolledGain scrolledGain(double gain, double delta, bool isPrecise, bool isFine, double low = minGain,
                          double high = maxGain);
double scrolledQ(double q, double delta, bool isPrecise, bool isFine);
/// An arrow-key step. When the grid's rounding would undo the step (or move a value typed
/// off the grid the wrong way), the value moves to the next grid value in the step's direction.
double steppedFrequency(double freq, int step, bool isFine);
double steppedGain(double gain, int step, bool isFine);
double steppedQ(double q, int step, bool isFine);

/// Changes the band with `bandID` when the preset still holds it, then commits with `undo`
/// in every case, so the core always hears of the edit the user made.
void bandEditStep(EQStore& store, const UUID& bandID, const std::function<void(EQBand&)>& change,
                  const UndoCommitMode& undo);
/// A track's drag start and end: one undo transaction around the drag's `none` commits.
void dragBracket(EQStore& store, bool isDragging);
/// The band a drag began on. A card that shows another band before the drag ends (a snapshot
/// took the band away) edits nothing more in that drag, and its end still closes the undo step.
class BandDragLatch {
public:
    /// The drag bracket, remembering at the start the band the control shows.
    void dragStateChanged(EQStore& store, const UUID& shownBand, bool isDragging);
    /// The band the control shows at a redraw.
    void shows(const UUID& band);
    /// Whether a change of the drag (or outside one) may edit `shownBand`.
    bool mayEdit(const UUID& shownBand) const;

private:
    std::optional<UUID> dragBand_;
    bool lost_ = false;
};
/// Flips the band on or off, one discrete undo step.
void toggleBandEnabled(EQStore& store, const UUID& bandID);
/// Nothing for the band's current type; a type without gain also clears gain and dynamics.
void selectFilterType(EQStore& store, const UUID& bandID, FilterType type);

/// The track actions of a block; scroll and steps start from the value stored at the event.
void changeNormalized(EQStore& store, const UUID& bandID, DockQuantity quantity, double n);
void reset(EQStore& store, const UUID& bandID, DockQuantity quantity);
/// `now` is the uptime for the gain detent's haptic.
void scroll(EQStore& store, const UUID& bandID, DockQuantity quantity, double delta, bool isPrecise, bool isFine,
            HapticPlayer& haptics, double now, BandEditSource source = BandEditSource::dock);
void step(EQStore& store, const UUID& bandID, DockQuantity quantity, int step, bool isFine,
          BandEditSource source = BandEditSource::dock);
/// Writes a typed value, clamped and unrounded, as one discrete step.
void commitTypedValue(EQStore& store, const UUID& bandID, DockQuantity quantity, double value);
} // namespace DockBandActions

/// What one band selector chip shows.
struct BandChipValues {
    size_t index = 0;
    bool selected = false;
    bool soloed = false;
    bool dynamic = false;
    bool enabled = true;
    std::string frequencyText;
    std::optional<std::string> gainText;
    bool operator==(const BandChipValues&) const = default;
};
/// The chip of the band at `index`; the first chip counts as selected while nothing is.
BandChipValues bandChipValues(const EQBand& band, size_t index, const std::optional<UUID>& selectedBandID,
                              const std::optional<UUID>& soloBandID);
/// "+3.0" for a gain-type band of at least 0.1 dB; none otherwise.
std::optional<std::string> chipGainText(const EQBand& band);

} // namespace tavrix
