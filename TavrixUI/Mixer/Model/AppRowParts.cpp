/*
 * Turns one row's values and the store's state into plain descriptions of its badge, hover
 * buttons, route pill, route menu and tone tray. Both badge functions are ordered lists of rules
 * in which the first match returns, so moving a block changes which state wins. The three button
 * functions share one sequence: common look, symbol and text, on or off colours, then the keyboard
 * outline, which comes last because it replaces the outline set before it. Nothing here changes
 * the store while building; only the menu handlers do, later, through the store pointer they
 * capture.
 */
#include "TavrixUI/Mixer/Model/AppRowParts.hpp"

#include "TavrixUI/Mixer/Model/AppRowLook.hpp"
#include "TavrixUI/Mixer/Model/QuickEQMacroTrackModel.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Services/L10n.hpp"
#include "TavrixShared/Support/Rounding.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Shared by the compact row's focused badge and the lit focus button, so that both show the same
// gradient.
const PaletteColor focusGradientStart{0.48, 0.22, 0.86, 1};
const PaletteColor focusGradientEnd{0.10, 0.46, 0.86, 1};

// Sets only what every badge needs. Text size, weight, padding and `fixed` keep the defaults of
// `RowBadge`, so the rules below write just their differences.
RowBadge badge(RowBadge::Kind kind, std::string text, PaletteColor ink, PaletteColor fill) {
    RowBadge b;
    b.kind = kind;
    b.text = std::move(text);
    b.ink = ink;
    b.fill = fill;
    return b;
}

// The minus sign is written here, so the depth is read as a positive amount: 11.6 becomes "-12
// dB".
std::string depthLabel(const EQStore& store) { return "-" + std::to_string(duckingDepthText(store.duckingDepthDB())) + " dB"; }

// Empty for the system group and for an application without a scene rule. The id is returned as
// stored, without checking that a preset still has it; callers have to cope with an id that
// matches nothing.
std::optional<std::string> scenePresetID(const EQStore& store, const AudioAppInfo& app) {
    if (app.isSystemGroup) return std::nullopt;
    const auto found = store.appSceneRules().find(app.appKey);
    if (found == store.appSceneRules().end()) return std::nullopt;
    return found->second;
}

} // namespace

int duckingDepthText(double depthDB) {
    // Tested before the clamp, which would let a NaN through to the integer cast, where the result
    // is undefined.
    if (!std::isfinite(depthDB)) return 12;
    // The wide limits only keep the cast within the range of int; ordinary depths pass unchanged.
    return static_cast<int>(roundHalfAwayFromZero(std::clamp(depthDB, -1e6, 1e6)));
}

TitleRunPlacement placeTitleRun(double available, double spacing, double nameWidth, double pinWidth, double badgeWidth,
                                double badgeMinimum) {
    // Each room includes the gap before its item, so an absent pin mark or badge takes no gap
    // either.
    const double pinRoom = pinWidth > 0 ? spacing + pinWidth : 0;
    // A badge already narrower than the minimum keeps its own width instead of being stretched.
    // This also keeps the floor at or below `badgeWidth`, which the clamp further down requires of
    // its bounds.
    const double badgeFloor = std::min(badgeMinimum, badgeWidth);
    const double badgeRoom = badgeWidth > 0 ? spacing : 0;
    TitleRunPlacement p;
    // The name gets what is left once the badge is at its floor. With 100 available, spacing 6,
    // pin 10, badge 40 and minimum 20, that is 100 - 16 - 6 - 20 = 58: a name of 50 stays whole,
    // one of 80 is cut to 58.
    p.nameWidth = std::clamp(available - pinRoom - badgeRoom - badgeFloor, 0.0, nameWidth);
    p.pinX = p.nameWidth + (pinWidth > 0 ? spacing : 0);
    p.badgeX = p.nameWidth + pinRoom + badgeRoom;
    // The badge takes back whatever the name did not use. In the example above, the name of 50
    // puts the badge at 72 with a width of 28, and the cut name puts it at 80 with a width of 20.
    // The floor holds even when less than that is left.
    p.badgeWidth = badgeWidth > 0 ? std::clamp(available - p.badgeX, badgeFloor, badgeWidth) : 0;
    return p;
}

