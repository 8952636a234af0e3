/*
 * Turns the core's state into what the two status items show, and turns clicks, scrolls and chosen
 * menu items back into calls on the core. The constructor hangs handlers on both items. A click
 * then opens a window or a menu, the menu is modelled from the core's values at that moment, and
 * the chosen entry comes back to performMenuAction with its action and represented object.
 * Rendering works by comparison: renderStatusItems derives a full state for each item, passes on
 * what differs from the last one applied, and remembers it. The mixer item becomes visible only
 * with the first render.
 */
#include "Tavrix/Shell/StatusItemsController.hpp"
#include "Tavrix/Shell/VolumeDisplay.hpp"
#include "TavrixShared/Support/TextJoin.hpp"

#include "TavrixShared/Policies/TrackpadScrollFilter.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/L10n.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

using Action = StatusItemMenuAction;
using MenuBarIconRenderer::MixerVariant;

// Decibels either way that still count as flat: the tests are strict, so 0.05 is flat and -0.1 is
// not.
constexpr double audibleDB = 0.05;

// Pass, notch and allpass bands count whenever they are enabled, because their effect does not
// come from gain. Shelves and peaks do nothing at zero gain, so theirs must be audible: an enabled
// peak at 0.04 dB does not count, an enabled highpass with gain 0 does.
bool bandShapesSound(const EQBand& band) {
    if (!band.enabled) return false;
    switch (band.type) {
    case FilterType::highpass:
    case FilterType::lowpass:
    case FilterType::notch:
    case FilterType::bandpass:
    case FilterType::allpass: return true;
    case FilterType::lowshelf:
    case FilterType::peaking:
    case FilterType::highshelf: return std::fabs(band.gain) > audibleDB;
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can warn
    // when a new filter type is not handled.
    return false;
}

// The flag is the resulting enabled state, so passing true leaves the item selectable.
StatusMenuItem disabled(StatusMenuItem item, bool enabled) {
    item.enabled = enabled;
    return item;
}

} // namespace

// The handlers capture this, so the controller must stay at one address while the items can call
// back, and the core must outlive it. The items are made in the order the members are declared,
// mixer first.
StatusItemsController::StatusItemsController(StatusBar& bar, StatusItemsCore& core)
    : core_(core), mixerItem_(bar.makeItem()), eqItem_(bar.makeItem()) {
    // The item's kind is captured by copy, since the parameters of this lambda are gone by the
    // time a handler runs.
    const auto wire = [this](StatusItem& item, Item which) {
        item.onClick = [this, which](StatusItemMouseButton button, StatusItemModifiers modifiers) {
            handleStatusItemClick(which, button, modifiers);
        };
        item.onHoverEnter = [this] { core_.prewarm(); };
        item.onScroll = [this](const ScrollWheelEventSample& sample) { return handleMenuBarScroll(sample); };
        item.onMenuItem = [this](const StatusMenuItem& chosen) { performMenuAction(chosen); };
    };
    wire(*mixerItem_, Item::mixer);
    wire(*eqItem_, Item::eq);
    // onMenuLanguage is looked up at each opening, so it may be set after construction. It runs
    // before the build, so the toolkit knows the language before it receives any titles.
    mixerItem_->menuProvider = [this] {
        if (onMenuLanguage) onMenuLanguage(core_.language());
        return buildMixerMenu();
    };
    eqItem_->menuProvider = [this] {
        if (onMenuLanguage) onMenuLanguage(core_.language());
        return buildEQMenu();
    };
    // lastEQRender_ stays empty here, so the first render still sets everything on this item,
    // visibility included.
    eqItem_->setVisible(core_.showEQMenuIcon());
}

std::string StatusItemsController::text(L10nKey key) const { return L10n::tr(key, core_.language()); }

