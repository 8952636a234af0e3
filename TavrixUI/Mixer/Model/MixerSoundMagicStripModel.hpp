#pragma once
// The sound strip's rules without drawing: the EQ state flags, the bass-enhancement capsule and
// its two press variants, the Quick EQ zones and their texts, the reset of all three, and the
// undo bracket around a drag. Computed from the store on every rebuild. Main thread only.

#include "TavrixUI/Common/Model/CrossfeedMenu.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <string>
#include <vector>

namespace tavrix::MixerSoundMagicStripModel {

enum class EQState { off, active, bypassed };
EQState eqState(const EQStore& store);
bool isEQActive(const EQStore& store);
/// An automatic per-application scene is in force.
bool isSceneActive(const EQStore& store);
/// The preset name and `autoTooltip`; in the strip the scene badge while a scene is active.
std::string presetPillTooltip(const EQStore& store, bool inStrip);
bool isBassMagicAudible(const EQStore& store);
int bassPercent(const EQStore& store);
/// Some offset more than 0.05 dB from 0.
bool isQuickEQNonZero(const EQStore& store);
/// The strip shows only its one-line form while the EQ is on but bypassed.
bool isBypassedForm(const EQStore& store);
bool showsQuickEQPanel(const EQStore& store);

/// Audible: off (0, discrete). Otherwise the EQ is switched on and the bypass cleared, then the
/// preset's own amount comes back, or `startAmount` (0.45 from the strip, 0.35 from the popover).
void toggleBassMagic(EQStore& store, double startAmount);
/// Begin or commit the undo transaction around a drag, unmarked.
void bracketUndoTransaction(EQStore& store, bool dragging);

struct ZoneRow {
    QuickEQZone zone = QuickEQZone::bass;
    std::string title;
    double db = 0;
    std::string valueText;
    PaletteColor tint;
    PaletteColor valueInk;
    std::string coalescingKey;
};
std::vector<ZoneRow> quickEQZones(const EQStore& store, const ThemePalette& palette);
double dividerOpacity(const ThemePalette& palette);

struct BassMagicValue {
    std::string text;
    PaletteColor ink;
};
BassMagicValue bassMagicValue(const EQStore& store, const ThemePalette& palette);

struct LoudnessToggle {
    bool enabled = false;
    /// Loudness acts at the current volume: the dot shows.
    bool boosting = false;
    PaletteColor ink, fill, stroke;
    std::string tooltip;
};
LoudnessToggle loudnessToggle(const EQStore& store, const ThemePalette& palette);

/// The crossfeed pill of the Quick EQ panel. Its text names the preset's stored mode, not the
/// effective one; its menu is `crossfeedMenuItems`.
struct ScenePill {
    bool active = false;
    bool paused = false;
    std::string symbol;
    PaletteColor symbolInk, background, border;
    std::string text;
    std::string tooltip;
};
ScenePill scenePill(const EQStore& store, const ThemePalette& palette);

} // namespace tavrix::MixerSoundMagicStripModel