// Rules in order: direct mode, microphone, behind focus, ducked, scene, recently paused. Being
// soloed or focused gives no badge here, unlike in `compactRowBadge`.
std::optional<RowBadge> titleLineBadge(const EQStore& store, const AudioAppInfo& app, const AppRowValues& v,
                                       const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    using K = RowBadge::Kind;
    if (v.isExcluded) {
        std::string text = L10n::tr(L10nKey::directModeShort, lang);
        // The suffix appears only when the catalogue put the application in direct mode; an
        // exclusion set in its own rule makes `isAppAutoExcluded` false.
        if (isAppAutoExcluded(store, app)) text += " \u2022 " + L10n::tr(L10nKey::autoShort, lang);
        RowBadge b = badge(K::directMode, std::move(text), palette.accentGreen(), StandardColors::green.withAlpha(0.15));
        b.symbol = "bolt.horizontal.fill";
        b.tooltip = L10n::tr(L10nKey::directModeBadgeTooltip, lang);
        return b;
    }
    // The system group never gets a microphone badge, even while it records, and goes on to the
    // rules below.
    if (app.isRunningInput && !app.isSystemGroup) {
        if (store.isMicLocked()) {
            RowBadge b = badge(K::micHeld, L10n::tr(L10nKey::micHeldSilent, lang), palette.warningInk(), palette.warningFill());
            b.outline = palette.warningStroke();
            b.textSize = 9;
            b.weight = 600;
            // Lets this badge shorten before the application's name is cut; see `placeTitleRun`.
            b.fixed = false;
            return b;
        }
        RowBadge b = badge(K::micInUse, L10n::tr(L10nKey::micInUse, lang), StandardColors::red.withAlpha(0.95),
                           StandardColors::red.withAlpha(0.14));
        b.redDot = true;
        b.textSize = 9;
        b.weight = 500;
        return b;
    }
    // Read once for both ducking rules below: when on they show the curtain wording, when off the
    // depth in dB.
    const bool warm = store.warmDuckingEnabled();
    // Our tables hold only keys, so the bundle's "-%lld dB" entry has nothing to find: the plain
    // form stands in.
    const auto depthBadge = [&](RowBadge::Kind kind) {
        RowBadge b = badge(kind, depthLabel(store), palette.warningInk(), palette.warningFill());
        b.outline = palette.warningStroke();
        b.paddingX = 4.5;
        return b;
    };
    // Has to come before the ducked rule, because `isAppDucked` is also true for an application
    // behind another one's focus. What reaches the later rule is therefore ducked by auto-ducking.
    if (v.isBehindFocus) {
        if (warm) {
            RowBadge b = badge(K::warmCurtain, L10n::tr(L10nKey::focusWarmCurtainBadge, lang), palette.accentViolet(),
                               palette.accentViolet().opacity(0.14));
            b.weight = 600;
            return b;
        }
        return depthBadge(K::depth);
    }
    if (isAppDucked(store, app)) {
        if (warm) {
            RowBadge b = badge(K::ducked, L10n::tr(L10nKey::focusWarmCurtainBadge, lang), palette.accentViolet(),
                               palette.accentViolet().opacity(0.15));
            b.paddingX = 4.5;
            return b;
        }
        return depthBadge(K::duckedDepth);
    }
    const std::optional<std::string> presetID = scenePresetID(store, app);
    // An assigned id without a display name counts as no scene, so the row falls through to the
    // recently paused rule.
    const std::optional<std::string> sceneName = presetID ? store.presetDisplayName(*presetID) : std::nullopt;
    if (sceneName && store.autoAppScenesEnabled()) {
        // An assigned scene shows its badge even while another application's scene is in force;
        // only the colours tell the two apart, accent blue for active and muted for waiting.
        const bool active = store.autoAppScenesEnabled() && store.activeAutoSceneAppKey() == app.appKey;
        RowBadge b = badge(K::scene, *sceneName, active ? palette.accentBlue() : palette.mutedInk(),
                           active ? palette.accentBlue().opacity(0.16) : palette.controlFill());
        b.symbol = "sparkles";
        b.textSize = 8;
        b.weight = 600;
        b.paddingX = 4.5;
        b.fixed = false;
        b.tooltip = formatLocalized(L10nKey::appSceneActiveBadgeFormat, lang, appRowTitle(app, lang), *sceneName);
        return b;
    }
    if (app.isRecentlyActive && !app.isRunningOutput) {
        RowBadge b = badge(K::recentPaused, L10n::tr(L10nKey::recentPausedBadge, lang), palette.faintInk(), palette.controlFill());
        b.weight = 500;
        return b;
    }
    return std::nullopt;
}