// One audible cause is enough: preamp, quick offsets, crossfeed, loudness or a band. Engine off or
// bypass overrules them all.
bool StatusItemsController::isEQActiveForIcon() const {
    if (!core_.isOn() || core_.isBypassed()) return false;
    const EQPreset preset = core_.preset();
    if (std::fabs(preset.preamp) > audibleDB) return true;
    const QuickEQOffset quick = core_.quickEQOffset();
    if (std::fabs(quick.bassDB) > audibleDB || std::fabs(quick.midDB) > audibleDB ||
        std::fabs(quick.trebleDB) > audibleDB)
        return true;
    // Crossfeed counts unless the automatic setting limits it to headphones and the device is
    // something else. Gentle mode on speakers counts with the setting off, but not with it on.
    if (preset.effectiveCrossfeed() != CrossfeedMode::off &&
        (!core_.autoHeadphoneCrossfeed() || core_.currentDeviceIsHeadphones()))
        return true;
    if (core_.currentLoudnessAmount() > 0.01) return true;
    return std::any_of(preset.bands.begin(), preset.bands.end(), bandShapesSound);
}

// The order of the tests is the priority of the glyphs: a locked microphone hides a muted master,
// which hides ducking, and so on. The final else ensures that a variant is always assigned.
MixerStatusRenderState StatusItemsController::mixerRenderState() const {
    const bool running = core_.isOn() && core_.mixerEnabled();
    const MicLockStatus lock = core_.micLockStatus();
    MixerStatusRenderState state;
    if (core_.isMicLocked())
        state.variant = MixerVariant::micLocked(lock.hasUncontrollableInputs());
    else if (core_.masterMuted())
        state.variant = MixerVariant::masterMuted();
    else if (core_.isDuckingActive())
        state.variant = MixerVariant::focusBubble();
    else if (running && core_.isBypassed())
        state.variant = MixerVariant::pureMixer();
    else if (running && isEQActiveForIcon())
        state.variant = MixerVariant::eqActive();
    else
        state.variant = MixerVariant::normal();

    // The whole conjunction is the condition. A paused mixer dims to 0.56, but a lock or a mute
    // keeps full alpha: engine off and master muted gives 1.0.
    state.alphaValue = !core_.isMicLocked() && !core_.masterMuted() && !running ? 0.56 : 1.0;

    const AppLanguage lang = core_.language();
    // The tooltip has its own order: inputs that cannot be controlled come first, so that they are
    // named. Ducking, bypass and an active equalizer have no text here and fall through to the
    // running or paused line.
    if (lock.hasUncontrollableInputs())
        state.toolTip = formatLocalized(L10nKey::mixerTooltipPartialLock, lang, joined(lock.uncontrollableInputs, ", "));
    else if (core_.isMicLocked())
        state.toolTip = text(L10nKey::mixerTooltipLocked);
    else if (core_.masterMuted())
        state.toolTip = text(L10nKey::mixerTooltipMuted);
    else if (running)
        state.toolTip = formatLocalized(L10nKey::mixerTooltipNormal, lang, core_.currentDeviceName());
    else
        state.toolTip = formatLocalized(L10nKey::mixerTooltipPaused, lang, core_.currentDeviceName());
    return state;
}

// Built-in names follow the language, other names are shown as stored. If no preset has the active
// id, the default name stands in.
std::string StatusItemsController::activePresetName() const {
    const std::string active = core_.activePresetID();
    for (const NamedPreset& p : core_.presets()) {
        if (p.id != active) continue;
        return p.isBuiltIn ? L10n::localizedPresetName(p.id, p.name, core_.language()) : p.name;
    }
    return text(L10nKey::defaultPresetName);
}

