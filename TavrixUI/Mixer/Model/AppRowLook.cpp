/*
 * Turns an application's row values into what its row shows: title, surface colours, mute button,
 * volume text and context menu. The functions keep no state; the first four only compute a result,
 * while the menu's entries carry handlers that change the store when chosen.
 */
#include "TavrixUI/Mixer/Model/AppRowLook.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"

namespace tavrix {

std::string appRowTitle(const AudioAppInfo& app, AppLanguage lang) {
    return app.isSystemGroup ? L10n::tr(L10nKey::systemAndOther, lang) : app.displayName;
}

// The first matching state decides the whole surface, in the order soloed, focused, excluded,
// plain. A row that is both soloed and focused therefore looks soloed and gets no shadow, which
// only the focused branch sets.
AppRowSurface appRowSurface(const AppRowValues& v, const ThemePalette& palette, bool compact) {
    const bool light = palette.isLightAppearance();
    AppRowSurface s;
    if (v.isSoloed) {
        s.fill = StandardColors::yellow.withAlpha(light ? 0.14 : 0.10);
        s.outlineStart = s.outlineEnd = StandardColors::yellow.withAlpha(compact ? 0.48 : 0.52);
        s.outlineWidth = compact ? 0.8 : 1.15;
    } else if (v.isFocused) {
        s.fill = palette.accentViolet().opacity(light ? 0.12 : 0.16);
        s.outlineStart = palette.accentViolet().opacity(compact ? 0.82 : 0.85);
        s.outlineEnd = palette.accentBlue().opacity(0.75);
        s.outlineWidth = compact ? 1.25 : 1.35;
        s.shadow = palette.accentViolet().opacity(light ? 0.18 : compact ? 0.30 : 0.34);
    } else if (v.isExcluded) {
        s.fill = StandardColors::green.withAlpha(light ? 0.06 : 0.05);
        s.outlineStart = s.outlineEnd = StandardColors::green.withAlpha(0.28);
    } else {
        s.fill = palette.panelFill();
        s.outlineStart = s.outlineEnd = palette.panelStroke();
    }
    return s;
}

MuteButtonState muteButtonState(const AppRowValues& v, const std::string& title, AppLanguage lang,
                                const ThemePalette& palette) {
    MuteButtonState m;
    // Symbol and ink follow whether the application is silenced, but the label follows its own
    // mute rule. A row silenced without that rule shows the red slashed speaker and still offers
    // to mute.
    m.symbol = v.isSilenced ? "speaker.slash.fill" : "speaker.wave.2.fill";
    m.ink = v.isSilenced ? StandardColors::red : palette.labelInk();
    m.label = formatLocalized(v.rule.isMuted ? L10nKey::unmuteAppTooltip : L10nKey::muteAppTooltip, lang, title);
    return m;
}

VolumeReadout volumeReadout(const AppRowValues& v, AppLanguage lang, const ThemePalette& palette) {
    if (v.rule.isMuted) return {L10n::tr(L10nKey::mutedShort, lang), StandardColors::red};
    // The accent starts at 103: 102% keeps the normal ink and 103% is orange.
    return {std::to_string(v.volumePercent) + "%", v.volumePercent < 103 ? palette.labelInk() : palette.accentOrange()};
}

std::vector<PillMenuItem> appRowContextMenu(EQStore& store, const AudioAppInfo& app, const AppRowValues& v) {
    const AppLanguage lang = store.language();
    std::vector<PillMenuItem> items;
    auto action = [&](L10nKey key, std::function<void()> handler) {
        PillMenuItem::Action a;
        a.title = L10n::tr(key, lang);
        a.handler = std::move(handler);
        items.push_back({std::move(a)});
    };
    // The handlers run after this function has returned, so they hold the store's address and a
    // copy of the application. The store must outlive the menu.
    EQStore* s = &store;
    if (!app.isSystemGroup)
        action(v.isPinned ? L10nKey::unpinAppMenuItem : L10nKey::pinAppMenuItem, [s, app] { s->toggleAppPinned(app); });
    // An excluded application gets no focus or solo entry, so for an excluded system group the
    // list comes back empty.
    if (!v.isExcluded) {
        action(v.isFocused ? L10nKey::unfocusAppTooltip : L10nKey::focusBadgeShort, [s, app] { s->toggleAppFocus(app); });
        action(v.isSoloed ? L10nKey::clearSoloShort : L10nKey::soloBadgeShort, [s, app] { s->toggleAppSolo(app); });
    }
    return items;
}

} // namespace tavrix