// Rules in order: solo, focus, warm curtain, direct mode, tone, recently paused. `isSoloed` and
// `isFocused` are both false in direct mode, so testing them first never hides the direct mode
// badge.
std::optional<RowBadge> compactRowBadge(const EQStore& store, const AudioAppInfo& app, const AppRowValues& v,
                                        const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    using K = RowBadge::Kind;
    const std::string title = appRowTitle(app, lang);
    if (v.isSoloed) {
        RowBadge b = badge(K::soloed, L10n::tr(L10nKey::soloBadgeShort, lang), PaletteColor::black(), StandardColors::yellow);
        b.paddingX = 4.5;
        b.tooltip = formatLocalized(L10nKey::appSoloActiveBanner, lang, title);
        return b;
    }
    if (v.isFocused) {
        RowBadge b = badge(K::focused, L10n::tr(L10nKey::focusFocusedBadge, lang), PaletteColor::white(), focusGradientStart);
        b.fillEnd = focusGradientEnd;
        b.focusGlyph = true;
        b.tooltip = formatLocalized(L10nKey::focusBubbleActiveBanner, lang, title);
        return b;
    }
    // With warm ducking off there is no depth badge here: a row behind the focus goes on to the
    // tone and paused rules.
    if (v.isBehindFocus && store.warmDuckingEnabled()) {
        RowBadge b = badge(K::warmCurtain, L10n::tr(L10nKey::focusWarmCurtainBadge, lang), palette.accentViolet().opacity(0.9),
                           palette.accentViolet().opacity(0.14));
        b.textSize = 8;
        b.weight = 600;
        b.paddingX = 4.5;
        return b;
    }
    if (v.isExcluded) {
        RowBadge b = badge(K::directMode, L10n::tr(L10nKey::directModeShort, lang), palette.accentGreen(),
                           StandardColors::green.withAlpha(0.16));
        b.paddingX = 4.5;
        return b;
    }
    if (v.rule.hasActiveToneTrim()) {
        // The rule's trim is optional, so flat stands in when it is absent. Sanitizing comes
        // before matching, so the badge names the mode of the cleaned values.
        const AppToneTrim trim = v.rule.toneTrim ? v.rule.toneTrim->sanitized() : AppToneTrim::flat();
        RowBadge b = badge(K::tone, localizedShortBadge(trim.matchedMode(), lang), palette.accentViolet(),
                           palette.accentViolet().opacity(0.16));
        b.textSize = 8;
        b.paddingX = 4.5;
        return b;
    }
    if (app.isRecentlyActive && !app.isRunningOutput) {
        RowBadge b = badge(K::recentPaused, L10n::tr(L10nKey::recentPausedBadge, lang), palette.faintInk(), palette.controlFill());
        b.textSize = 8;
        b.weight = 500;
        b.paddingX = 4.5;
        return b;
    }
    return std::nullopt;
}

