/*
 * Derives the processing row's display states from the store, choosing the first case that
 * applies, and flips the limiter. The states are plain values, so they have to be derived again
 * after a change.
 */
#include "TavrixUI/Editor/Model/ProcessingChips.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

CrossfeedPillState crossfeedPillState(const EQStore& store) {
    CrossfeedPillState s;
    // The automatic pause comes first and returns early, so it hides whatever mode is set.
    if (store.isCrossfeedAutoPaused()) {
        s.look = CrossfeedPillState::Look::autoPaused;
        s.icon = "speaker.wave.2";
        s.textKey = L10nKey::crossfeedAutoPausedLabel;
        s.tooltipKey = L10nKey::crossfeedAutoPausedTooltip;
        return s;
    }
    s.icon = "ear";
    // The effective mode decides whether the pill looks active, while the label names the preset's
    // own mode. With the effective mode off, the look and the text key keep their defaults.
    if (store.effectiveCrossfeedMode() != CrossfeedMode::off) {
        s.look = CrossfeedPillState::Look::active;
        switch (store.presetCrossfeedMode()) {
        case CrossfeedMode::off: s.textKey = L10nKey::crossfeedOff; break;
        case CrossfeedMode::gentle: s.textKey = L10nKey::crossfeedGentle; break;
        case CrossfeedMode::studio: s.textKey = L10nKey::crossfeedStudio; break;
        }
    }
    return s;
}

LoudnessChipState loudnessChipState(const EQStore& store) {
    LoudnessChipState s;
    const AppLanguage lang = store.language();
    s.enabled = store.loudnessEnabled();
    const double x = store.loudnessPreview();
    s.boosting = isLoudnessBoosting(store);
    // Off takes precedence over boosting for the tooltip; the standby text is left for loudness
    // that is enabled but adds nothing at the moment.
    if (!s.enabled) {
        s.tooltip = L10n::tr(L10nKey::loudnessTooltipOff, lang);
    } else if (s.boosting) {
        const LoudnessBoostPreview boost = loudnessBoostPreviewDB(x);
        s.tooltip = formatLocalized(L10nKey::loudnessTooltipActive, lang, boost.bassDB, boost.trebleDB);
    } else {
        s.tooltip = L10n::tr(L10nKey::loudnessTooltipStandby, lang);
    }
    return s;
}

bool isLimiterOn(const EQStore& store) { return store.preset().effectiveLimiterEnabled(); }

// Negates the effective value, so a preset without a limiter value, which counts as on, is
// switched off by the first toggle.
void toggleLimiter(EQStore& store) { store.setLimiterEnabled(!isLimiterOn(store)); }

} // namespace tavrix
