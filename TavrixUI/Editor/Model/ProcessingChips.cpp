#include "TavrixUI/Editor/Model/ProcessingChips.hpp"

#include "TavrixShared/Services/L10n.hpp"
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

CrossfeedPillState crossfeedPillState(const EQStore& store) {
    CrossfeedPillState s;
    if (store.isCrossfeedAutoPaused()) {
        s.look = CrossfeedPillState::Look::autoPaused;
        s.icon = "speaker.wave.2";
        s.textKey = L10nKey::crossfeedAutoPausedLabel;
        s.tooltipKey = L10nKey::crossfeedAutoPausedTooltip;
        return s;
    }
    s.icon = "ear";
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

std::vector<PillMenuItem> crossfeedMenuItems(EQStore& store) {
    const AppLanguage lang = store.language();
    std::vector<PillMenuItem> items;
    items.push_back({PillMenuItem::Header{L10n::tr(L10nKey::sceneMenuPrefix, lang)}});
    struct Row {
        CrossfeedMode mode;
        L10nKey title, subtitle;
    };
    const Row rows[] = {{CrossfeedMode::off, L10nKey::crossfeedOff, L10nKey::crossfeedOffSub},
                        {CrossfeedMode::gentle, L10nKey::crossfeedGentle, L10nKey::crossfeedGentleSub},
                        {CrossfeedMode::studio, L10nKey::crossfeedStudio, L10nKey::crossfeedStudioSub}};
    const CrossfeedMode current = store.presetCrossfeedMode();
    for (const Row& row : rows) {
        PillMenuItem::Action a;
        a.title = L10n::tr(row.title, lang);
        a.subtitle = L10n::tr(row.subtitle, lang);
        a.checked = current == row.mode;
        a.handler = [&store, mode = row.mode] { store.setCrossfeed(mode); };
        items.push_back({std::move(a)});
    }
    items.push_back({PillMenuItem::Separator{}});
    PillMenuItem::Action automatic;
    automatic.title = L10n::tr(L10nKey::autoHeadphoneCrossfeedItem, lang);
    automatic.icon = "headphones";
    automatic.checked = store.autoHeadphoneCrossfeed();
    automatic.handler = [&store] {
        store.toggleFlagAndSend(store.autoHeadphoneCrossfeed, UICommand::ToggleAutoHeadphoneCrossfeed{}, false);
    };
    items.push_back({std::move(automatic)});
    return items;
}

LoudnessChipState loudnessChipState(const EQStore& store) {
    LoudnessChipState s;
    const AppLanguage lang = store.language();
    s.enabled = store.loudnessEnabled();
    const double x = store.loudnessPreview();
    s.boosting = x > 0.01;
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

void toggleLimiter(EQStore& store) { store.setLimiterEnabled(!isLimiterOn(store)); }

} // namespace tavrix