namespace {

// An invisible button is dimmed to half opacity, not removed; `exists` is the flag for removal,
// and the three callers clear it in direct mode. Keyboard focus widens the outline here, while its
// colour comes from `applyKeyboardOutline`.
HoverButtonLook commonLook(bool exists, bool on, bool visible, HoverContext c) {
    HoverButtonLook l;
    l.exists = exists;
    l.isOn = on;
    l.isVisible = visible;
    l.opacity = visible ? 1.0 : 0.5;
    l.outlineWidth = c.hasKeyboardFocus ? 1.5 : 0.7;
    return l;
}

/// Off: the primary ink, and the raised capsule only while visible.
void applyOffLook(HoverButtonLook& l, const ThemePalette& palette) {
    l.ink = palette.primaryInk();
    if (l.isVisible) {
        l.fill = palette.raisedFill();
        l.outline = palette.controlStroke();
    }
}

// Overrides the outline of the on look as well as the off look, so keyboard focus can be seen in
// either state. Without focus the earlier outline stays.
void applyKeyboardOutline(HoverButtonLook& l, HoverContext c, const ThemePalette& palette) {
    if (c.hasKeyboardFocus) l.outline = palette.accentBlue().opacity(0.75);
}

} // namespace

HoverButtonLook toneHoverButton(const EQStore& store, const AudioAppInfo& app, const std::string& title,
                                const AppRowValues& v, HoverContext c, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    // The state is taken from the store's trim for the application and not from `v.rule`, so
    // symbol, text and accessible value all follow this one reading.
    const AppToneTrim trim = store.appToneTrim(app);
    const bool on = trim.isActive();
    const bool expanded = store.expandedToneAppKey() == app.appKey;
    // An open tone tray keeps its button visible after the pointer has left the row.
    HoverButtonLook l = commonLook(!v.isExcluded, on, on || c.isHovered || c.hasKeyboardFocus || expanded, c);
    const AppToneMode mode = trim.matchedMode();
    l.symbol = on ? "slider.horizontal.3" : "dial.low";
    if (on) l.text = localizedShortBadge(mode, lang);
    l.spacing = 3;
    l.paddingX = on ? 5.5 : 4.5;
    // An active trim wins over an open tray: the button is violet whenever the tone is altered,
    // and blue only when the tray is open on a trim that is not active.
    if (on) {
        l.ink = palette.accentViolet();
        l.fill = palette.accentViolet().opacity(0.18);
        l.outline = palette.accentViolet().opacity(0.42);
    } else if (expanded) {
        l.ink = palette.accentBlue();
        l.fill = palette.accentBlue().opacity(0.16);
        l.outline = palette.accentBlue().opacity(0.36);
    } else {
        applyOffLook(l, palette);
    }
    applyKeyboardOutline(l, c, palette);
    l.tooltip = L10n::tr(L10nKey::appToneTooltip, lang);
    l.accessibleLabel = title + " " + l.tooltip;
    l.accessibleValue = on ? localizedLabel(mode, lang) : L10n::tr(L10nKey::appToneFlat, lang);
    return l;
}

// Follows `v.isFocused`, which is already false while any application is soloed or this one is in
// direct mode, so the button never looks lit in those cases.
HoverButtonLook focusHoverButton(const EQStore& store, const std::string& title, const AppRowValues& v, HoverContext c,
                                 const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    const bool on = v.isFocused;
    HoverButtonLook l = commonLook(!v.isExcluded, on, on || c.isHovered || c.hasKeyboardFocus, c);
    // Stands in for `symbol`, which stays empty for this button.
    l.focusGlyph = true;
    if (on) l.text = L10n::tr(L10nKey::focusFocusedBadge, lang);
    l.paddingX = on ? 6 : 4.5;
    if (on) {
        l.ink = PaletteColor::white();
        l.fill = focusGradientStart;
        l.fillEnd = focusGradientEnd;
        l.outline = palette.accentCyan().opacity(0.6);
        l.glow = palette.accentViolet().opacity(0.45);
    } else {
        applyOffLook(l, palette);
    }
    applyKeyboardOutline(l, c, palette);
    // Only the tooltip for setting the focus takes the application's name as an argument.
    l.tooltip = on ? L10n::tr(L10nKey::unfocusAppTooltip, lang) : formatLocalized(L10nKey::focusAppTooltip, lang, title);
    l.accessibleLabel = l.tooltip;
    l.accessibleValue = L10n::tr(on ? L10nKey::eqOn : L10nKey::eqOff, lang);
    return l;
}

