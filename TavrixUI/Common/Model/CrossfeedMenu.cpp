/*
 * Builds the crossfeed menu as a snapshot: titles, language and check marks are read from the
 * store once, so a list kept after a change shows the old checks. The handlers instead call the
 * store when they run.
 */
#include "TavrixUI/Common/Model/CrossfeedMenu.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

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
        // The store is captured by reference and must outlive the returned items; the mode is
        // copied because the row array is gone once this function returns.
        a.handler = [&store, mode = row.mode] { store.setCrossfeed(mode); };
        items.push_back({std::move(a)});
    }
    items.push_back({PillMenuItem::Separator{}});
    PillMenuItem::Action automatic;
    automatic.title = L10n::tr(L10nKey::autoHeadphoneCrossfeedItem, lang);
    automatic.icon = "headphones";
    automatic.checked = store.autoHeadphoneCrossfeed();
    automatic.handler = [&store] { store.toggleAutoHeadphoneCrossfeed(); };
    items.push_back({std::move(automatic)});
    return items;
}

// The comparison is strict, so a preview of exactly 0.01 or any negative one doesn't count as a
// boost.
bool isLoudnessBoosting(const EQStore& store) { return store.loudnessPreview() > 0.01; }

} // namespace tavrix