// Active here means on and not bypassed, whether or not any band shapes the sound;
// isEQActiveForIcon plays no part. Alpha falls from 1.0 to 0.58 when bypassed and 0.42 when off.
// The state is worked out even for a hidden item.
EQStatusRenderState StatusItemsController::eqRenderState() const {
    EQStatusRenderState state;
    state.isVisible = core_.showEQMenuIcon();
    std::string status;
    if (core_.isOn() && !core_.isBypassed()) {
        state.isActive = true;
        state.alphaValue = 1.0;
        status = core_.engineState().localizedLabel(core_.language());
    } else if (core_.isOn()) {
        state.alphaValue = 0.58;
        status = text(L10nKey::eqOff);
    } else {
        state.alphaValue = 0.42;
        status = text(L10nKey::statusOff);
    }
    state.toolTip = formatLocalized(L10nKey::eqTooltipSummary, core_.language(), activePresetName(), status);
    return state;
}

void StatusItemsController::renderStatusItems() {
    const MixerStatusRenderState mixer = mixerRenderState();
    // An empty optional differs from every value, so the first call always enters and applies each
    // property.
    if (lastMixerRender_ != mixer) {
        const auto& last = lastMixerRender_;
        if (!last || !(last->variant == mixer.variant))
            mixerItem_->setImage({mixer.variant, false, mixer.variant.isTemplate(),
                                  text(L10nKey::accessibilityMixerMenuIcon)});
        if (!last || last->alphaValue != mixer.alphaValue) mixerItem_->setAlpha(mixer.alphaValue);
        if (!last || last->toolTip != mixer.toolTip) mixerItem_->setToolTip(mixer.toolTip);
        // Always shown, from the first render on, so that it never appears empty.
        if (!last) mixerItem_->setVisible(true);
        // This must follow the comparisons: last refers to this same member, and assigning earlier
        // would make every difference vanish.
        lastMixerRender_ = mixer;
    }

    const EQStatusRenderState eq = eqRenderState();
    // Leaves the whole function, so work that does not concern the equalizer item has to come
    // before this line.
    if (lastEQRender_ == eq) return;
    const auto& last = lastEQRender_;
    // The empty mixer variant selects the equalizer glyph, which depends on nothing but isActive.
    if (!last || last->isActive != eq.isActive)
        eqItem_->setImage({std::nullopt, eq.isActive, true, std::string(AppIdentity::appName)});
    if (!last || last->alphaValue != eq.alphaValue) eqItem_->setAlpha(eq.alphaValue);
    if (!last || last->toolTip != eq.toolTip) eqItem_->setToolTip(eq.toolTip);
    if (!last || last->isVisible != eq.isVisible) eqItem_->setVisible(eq.isVisible);
    lastEQRender_ = eq;
}

void StatusItemsController::handleStatusItemClick(Item item, StatusItemMouseButton button,
                                                  StatusItemModifiers modifiers) {
    // Tested before the button, so a Command right-click does nothing either.
    if (modifiers.command) return;
    // A Control-click counts as a right click.
    if (button == StatusItemMouseButton::right || modifiers.control) {
        showStatusMenu(item);
        return;
    }
    // True lets a second click toggle a window that is already visible; the menu entries pass
    // false. The anchor is read at the click, as the item may have moved.
    if (item == Item::mixer)
        core_.showMixer(true, mixerItem_->screenRect());
    else
        core_.showEQ(true);
}

// The mixer is asked to close first, whichever item was clicked. Only then does openMenu pop up
// the menu, whose content comes from the item's menuProvider.
void StatusItemsController::showStatusMenu(Item item) {
    core_.send(CoreToUIMessage::CloseMixer{false});
    (item == Item::mixer ? mixerItem_ : eqItem_)->openMenu();
}

StatusMenuItem StatusItemsController::header() const {
    return disabled(StatusMenuItem::make(core_.engineState().localizedLabel(core_.language())), false);
}

// The title names what choosing it will do, not the current state. It is greyed out while the
// engine is off.
StatusMenuItem StatusItemsController::bypassToggle() const {
    return disabled(StatusMenuItem::make(text(core_.isBypassed() ? L10nKey::enableEQMenuItem : L10nKey::bypassEQMenuItem),
                                         Action::menuToggleBypass),
                    core_.isOn());
}