// Differs from the focus button in its plain yellow fill, without gradient or glow, and in naming
// the application in both tooltips.
HoverButtonLook soloHoverButton(const EQStore& store, const std::string& title, const AppRowValues& v, HoverContext c,
                                const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    const bool on = v.isSoloed;
    HoverButtonLook l = commonLook(!v.isExcluded, on, on || c.isHovered || c.hasKeyboardFocus, c);
    l.symbol = "headphones";
    if (on) l.text = L10n::tr(L10nKey::soloBadgeShort, lang);
    l.spacing = 2.5;
    l.paddingX = on ? 5.5 : 4.5;
    if (on) {
        l.ink = PaletteColor::black();
        l.fill = StandardColors::yellow;
        l.outline = StandardColors::yellow.withAlpha(0.85);
    } else {
        applyOffLook(l, palette);
    }
    applyKeyboardOutline(l, c, palette);
    l.tooltip = formatLocalized(on ? L10nKey::appUnsoloTooltip : L10nKey::appSoloTooltip, lang, title);
    l.accessibleLabel = l.tooltip;
    l.accessibleValue = L10n::tr(on ? L10nKey::eqOn : L10nKey::eqOff, lang);
    return l;
}

namespace {

// Null has two meanings: the rule names no device, or it names one that is not in the current
// list. `routePill` tells them apart by looking at `outputDeviceUID` again. The result points into
// the device list and owns nothing, so use it before that list changes.
const AudioDeviceInfo* routedDevice(const EQStore& store, const AppMixerRule& rule) {
    if (!rule.outputDeviceUID) return nullptr;
    for (const AudioDeviceInfo& d : store.outputDevices())
        if (d.uid == *rule.outputDeviceUID) return &d;
    return nullptr;
}

} // namespace

RoutePillLook routePill(const EQStore& store, const AudioAppInfo& app, const std::string& title, const AppRowValues& v,
                        bool isHovered, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    RoutePillLook l;
    l.exists = !app.isSystemGroup && !store.outputDevices().empty();
    const AudioDeviceInfo* device = routedDevice(store, v.rule);
    // Live and offline exclude each other, and direct mode clears both. A rule naming device A is
    // live while A is listed and offline once it is not; a rule naming none is neither and gets
    // the default look.
    l.isLiveRoute = device && !v.isExcluded;
    l.isRouteOffline = !v.isExcluded && v.rule.outputDeviceUID && !device;
    // Only a pill on the default route, outside direct mode and not hovered, fades to 0.34.
    const bool emphasised = isHovered || v.isExcluded || l.isLiveRoute || l.isRouteOffline;
    l.opacity = emphasised ? 1.0 : 0.34;
    l.paddingX = l.isLiveRoute || v.isExcluded ? 5.5 : 4.5;
    const std::string routeTip = formatLocalized(L10nKey::routeAppTooltip, lang, title);
    if (v.isExcluded) {
        l.tooltip = L10n::tr(L10nKey::directModeBadgeTooltip, lang);
        l.background = StandardColors::green.withAlpha(0.15);
        l.border = StandardColors::green.withAlpha(0.35);
        l.symbol = "bolt.horizontal.circle.fill";
        l.symbolInk = palette.accentGreen();
        l.text = L10n::tr(L10nKey::directModeShort, lang);
        l.textInk = palette.accentGreen();
        l.chevronInk = palette.accentGreen().opacity(0.8);
    } else if (l.isRouteOffline) {
        // No text is set for an offline route, so its chevron shows on hover only; the warning
        // triangle and the tooltip carry the message.
        l.tooltip = L10n::tr(L10nKey::routeOfflineNotice, lang);
        l.background = palette.warningFill();
        l.border = palette.warningStroke();
        l.symbol = "exclamationmark.triangle.fill";
        l.symbolInk = palette.warningInk();
        l.chevronInk = palette.mutedInk();
    } else if (l.isLiveRoute) {
        l.tooltip = routeTip;
        l.background = palette.accentBlue().opacity(0.16);
        l.border = palette.accentBlue().opacity(0.32);
        // `device` can't be null here, because `isLiveRoute` is true only when it was found.
        l.symbol = std::string(device->symbolName());
        l.symbolInk = palette.accentBlue();
        l.text = device->name;
        l.textInk = palette.accentBlue();
        l.chevronInk = palette.accentBlue().opacity(0.8);
    } else {
        l.tooltip = routeTip;
        // Without hover the background and border keep their clear defaults, leaving just the
        // symbol.
        if (isHovered) {
            l.background = palette.raisedFill();
            l.border = palette.controlStroke();
        }
        l.symbol = "ellipsis.circle";
        l.symbolInk = palette.labelInk();
        l.chevronInk = palette.mutedInk();
    }
    // Has to follow the branches above, since it depends on the text they set: direct mode and a
    // live route always have a chevron if their text is not empty.
    l.showsChevron = !l.text.empty() || isHovered;
    return l;
}

