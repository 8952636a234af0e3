/*
 * Works out what the mixer popover shows and sends its commands, with the store as the only source
 * of state. The queries cover list heights, the rows kept in compact mode, the master volume
 * readout, the device texts and the banners. The menu builders return items whose handlers hold a
 * pointer to the store and call it when chosen, so the store must outlive each menu. Solo takes
 * precedence over focus throughout the banner functions.
 */
#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Model/HiResSampleRateFormatter.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/MasterVolumeLevels.hpp"

#include <cstdio>
#include "TavrixShared/Support/Rounding.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::MixerPopoverModel {

PaletteColor statusDotColor(const EngineState& s, const ThemePalette& palette) {
    if (s.is<EngineState::Active>()) return palette.accentGreen();
    if (s.is<EngineState::Standby>()) return palette.accentBlue().opacity(0.85);
    if (s.is<EngineState::ExclusiveBypass>() || s.is<EngineState::SurroundBypass>()) return palette.accentBlue();
    if (s.is<EngineState::Error>()) return StandardColors::red;
    if (s.is<EngineState::Off>()) return StandardColors::grey;
    // Every state not tested above falls back to orange, including one added to EngineState later.
    return palette.accentOrange();
}

double compactListHeight(size_t appCount, double h) {
    // An empty list still gets the height of one row, 54 points. With h = 900 the cap is 216, so
    // three applications take 158 and ten would need 522 but stop at 216.
    const double rows = double(std::max<size_t>(appCount, 1)) * 52 + 2;
    const double cap = std::max(std::min(0.24 * h, 260.0), 108.0);
    return std::min(std::max(rows, 50.0), cap);
}

double expandedListHeight(const EQStore& store, double h) {
    const double tone = store.expandedToneAppKey() ? 124 : 0;
    // The extra 44 points are granted exactly when the microphone bar is in its ready state, the
    // one state in which it has a single row.
    const double mic = !store.isMicLocked() && store.activeInputApps().empty() ? 44 : 0;
    const bool eqActive = store.isOn() && !store.isBypassed();
    const bool quickOpen = eqActive && store.isQuickEQExpanded();
    // The more the equaliser takes up, the smaller the list's share of h and its ceiling. The
    // quick equaliser counts as open only while the equaliser is active, even if its expanded flag
    // is still set.
    const double fraction = quickOpen ? 0.25 : eqActive ? 0.32 : 0.38;
    const double ceiling = quickOpen ? 305 : eqActive ? 428 : 470;
    const double budget = std::max(std::min(mic + h * fraction, ceiling), 130.0);
    const double rows = double(std::max<size_t>(store.audioApps().size(), 1)) * 67 + tone + 2;
    // With h = 1000, an active equaliser, the quick one closed and a ready microphone, the budget
    // is 44 + 320 = 364. Five applications need 337 and fit. An open tone section raises the need
    // to 461, and the limit, now 364 + 70, holds the list at 434.
    return std::min(std::max(rows, 66.0), tone > 0 ? budget + 70 : budget);
}