StatusMenuItem StatusItemsController::mixerToggle() const {
    return disabled(
        StatusMenuItem::make(text(core_.mixerEnabled() ? L10nKey::pauseMixerMenuItem : L10nKey::resumeMixerMenuItem),
                             Action::menuToggleMixer),
        core_.isOn());
}

// Never greyed out, since it is the entry that turns a stopped engine on again.
StatusMenuItem StatusItemsController::engineToggle() const {
    return StatusMenuItem::make(text(core_.isOn() ? L10nKey::disableEngineMenuItem : L10nKey::enableEngineMenuItem),
                                Action::menuToggleEngine);
}

void StatusItemsController::appendSettingsBlock(StatusMenu& menu) const {
    StatusMenuItem settings = StatusMenuItem::make(text(L10nKey::settingsMenuItem), Action::menuOpenSettings);
    // Assigning a single char makes the string that one character.
    settings.keyEquivalent = ',';
    menu.push_back(settings);
    menu.push_back(StatusMenuItem::make(text(L10nKey::diagnosticsMenuItem), Action::menuOpenDiagnostics));
    menu.push_back(StatusMenuItem::make(text(L10nKey::aboutMenuItem), Action::menuOpenAbout));
    menu.push_back(StatusMenuItem::separator());
    menu.push_back(engineToggle());
    menu.push_back(StatusMenuItem::make(text(L10nKey::quitItem), Action::menuQuit));
}

// The parent entry has no action; only its submenu entries do. Each carries the device id as
// uint32_t, the type performMenuAction looks for. Nothing is ticked when the default device is not
// in the list.
StatusMenuItem StatusItemsController::outputMenuItem() const {
    StatusMenuItem item = StatusMenuItem::make(
        formatLocalized(L10nKey::statusMenuOutputFormat, core_.language(), core_.currentDeviceName()));
    const uint32_t current = core_.defaultOutputDeviceID();
    for (const AudioDeviceInfo& device : core_.outputDevices()) {
        StatusMenuItem entry = StatusMenuItem::make(device.name, Action::menuSelectOutput, device.id);
        entry.checked = device.id == current;
        item.submenu.push_back(std::move(entry));
    }
    return item;
}

StatusMenuItem StatusItemsController::presetMenuItem() const {
    StatusMenuItem item = StatusMenuItem::make(
        formatLocalized(L10nKey::statusMenuPresetFormat, core_.language(), activePresetName()));
    const std::string active = core_.activePresetID();
    // presets() returns by value; the loop keeps that temporary alive, so p stays valid
    // throughout.
    for (const NamedPreset& p : core_.presets()) {
        StatusMenuItem entry = StatusMenuItem::make(
            p.isBuiltIn ? L10n::localizedPresetName(p.id, p.name, core_.language()) : p.name, Action::menuSelectPreset,
            p.id);
        entry.checked = p.id == active;
        item.submenu.push_back(std::move(entry));
    }
    return item;
}

StatusMenuItem StatusItemsController::crossfeedMenuItem() const {
    const auto key = [](CrossfeedMode m) {
        switch (m) {
        case CrossfeedMode::gentle: return L10nKey::crossfeedGentle;
        case CrossfeedMode::studio: return L10nKey::crossfeedStudio;
        case CrossfeedMode::off: break;
        }
        return L10nKey::crossfeedOff;
    };
    // The effective mode of the live preset drives both the title and the tick, so the two agree.
    const CrossfeedMode current = core_.preset().effectiveCrossfeed();
    StatusMenuItem item = StatusMenuItem::make(
        formatLocalized(L10nKey::statusMenuCrossfeedFormat, core_.language(), text(key(current))));
    for (CrossfeedMode mode : {CrossfeedMode::off, CrossfeedMode::gentle, CrossfeedMode::studio}) {
        // The represented object holds only text or a number, so the mode travels as its raw text
        // and performMenuAction converts it back.
        StatusMenuItem entry =
            StatusMenuItem::make(text(key(mode)), Action::menuSelectCrossfeed, std::string(json::toRaw(mode)));
        entry.checked = mode == current;
        item.submenu.push_back(std::move(entry));
    }
    item.submenu.push_back(StatusMenuItem::separator());
    StatusMenuItem automatic =
        StatusMenuItem::make(text(L10nKey::autoHeadphoneCrossfeedItem), Action::menuToggleAutoHeadphoneCrossfeed);
    // This tick is independent of the mode ticks above the separator.
    automatic.checked = core_.autoHeadphoneCrossfeed();
    item.submenu.push_back(std::move(automatic));
    return item;
}

