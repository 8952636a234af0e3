/*
 * Turns the store's equalizer, bass, Quick EQ, loudness and crossfeed state into the flags, texts
 * and colours the strip draws, and carries a bass press or a drag's undo bracket back into the
 * store. Nothing is kept between calls, so a result holds only until the store changes.
 * `isEQActive` is the shared gate: bass audibility and the Quick EQ panel both need the EQ on and
 * not bypassed. The bass capsule's text comes from the rounded percentage instead, without asking
 * that gate.
 */
#include "TavrixUI/Mixer/Model/MixerSoundMagicStripModel.hpp"

#include "TavrixUI/Mixer/Model/QuickEQMacroTrackModel.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Rounding.hpp"

#include <cmath>

namespace tavrix::MixerSoundMagicStripModel {

// Off is tested first and wins: a store that is both off and bypassed reports `off`.
EQState eqState(const EQStore& store) {
    if (!store.isOn()) return EQState::off;
    return store.isBypassed() ? EQState::bypassed : EQState::active;
}

bool isSceneActive(const EQStore& store) { return store.activeAppSceneBadgeText().has_value(); }

// Without a scene badge the strip falls through to the same preset text as elsewhere.
std::string presetPillTooltip(const EQStore& store, bool inStrip) {
    if (inStrip) {
        if (auto badge = store.activeAppSceneBadgeText()) return *badge;
    }
    return store.activePresetDisplayName() + " \u2014 " + L10n::tr(L10nKey::autoTooltip, store.language());
}

bool isEQActive(const EQStore& store) { return store.isOn() && !store.isBypassed(); }

// The 0.005 threshold sits where the percentage starts to round up: 0.004 shows as 0 % and is
// silent here, 0.006 shows as 1 %. A NaN amount fails the comparison and counts as not audible.
bool isBassMagicAudible(const EQStore& store) { return isEQActive(store) && store.effectiveBassMagicAmount() > 0.005; }

// The finite test comes before the cast because converting NaN or infinity to `int` is undefined.
// 0.456 gives 46.
int bassPercent(const EQStore& store) {
    const double amount = store.effectiveBassMagicAmount();
    return std::isfinite(amount) ? static_cast<int>(roundHalfAwayFromZero(amount * 100)) : 0;
}

bool isQuickEQNonZero(const EQStore& store) {
    const QuickEQOffset& q = store.quickEQOffset();
    return std::abs(q.bassDB) > 0.05 || std::abs(q.midDB) > 0.05 || std::abs(q.trebleDB) > 0.05;
}

bool isBypassedForm(const EQStore& store) { return store.isOn() && store.isBypassed(); }

bool showsQuickEQPanel(const EQStore& store) { return store.isQuickEQExpanded() && isEQActive(store); }

// The press depends on audibility, not on the stored amount: with the EQ off or bypassed, an
// amount above 0 still takes the switch-on path.
void toggleBassMagic(EQStore& store, double startAmount) {
    if (isBassMagicAudible(store)) {
        store.setBassMagic(0, std::nullopt, UndoCommitMode::Discrete{});
        return;
    }
    if (!store.isOn()) store.setEnabled(true);
    if (store.isBypassed()) store.setBypass(false);
    // Read after the EQ is on and the bypass cleared. An amount of 0.6 that was merely inaudible
    // is kept, while 0.003 is replaced by `startAmount`.
    const double own = store.effectiveBassMagicAmount();
    store.setBassMagic(own > 0.005 ? own : startAmount, std::nullopt, UndoCommitMode::Discrete{});
}

// No drag state is held here, so the caller must follow each call with true by one with false when
// the drag ends.
void bracketUndoTransaction(EQStore& store, bool dragging) {
    if (dragging)
        store.beginUndoTransaction();
    else
        store.commitUndoTransaction();
}

std::vector<ZoneRow> quickEQZones(const EQStore& store, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    const QuickEQOffset& q = store.quickEQOffset();
    struct Zone {
        QuickEQZone zone;
        L10nKey title;
        double db;
        PaletteColor tint;
        const char* suffix;
    };
    // The array's order is the order of the rows.
    const Zone zones[] = {{QuickEQZone::bass, L10nKey::quickEQBass, q.bassDB, palette.accentBlue(), "bass"},
                          {QuickEQZone::mid, L10nKey::quickEQMid, q.midDB, palette.accentGreen(), "mid"},
                          {QuickEQZone::treble, L10nKey::quickEQTreble, q.trebleDB, palette.accentViolet(), "treble"}};
    std::vector<ZoneRow> rows;
    // The ink turns muted at the same 0.05 dB limit at which `signedDecibelText` prints zero, so
    // 0.04 reads "+0.0 dB" in muted ink and 0.06 reads "+0.1 dB" in the zone's tint. The suffix
    // gives each zone its own coalescing key, such as "quickeq_bass".
    for (const Zone& z : zones)
        rows.push_back({z.zone, L10n::tr(z.title, lang), z.db, signedDecibelText(z.db), z.tint,
                        std::abs(z.db) < 0.05 ? palette.mutedInk() : z.tint, std::string("quickeq_") + z.suffix});
    return rows;
}

double dividerOpacity(const ThemePalette& palette) { return palette.isLightAppearance() ? 0.45 : 0.25; }

BassMagicValue bassMagicValue(const EQStore& store, const ThemePalette& palette) {
    const int percent = bassPercent(store);
    if (percent == 0) return {L10n::tr(L10nKey::crossfeedOff, store.language()), palette.mutedInk()};
    return {std::to_string(percent) + "%", palette.accentViolet()};
}

// Colours and tooltip follow `enabled` alone; `boosting` changes neither.
LoudnessToggle loudnessToggle(const EQStore& store, const ThemePalette& palette) {
    LoudnessToggle t;
    t.enabled = store.loudnessEnabled();
    t.boosting = isLoudnessBoosting(store);
    if (t.enabled) {
        t.ink = palette.accentViolet();
        t.fill = palette.accentViolet().opacity(0.16);
        t.stroke = palette.accentViolet().opacity(0.34);
    } else {
        t.ink = palette.mutedInk();
        t.fill = palette.controlFill();
        t.stroke = palette.controlStroke();
    }
    t.tooltip = L10n::tr(t.enabled ? L10nKey::loudnessTooltipStandby : L10nKey::loudnessTooltipOff, store.language());
    return t;
}

ScenePill scenePill(const EQStore& store, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    ScenePill p;
    p.active = store.effectiveCrossfeedMode() != CrossfeedMode::off;
    p.paused = store.isCrossfeedAutoPaused();
    p.symbol = p.paused ? "speaker.wave.2" : "ear";
    // For the three colours active comes before paused, whereas the symbol, text and tooltip look
    // at paused first.
    p.symbolInk = p.active ? palette.accentBlue() : p.paused ? palette.accentOrange() : palette.mutedInk();
    p.background = p.active ? palette.accentBlue().opacity(0.16) : p.paused ? palette.warningFill() : palette.controlFill();
    p.border = p.active ? palette.accentBlue().opacity(0.32) : p.paused ? palette.warningStroke() : palette.controlStroke();
    // The paused label is the starting value and the switch replaces it only when not paused. A
    // mode added to the enum needs its own case, or the pill would keep the paused label.
    L10nKey mode = L10nKey::crossfeedAutoPausedLabel;
    if (!p.paused) {
        switch (store.presetCrossfeedMode()) {
        case CrossfeedMode::off: mode = L10nKey::crossfeedOff; break;
        case CrossfeedMode::gentle: mode = L10nKey::crossfeedGentle; break;
        case CrossfeedMode::studio: mode = L10nKey::crossfeedStudio; break;
        }
    }
    // The language's own colon spacing ("Crossfeed : Aucun" with a no-break space in French).
    p.text = formatLocalized(L10nKey::statusMenuCrossfeedFormat, lang, L10n::tr(mode, lang));
    p.tooltip = L10n::tr(p.paused ? L10nKey::crossfeedAutoPausedLabel : L10nKey::crossfeedTooltip, lang);
    return p;
}

} // namespace tavrix::MixerSoundMagicStripModel