std::vector<std::string> heldRowOrder(const std::vector<std::string>& shown,
                                      const std::vector<std::string>& wanted) {
    const auto has = [](const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    // Rows already on screen keep their relative order and new ones join at the end, so the wanted
    // order alone never moves a row. Shown A, B, C with wanted C, D, A gives A, C, D.
    std::vector<std::string> order;
    for (const std::string& key : shown)
        if (has(wanted, key)) order.push_back(key);
    for (const std::string& key : wanted)
        if (!has(shown, key)) order.push_back(key);
    return order;
}

std::vector<AudioAppInfo> compactVisibleApps(const EQStore& store) {
    std::vector<AudioAppInfo> kept;
    for (const AudioAppInfo& app : store.audioApps()) {
        const AppMixerRule rule = store.mixerRule(app);
        // Held means that hiding the row would hide something still in effect: an active rule,
        // solo or focus.
        const bool held = rule.hasActiveAudioRule() || store.soloAppKey() == app.appKey || store.focusAppKey() == app.appKey;
        // The system group is judged only by live audio or a held state; being pinned or excluded
        // does not keep it. The other applications also stay while running output, recently
        // active, peaking, pinned or excluded.
        const bool keep = app.isSystemGroup
                              ? store.hasLiveSystemGroupAudio() || held
                              : app.isRunningOutput || app.isRecentlyActive || store.livePeakingAppKeys().count(app.appKey) ||
                                    rule.isPinned == true || held || store.isAppExcluded(app);
        if (keep) kept.push_back(app);
    }
    return kept;
}

int masterPercentage(const EQStore& store) {
    // Mute shows 0 without touching the stored volume, and a non-finite volume shows 100.
    if (store.masterMuted()) return 0;
    // The volume is a Float: scaled in Float, 0.005 gives exactly half a percent and rounds up.
    const float v = std::isfinite(store.masterVolume()) ? store.masterVolume() : 1.0f;
    return static_cast<int>(roundHalfAwayFromZero(double(v * 100.0f)));
}

std::string masterVolumeIcon(const EQStore& store) {
    const float v = store.masterVolume();
    // A NaN volume fails this and the following comparisons and so gets the loudest symbol, which
    // agrees with the 100 per cent masterPercentage gives it.
    if (store.masterMuted() || v <= MasterVolumeLevels::audibleAbove) return "speaker.slash.fill";
    if (v < 0.33f) return "speaker.wave.1.fill";
    if (v < 0.66f) return "speaker.wave.2.fill";
    return "speaker.wave.3.fill";
}

MasterReadout masterReadout(const EQStore& store, int percentage, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    MasterReadout r;
    // The badge depends only on software volume being active, while the text depends on whether
    // the volume can be controlled. The two are decided separately.
    if (store.isSoftwareMasterVolumeActive()) {
        RowBadge b;
        b.kind = RowBadge::Kind::softwareVolume;
        b.text = L10n::tr(L10nKey::swBadgeShort, lang);
        b.ink = palette.accentBlue();
        b.fill = palette.accentBlue().opacity(0.16);
        b.outline = palette.accentBlue().opacity(0.32);
        b.textSize = 8;
        b.weight = 700;
        b.paddingX = 4.5;
        b.tooltip = L10n::tr(L10nKey::swVolumeBadgeTooltip, lang);
        r.softwareBadge = b;
    }
    r.text = store.canControlMasterVolume() ? std::to_string(percentage) + "%" : L10n::tr(L10nKey::fixedVolumeLabel, lang);
    r.ink = store.masterMuted() ? StandardColors::red : palette.adaptiveInk(0.06, 0.075, 0.105);
    // Software volume is tested first, so its explanation wins over both the fixed volume text and
    // the plain percentage. masterTrackTooltip uses the same precedence.
    if (store.isSoftwareMasterVolumeActive())
        r.tooltip = L10n::tr(L10nKey::swVolumeBadgeTooltip, lang);
    else if (!store.canControlMasterVolume())
        r.tooltip = L10n::tr(L10nKey::fixedVolumeTooltip, lang);
    else
        r.tooltip = std::to_string(percentage) + "%";
    return r;
}

std::string masterTrackTooltip(const EQStore& store) {
    const AppLanguage lang = store.language();
    if (store.isSoftwareMasterVolumeActive()) return L10n::tr(L10nKey::swVolumeBadgeTooltip, lang);
    if (store.canControlMasterVolume()) return L10n::tr(L10nKey::masterScrollTooltip, lang);
    return L10n::tr(L10nKey::fixedVolumeTooltip, lang);
}

void toggleMasterMute(EQStore& store) { store.toggleMasterMute(); }

void resetMasterVolume(EQStore& store) {
    // The store command is a toggle, so without this test a reset would mute an audible output.
    if (store.masterMuted()) toggleMasterMute(store);
    // Only a software volume is set to unity. Otherwise the reset just unmutes and leaves the
    // device's volume where it was.
    if (store.isSoftwareMasterVolumeActive()) store.setMasterVolume(1.0f);
}

std::optional<std::string> deviceBadgeText(const EQStore& store, bool compact) {
    if (compact) return std::nullopt;
    return HiResSampleRateFormatter::badgeText(store.currentSampleRate(), store.language());
}

std::string deviceTooltip(const EQStore& store) {
    const AppLanguage lang = store.language();
    const double rate = store.currentSampleRate();
    // The presence of a badge text decides whether the rate counts as high resolution, so tooltip
    // and badge cannot disagree. The rate is divided by 1000 for display: 96000 becomes 96.
    if (HiResSampleRateFormatter::badgeText(rate, lang))
        return store.currentDeviceName() + " \u00B7 " + formatLocalized(L10nKey::hiResTooltipFormat, lang, rate / 1000);
    char khz[48];
    // A rate of 44100 prints as 44.1 kHz and a non-finite one as 0.0 kHz. snprintf cuts off
    // anything longer than the buffer.
    std::snprintf(khz, sizeof khz, "%.1f kHz", std::isfinite(rate) ? rate / 1000 : 0.0);
    return L10n::tr(L10nKey::deviceSelectorTooltip, lang) + ": " + store.currentDeviceName() + " (" + khz + ")";
}

std::vector<PillMenuItem> deviceMenuItems(EQStore& store, const std::vector<AudioDeviceInfo>& devices, uint32_t currentID,
                                          const std::function<std::string(const AudioDeviceInfo&)>& symbol,
                                          void (EQStore::*select)(uint32_t), L10nKey onlyOneNote) {
    std::vector<PillMenuItem> items;
    EQStore* s = &store;
    for (const AudioDeviceInfo& d : devices) {
        PillMenuItem::Action a;
        a.title = d.name;
        a.icon = symbol(d);
        a.checked = d.id == currentID;
        // The ID is copied into the handler because d refers to an element of the caller's list,
        // which may be gone by the time the item is chosen. select is a member function pointer,
        // which lets inputs and outputs share this loop.
        a.handler = [s, select, id = d.id] { (s->*select)(id); };
        items.push_back({std::move(a)});
    }
    // With one device or none there is nothing to switch to, so a note follows the list. For an
    // empty list the separator and the note are the whole menu.
    if (devices.size() < 2) {
        items.push_back({PillMenuItem::Separator{}});
        items.push_back({PillMenuItem::Header{L10n::tr(onlyOneNote, store.language())}});
    }
    return items;
}

std::vector<PillMenuItem> outputDeviceMenuItems(EQStore& store) {
    return deviceMenuItems(
        store, store.outputDevices(), store.defaultOutputDeviceID(),
        [](const AudioDeviceInfo& d) { return std::string(d.symbolName()); },
        &EQStore::selectOutputDevice, L10nKey::noExtraOutputDevices);
}

bool hasCustomizedRules(const EQStore& store) {
    for (const auto& [key, rule] : store.mixerRules())
        if (rule.isCustomized()) return true;
    return false;
}

namespace {

// The trailing flags are three bools in the order enabled, checked, destructive, so a caller that
// needs only the last must spell out the other two, as the quit item does.
PillMenuItem action(std::string title, std::string icon, std::function<void()> handler, bool enabled = true,
                    bool checked = false, bool destructive = false) {
    PillMenuItem::Action a;
    a.title = std::move(title);
    a.icon = std::move(icon);
    a.handler = std::move(handler);
    a.enabled = enabled;
    a.checked = checked;
    a.destructive = destructive;
    return {std::move(a)};
}

struct ThemeRow {
    AppThemeMode mode;
    L10nKey title;
    const char* symbol;
};
// The order here is the order of the theme submenu.
constexpr ThemeRow themeRows[] = {{AppThemeMode::system, L10nKey::themeSystem, "circle.lefthalf.filled"},
                                  {AppThemeMode::light, L10nKey::themeLight, "sun.max.fill"},
                                  {AppThemeMode::dark, L10nKey::themeDark, "moon.fill"},
                                  {AppThemeMode::graphite, L10nKey::themeGraphite, "circle.fill"}};

} // namespace

std::vector<PillMenuItem> gearMenuItems(EQStore& store, const PopoverCallbacks& cb, const std::string& settingsShortcut) {
    const AppLanguage lang = store.language();
    auto tr = [lang](L10nKey k) { return L10n::tr(k, lang); };
    EQStore* s = &store;
    // These flags are read once, when the menu is built. The handlers send the opposite of the
    // captured value, so a choice does what its title said even if the store has changed while the
    // menu was open.
    const bool on = store.isOn(), bypassed = store.isBypassed(), mixer = store.mixerEnabled();
    const bool compact = store.popoverMode() == PopoverLayoutMode::compact;
    std::vector<PillMenuItem> items;
    // The callbacks are captured by value, because cb is only a reference and the handlers run
    // after this function has returned. This item is always listed, so its handler tests the
    // callback when it runs.
    items.push_back(action(tr(L10nKey::openEQMenuItem), "slider.horizontal.3", [cb] {
        if (cb.onOpenEQ) cb.onOpenEQ();
    }));
    items.push_back(action(tr(mixer ? L10nKey::pauseMixerMenuItem : L10nKey::resumeMixerMenuItem),
                           mixer ? "pause.circle" : "play.circle", [s, mixer] { s->setMixerEnabled(!mixer); }, on));
    // Bypass can be switched only while the engine is on. When it is off the item is disabled and
    // carries the title for turning the equaliser on.
    const bool active = on && !bypassed;
    items.push_back(action(tr(active ? L10nKey::eqOff : L10nKey::eqOn), active ? "waveform.path.ecg" : "waveform.path",
                           [s, bypassed] { s->setBypass(!bypassed); }, on));
    items.push_back({PillMenuItem::Separator{}});

    PillMenuItem::Submenu layout{tr(L10nKey::popoverModeMenuTitle),
                                 compact ? "rectangle.compress.vertical" : "rectangle.expand.vertical", {}};
    layout.items.push_back(action(tr(L10nKey::popoverModeCompact), "rectangle.compress.vertical",
                                  [s] { s->setPopoverMode(PopoverLayoutMode::compact); }, true, compact));
    layout.items.push_back(action(tr(L10nKey::popoverModeExpanded), "rectangle.expand.vertical",
                                  [s] { s->setPopoverMode(PopoverLayoutMode::expanded); }, true, !compact));
    items.push_back({std::move(layout)});
    PillMenuItem::Submenu theme{tr(L10nKey::themeMenuTitle), "", {}};
    for (const ThemeRow& row : themeRows) {
        // The submenu borrows the symbol of the current theme and has no icon if the current mode
        // is not in the table.
        if (row.mode == store.themeMode()) theme.icon = row.symbol;
        const AppThemeMode mode = row.mode;
        theme.items.push_back(action(tr(row.title), row.symbol, [s, mode] { s->setThemeMode(mode); }, true,
                                     mode == store.themeMode()));
    }
    items.push_back({std::move(theme)});
    items.push_back({PillMenuItem::Separator{}});

    // One of the two callbacks is enough. Without a scenes callback the item opens the audio
    // settings instead, and this condition guarantees that the fallback can be called.
    if (cb.onOpenAutoScenes || cb.onOpenSettings)
        items.push_back(action(tr(L10nKey::autoScenesMenuItem), "sparkles.tv", [cb] {
            if (cb.onOpenAutoScenes)
                cb.onOpenAutoScenes();
            else
                cb.onOpenSettings(SettingsTab::audio);
        }, true, store.autoAppScenesEnabled()));
    if (cb.onOpenSettings)
        items.push_back(action(tr(L10nKey::settingsMenuItem) + (settingsShortcut.empty() ? "" : "   " + settingsShortcut), "gearshape",
                               [cb] { cb.onOpenSettings(SettingsTab::general); }));
    if (cb.onOpenDiagnostics) items.push_back(action(tr(L10nKey::diagnosticsMenuItem), "stethoscope", cb.onOpenDiagnostics));
    if (cb.onOpenOnboarding)
        items.push_back(action(tr(L10nKey::setupGuideMenuItem), "checkmark.shield", [cb] { cb.onOpenOnboarding(0, false); }));
    if (cb.onOpenAbout) items.push_back(action(tr(L10nKey::aboutMenuItem), "info.circle", cb.onOpenAbout));
    items.push_back({PillMenuItem::Separator{}});
    // Looks at stored rules only, so solo or focus alone does not bring up this item, unlike
    // showsResetAll.
    if (hasCustomizedRules(store))
        items.push_back(action(tr(L10nKey::resetAppsItem), "arrow.counterclockwise", [s] { s->resetAllMixerRules(); }));
    items.push_back(action(tr(on ? L10nKey::disableEngineMenuItem : L10nKey::enableEngineMenuItem),
                           on ? "power.circle" : "bolt.circle", [s, on] { s->setEnabled(!on); }));
    items.push_back({PillMenuItem::Separator{}});
    items.push_back(action(tr(L10nKey::quitItem), "xmark.circle", [s] { s->quitApplication(); },
                           true, false, true));
    return items;
}

namespace {

std::string nameForKey(const EQStore& store, const std::string& key) {
    // Tested before the list is searched, so the system group gets its localised name even when it
    // is not among the listed applications.
    if (key == AudioAppInfo::systemGroupKey) return L10n::tr(L10nKey::systemAndOther, store.language());
    for (const AudioAppInfo& app : store.audioApps())
        if (app.appKey == key) return app.displayName;
    // Solo or focus can name an application that is no longer listed; its key then stands in, so
    // the banner still has a text.
    return key;
}

} // namespace

std::optional<std::string> soloedAppName(const EQStore& store) {
    if (!store.soloAppKey()) return std::nullopt;
    return nameForKey(store, *store.soloAppKey());
}

std::optional<std::string> focusedAppName(const EQStore& store) {
    // Focus is not named while something is soloed, even if a focus key is still stored.
    if (store.soloAppKey() || !store.focusAppKey()) return std::nullopt;
    return nameForKey(store, *store.focusAppKey());
}

BannerSlot bannerSlot(const EQStore& store) {
    if (soloedAppName(store)) return BannerSlot::solo;
    if (focusedAppName(store)) return BannerSlot::focus;
    return BannerSlot::none;
}

void toggleMixerAction(EQStore& store) {
    if (store.isOn()) {
        store.setMixerEnabled(!store.mixerEnabled());
        return;
    }
    // With the engine off, one press makes the mixer active whatever its own switch says. A mixer
    // that is already enabled is left alone, so the press never turns it off.
    store.setEnabled(true);
    if (!store.mixerEnabled()) store.setMixerEnabled(true);
}

bool isMixerActive(const EQStore& store) { return store.isOn() && store.mixerEnabled(); }

std::optional<DuckingBadge> duckingBadge(const EQStore& store, const ThemePalette& palette) {
    // Solo hides the badge even while ducking is active.
    if (!store.isAutoDuckingActive() || store.soloAppKey()) return std::nullopt;
    const AppLanguage lang = store.language();
    if (store.warmDuckingEnabled())
        return DuckingBadge{L10n::tr(L10nKey::warmDuckingActiveBadge, lang), palette.accentViolet(),
                            palette.accentViolet().opacity(0.16), palette.accentViolet().opacity(0.32)};
    return DuckingBadge{L10n::tr(L10nKey::autoDuckingActiveBadge, lang), palette.warningInk(), palette.warningFill(),
                        palette.warningStroke()};
}

bool showsResetAll(const EQStore& store) {
    // Wider than the gear menu's test: solo or focus is enough, as both can be set without any
    // customised rule.
    return hasCustomizedRules(store) || store.soloAppKey() || store.focusAppKey();
}

// A paused mixer is announced only while the engine is on; with the engine off no banner appears,
// whatever the mixer switch says.
bool showsPausedBanner(const EQStore& store) { return store.isOn() && !store.mixerEnabled(); }

} // namespace tavrix::MixerPopoverModel