StatusMenu StatusItemsController::buildMixerMenu() const {
    StatusMenu menu;
    menu.push_back(header());
    menu.push_back(StatusMenuItem::separator());
    menu.push_back(StatusMenuItem::make(text(L10nKey::openMixerMenuItem), Action::menuOpenMixer));
    menu.push_back(StatusMenuItem::make(text(L10nKey::openEQMenuItem), Action::menuOpenEQ));
    menu.push_back(StatusMenuItem::separator());
    menu.push_back(outputMenuItem());
    menu.push_back(presetMenuItem());
    menu.push_back(StatusMenuItem::separator());
    menu.push_back(bypassToggle());
    menu.push_back(mixerToggle());
    // Where the master volume cannot be controlled, the mute entry is left out rather than greyed.
    if (core_.canControlMasterVolume())
        menu.push_back(StatusMenuItem::make(
            text(core_.masterMuted() ? L10nKey::unmuteMasterMenuItem : L10nKey::muteMasterMenuItem),
            Action::menuToggleMasterMute));
    StatusMenuItem mic = StatusMenuItem::make(
        text(core_.isMicLocked() ? L10nKey::unlockMicMenuItem : L10nKey::killMicMenuItem), Action::menuToggleMicLock);
    mic.checked = core_.isMicLocked();
    menu.push_back(std::move(mic));
    menu.push_back(StatusMenuItem::separator());
    appendSettingsBlock(menu);
    return menu;
}

// Unlike the mixer menu, this one offers crossfeed and has no master mute or microphone entry.
StatusMenu StatusItemsController::buildEQMenu() const {
    StatusMenu menu;
    menu.push_back(header());
    menu.push_back(StatusMenuItem::separator());
    menu.push_back(StatusMenuItem::make(text(L10nKey::openEQMenuItem), Action::menuOpenEQ));
    menu.push_back(StatusMenuItem::make(text(L10nKey::openMixerMenuItem), Action::menuOpenMixer));
    menu.push_back(StatusMenuItem::separator());
    menu.push_back(outputMenuItem());
    menu.push_back(presetMenuItem());
    menu.push_back(crossfeedMenuItem());
    menu.push_back(StatusMenuItem::separator());
    menu.push_back(bypassToggle());
    menu.push_back(mixerToggle());
    menu.push_back(StatusMenuItem::separator());
    appendSettingsBlock(menu);
    return menu;
}