std::vector<PillMenuItem> routeMenuItems(EQStore& store, const AudioAppInfo& app, const std::string& title,
                                         const AppRowValues& v, bool isRouteOffline) {
    const AppLanguage lang = store.language();
    // Handlers run after this function has returned, so they capture this pointer and copies of
    // the application, keys and ids, never the reference parameters. The store has to outlive the
    // menu.
    EQStore* s = &store;
    std::vector<PillMenuItem> items;
    auto action = [&](std::string t, std::optional<std::string> subtitle, std::string icon, bool checked,
                      std::function<void()> handler) {
        PillMenuItem::Action a;
        a.title = std::move(t);
        a.subtitle = std::move(subtitle);
        a.icon = std::move(icon);
        a.checked = checked;
        a.handler = std::move(handler);
        return PillMenuItem{std::move(a)};
    };
    items.push_back({PillMenuItem::Header{formatLocalized(L10nKey::appOutputHeader, lang, title)}});
    // In direct mode the focus and solo entries go together with their separator, so the menu does
    // not open with a stray line.
    if (!v.isExcluded) {
        items.push_back(action(L10n::tr(L10nKey::helpFocusSoloFocusLabel, lang), L10n::tr(L10nKey::helpFocusSoloFocusBody, lang),
                               "scope", v.isFocused, [s, app] { s->toggleAppFocus(app); }));
        items.push_back(action(L10n::tr(L10nKey::helpFocusSoloSoloLabel, lang), L10n::tr(L10nKey::helpFocusSoloSoloBody, lang),
                               "headphones", v.isSoloed, [s, app] { s->toggleAppSolo(app); }));
        items.push_back({PillMenuItem::Separator{}});
    }
    // Title and icon name what a press will do, while the check mark shows the present state: a
    // pinned application reads as "unpin" and is checked.
    items.push_back(action(L10n::tr(v.isPinned ? L10nKey::unpinAppMenuItem : L10nKey::pinAppMenuItem, lang), std::nullopt,
                           v.isPinned ? "pin.slash" : "pin", v.isPinned, [s, app] { s->toggleAppPinned(app); }));
    items.push_back(action(L10n::tr(L10nKey::directModeMenuItem, lang), L10n::tr(L10nKey::directModeMenuSubtitle, lang),
                           "bolt.horizontal.circle", v.isExcluded, [s, app] { s->toggleAppExcluded(app); }));
    const std::optional<std::string> assigned = scenePresetID(store, app);
    PillMenuItem::Submenu scenes;
    scenes.title = formatLocalized(L10nKey::appSceneMenuForAppFormat, lang, title);
    scenes.icon = "sparkles";
    const std::string key = app.appKey;
    // Checked when no scene is assigned. An assigned id that matches no preset leaves this entry
    // and all the presets below unchecked.
    scenes.items.push_back(action(L10n::tr(L10nKey::appSceneNoneItem, lang), std::nullopt, "minus.circle", !assigned,
                                  [s, key] { s->setAppSceneRule(key, std::nullopt); }));
    scenes.items.push_back({PillMenuItem::Separator{}});
    for (const NamedPreset& preset : store.presets()) {
        const std::string id = preset.id;
        scenes.items.push_back(action(store.namedPresetDisplayName(preset), std::nullopt, "dial.medium", assigned == id,
                                      [s, key, id] { s->setAppSceneRule(key, id); }));
    }
    items.push_back({std::move(scenes)});
    items.push_back({PillMenuItem::Separator{}});
    if (isRouteOffline) items.push_back({PillMenuItem::Header{L10n::tr(L10nKey::routeOfflineNotice, lang)}});
    // Stands for a rule without a device. With an offline route neither this nor a listed device
    // is checked, and in direct mode the whole route section is unchecked; choosing an entry still
    // calls the store.
    items.push_back(action(L10n::tr(L10nKey::defaultSystemRoute, lang), std::nullopt, "speaker.wave.2.circle",
                           !v.isExcluded && !v.rule.outputDeviceUID, [s, app] { s->setAppOutputRoute(app, std::nullopt); }));
    items.push_back({PillMenuItem::Separator{}});
    for (const AudioDeviceInfo& d : store.outputDevices()) {
        const std::string uid = d.uid;
        items.push_back(action(d.name, std::nullopt, std::string(d.symbolName()),
                               !v.isExcluded && v.rule.outputDeviceUID == uid, [s, app, uid] { s->setAppOutputRoute(app, uid); }));
    }
    // Runs for an empty list as well as for a single device.
    if (store.outputDevices().size() < 2) {
        items.push_back({PillMenuItem::Separator{}});
        items.push_back({PillMenuItem::Header{L10n::tr(L10nKey::noExtraOutputDevices, lang)}});
    }
    return items;
}