// Toggles negate the state at the moment of choice, not the one the menu was built from, so a
// change made while the menu was open is respected.
void StatusItemsController::performMenuAction(const StatusMenuItem& item) {
    switch (item.action) {
    case Action::none: return;
    case Action::menuOpenMixer: core_.showMixer(false, mixerItem_->screenRect()); return;
    case Action::menuOpenEQ: core_.showEQ(false); return;
    case Action::menuOpenSettings:
        // Refreshed before the settings window is requested.
        core_.refreshLoginItemStatus(true);
        core_.sendOpen(CoreToUIMessage::ShowSettings{SettingsTab::general});
        return;
    case Action::menuOpenDiagnostics: core_.sendOpen(CoreToUIMessage::ShowDiagnostics{}); return;
    case Action::menuOpenAbout: core_.sendOpen(CoreToUIMessage::ShowAbout{}); return;
    case Action::menuToggleMasterMute: core_.toggleMasterMute(); return;
    // Negates the lock manager's own state, whereas the menu title and glyph read isMicLocked().
    case Action::menuToggleMicLock: core_.micLockManagerSetLocked(!core_.micLockManagerIsLocked()); return;
    case Action::menuToggleAutoHeadphoneCrossfeed: core_.toggleAutoHeadphoneCrossfeed(); return;
    case Action::menuToggleMixer: core_.setMixerEnabled(!core_.mixerEnabled()); return;
    case Action::menuToggleBypass: core_.setBypass(!core_.isBypassed()); return;
    case Action::menuToggleEngine: core_.setEnabled(!core_.isOn()); return;
    case Action::menuQuit: core_.terminate(); return;
    case Action::menuSelectPreset:
        if (const auto* id = std::get_if<std::string>(&item.representedObject)) core_.selectPreset(*id);
        return;
    // The braces scope the locals; without them the later case label would jump past their
    // initialisation, which C++ forbids.
    case Action::menuSelectOutput: {
        const auto* id = std::get_if<uint32_t>(&item.representedObject);
        if (id == nullptr) return;
        // Only a device the core lists: a stale menu must not name a device that is gone.
        const auto devices = core_.outputDevices();
        // The list is held in a local because outputDevices() returns by value: two direct calls
        // would give begin and end of different vectors.
        if (std::none_of(devices.begin(), devices.end(), [&](const AudioDeviceInfo& d) { return d.id == *id; }))
            return;
        // The order matters: switch the default, let the core refresh its device state, then
        // announce the change.
        core_.setSystemDefaultOutputDevice(*id);
        core_.refreshOutputDeviceState();
        core_.onStateChange();
        return;
    }
    case Action::menuSelectCrossfeed:
        // Both the type and the text must fit: an unknown raw value leaves the crossfeed as it is.
        if (const auto* raw = std::get_if<std::string>(&item.representedObject)) {
            if (const auto mode = json::fromRaw<CrossfeedMode>(*raw)) core_.setCrossfeed(*mode);
        }
        return;
    }
}

bool StatusItemsController::handleMenuBarScroll(const ScrollWheelEventSample& sample) {
    if (!core_.menuBarScrollEnabled()) return false;
    const auto delta = TrackpadScrollFilter::evaluateMenuBarVolumeDelta(sample, core_.menuBarScrollInverted());
    // Without a usable delta, momentum events are still consumed, while other scrolls go on
    // unchanged.
    if (!delta) return sample.isMomentum;
    // Consumed even though this volume cannot be changed.
    if (!core_.canControlMasterVolume()) return true;
    // A muted master counts as 0, so scrolling up starts from silence: stored volume 0.6, muted,
    // with a delta of 0.05 gives 0.05, not 0.65.
    const double current = core_.masterMuted() ? 0.0 : core_.masterVolume();
    const double next = std::clamp(current + *delta, 0.0, 1.0);
    // Taps on arriving at either end, not while resting there: 0.97 plus 0.05 clamps to 1.0 and
    // taps, but a further step up from 1.0 does not. The margins absorb float rounding.
    if ((current < 0.995 && next >= 0.999) || (current > 0.005 && next <= 0.001)) core_.performAlignmentHaptic();
    core_.setMasterVolume(static_cast<float>(next));

    // The volume and mute state are read again after the change, so the display shows what the
    // core now reports rather than what was requested.
    CoreToUIMessage::ShowHUDVolume hud = makeVolumeDisplay(VolumeDisplayFacts{
        core_.masterVolume(), core_.masterMuted(), core_.isSoftwareMasterVolumeActive(), core_.currentDeviceName(),
        core_.currentDeviceIsBT(), core_.outputDevices(), core_.defaultOutputDeviceID(),
        core_.isOn() && !core_.isBypassed(), core_.language()});
    core_.sendOpen(std::move(hud));
    return true;
}

} // namespace tavrix