// Builds the tray from the trim alone, without the store, so the same trim, language and palette
// give the same result.
ToneTrayLook toneTray(const AppToneTrim& trim, AppLanguage lang, const ThemePalette& palette) {
    ToneTrayLook l;
    l.dividerOpacity = palette.isLightAppearance() ? 0.4 : 0.22;
    // Compared with each quick preset below; if the matched mode is not among them, no chip is
    // selected.
    const AppToneMode current = trim.matchedMode();
    for (AppToneMode mode : kAppToneQuickPresets) {
        ToneChip c;
        c.mode = mode;
        c.title = localizedLabel(mode, lang);
        c.isSelected = mode == current;
        // Flat is left out of the violet look, so a selected chip is violet only when the tone is
        // really altered. Selected flat gets a neutral highlight in the next branch.
        if (c.isSelected && mode != AppToneMode::flat) {
            c.ink = palette.onAccentForeground();
            c.fill = palette.accentViolet();
        } else if (c.isSelected) {
            c.ink = palette.onHighlightInk();
            c.fill = palette.adaptiveInk(0.10, 0.12, 0.17);
        } else {
            c.ink = palette.mutedInk();
            c.fill = palette.controlFill();
        }
        l.chips.push_back(std::move(c));
    }
    l.showsReset = trim.isActive();
    struct Zone {
        QuickEQZone zone;
        L10nKey label;
        const char* hint;
        double db;
        PaletteColor tint;
    };
    // Ties each zone to its own field of the trim; the rows appear in this order.
    const Zone zones[] = {{QuickEQZone::bass, L10nKey::quickEQBass, "120Hz", trim.bassDB, palette.accentBlue()},
                          {QuickEQZone::mid, L10nKey::quickEQMid, "1.2k", trim.midDB, palette.accentGreen()},
                          {QuickEQZone::treble, L10nKey::quickEQTreble, "8kHz", trim.trebleDB, palette.accentViolet()}};
    for (const Zone& z : zones) {
        ToneZoneRow r;
        r.zone = z.zone;
        r.label = L10n::tr(z.label, lang);
        r.hint = z.hint;
        r.db = z.db;
        std::string text = signedDecibelText(z.db);
        // Cuts the last three characters, so that only the number remains for `valueText`. This
        // relies on `signedDecibelText` ending in a unit of exactly that length; a change to its
        // format has to be matched here.
        r.valueText = text.substr(0, text.size() - 3);
        r.tint = z.tint;
        // The limit agrees with the one decimal shown: 0.04 reads as zero and stays muted, while
        // 0.3 takes the zone's tint.
        r.valueInk = std::abs(z.db) < 0.05 ? palette.mutedInk() : z.tint;
        l.zones.push_back(std::move(r));
    }
    return l;
}

} // namespace tavrix
