/*
 * Changes settings and hot keys by writing the store's observable fields and sending the matching
 * command, so views can follow the new value without waiting for a reply. Plain settings share one
 * template, setPlain, which finds its command through a table generated from
 * TAVRIX_PLAIN_SETTINGS. Hot key lookups combine stored bindings with defaults, and commitBinding
 * stores one changed binding and sends it.
 */
#include "TavrixUI/Store/EQStore.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

void EQStore::setAutoAppScenesEnabled(bool enabled) {
    autoAppScenesEnabled.set(enabled);
    send(UICommand::SetAutoAppScenesEnabled{enabled}, true);
}

void EQStore::applyRecommendedAppScenes(const std::map<std::string, std::string>& map) {
    if (map.empty()) return;
    std::map<std::string, std::string> rules = appSceneRules();
    bool added = false;
    // emplace keeps a rule that already exists: with {a: 1} stored and {a: 2, b: 3} recommended,
    // the result is {a: 1, b: 3}. It stands left of || because otherwise, once `added` is true,
    // short-circuiting would skip the remaining insertions.
    for (const auto& [key, presetID] : map) added = rules.emplace(key, presetID).second || added;
    appSceneRules.set(std::move(rules));
    // Recommendations that add no new key leave the switch as it was.
    if (added) autoAppScenesEnabled.set(true);
    // Carries the recommendations as received, not the merged rules.
    send(UICommand::ApplyRecommendedAppScenes{map}, true);
}

void EQStore::clearAllAppSceneRules() {
    appSceneRules.set({});
    // The active scene is cleared along with the rules, so views don't go on showing a scene whose
    // rule is gone.
    activeAutoSceneAppKey.set(std::nullopt);
    activeAutoSceneAppName.set(std::nullopt);
    activeAutoScenePresetID.set(std::nullopt);
    send(UICommand::ClearAllAppSceneRules{}, true);
}

void EQStore::setDuckingDepthDB(double depthDB) {
    // The finite test comes first because clamp would let a NaN through. Thus 30 becomes 24 and 1
    // becomes 3, while NaN and both infinities become 12.
    const double sanitized = std::isfinite(depthDB) ? std::clamp(depthDB, 3.0, 24.0) : 12.0;
    duckingDepthDB.set(sanitized);
    send(UICommand::SetDuckingDepthDB{sanitized}, false);
}

void EQStore::setLaunchAtLoginEnabled(bool enabled) {
    setFieldAndSend<UICommand::SetLaunchAtLogin>(launchAtLoginEnabled, enabled);
}

void EQStore::toggleAutoDeviceProfiles() {
    toggleFieldAndSend(autoDeviceProfiles, UICommand::ToggleAutoDeviceProfiles{}, false);
}

void EQStore::checkForUpdatesManual() {
    isCheckingForUpdates.set(true);
    // Drops the previous result so that it isn't shown beside the running check.
    latestUpdateOutcome.set(std::nullopt);
    sendBareCommand(UICommand::CheckForUpdatesManual{});
}

void EQStore::setSurroundPolicy(SurroundAudioPolicy policy) {
    // The comparison is needed here because setPlain skips an equal value only for commands that
    // have no `value` member.
    if (policy != surroundPolicy()) setPlain<&EQStore::surroundPolicy>(policy);
}

namespace {
/// The command that changes each plain setting, by its field.
template <auto setting> struct PlainCommand;
// Each expansion ties a field's member pointer to its command type, so a setting's command is
// looked up at compile time.
#define TAVRIX_STORE_SETTING_COMMAND(valueType, name, initial, kind, Command, ...)                           \
    template <> struct PlainCommand<&EQStore::name> { using type = UICommand::Command; };
TAVRIX_PLAIN_SETTINGS(TAVRIX_STORE_SETTING_COMMAND)
#undef TAVRIX_STORE_SETTING_COMMAND
} // namespace

// The shape of the command decides the behaviour. One with a `value` member is sent even if the
// field already holds that value; one without can only ask for a flip, so an equal value must send
// nothing. With the field already true, a request for true would otherwise switch it off at the
// receiver.
template <auto setting>
void EQStore::setPlain(typename FieldValue<decltype(setting)>::type value)
    requires isPlainSetting<setting>
{
    using Command = typename PlainCommand<setting>::type;
    auto& field = this->*setting;
    Command command;
    if constexpr (requires { command.value; }) {
        command.value = value;
    } else if (field() == value) {
        return;
    }
    field.set(value);
    send(std::move(command), false);
}

// The template body is visible only in this source file, so each listed setting is instantiated
// here for callers elsewhere to link against.
#define TAVRIX_STORE_SETTING_SENDER(type, name, ...) template void EQStore::setPlain<&EQStore::name>(type);
TAVRIX_PLAIN_SETTINGS(TAVRIX_STORE_SETTING_SENDER)
#undef TAVRIX_STORE_SETTING_SENDER

template <auto setting> void EQStore::pressPlainSwitch(bool newValue) requires isPlainSetting<setting> {
    if constexpr (requires(typename PlainCommand<setting>::type command) { command.value; })
        setPlain<setting>(newValue);
    else
        togglePlain<setting>();
}

// The `hasSwitch` token completes the name of a helper macro, which receives the instantiation as
// its argument. In pressPlainSwitch, `newValue` counts only for commands with a `value` member;
// the others toggle whatever the field holds.
#define TAVRIX_STORE_SWITCH_PRESS(type, name, initial, kind, Command, hasSwitch, label)                      \
    TAVRIX_IF_SWITCH_##hasSwitch(template void EQStore::pressPlainSwitch<&EQStore::name>(bool);)
TAVRIX_PLAIN_SETTINGS(TAVRIX_STORE_SWITCH_PRESS)
#undef TAVRIX_STORE_SWITCH_PRESS

void EQStore::presentApplicationPicker(
    std::optional<std::string> directory,
    std::function<void(const std::string& bundleIdentifier, const std::string& name)> onPick) {
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::open;
    request.choosesApplicationBundles = true;
    request.directory = std::move(directory);
    request.title = L10n::tr(L10nKey::appSceneChooseAppTitle, language());
    presentFilePanel(request, true,
                     [weak = weakSelf(), onPick = std::move(onPick)](ModalResponse response,
                                                                     std::optional<std::filesystem::path> url) {
                         // The panel can still be open when the store goes away; the pick is then
                         // dropped and `onPick` isn't called.
                         if (!weak.lock()) return;
                         handleApplicationPickerResult(response, url, onPick);
                     });
}

// Falls back to the default without storing it, so an action missing from the map still has a
// binding.
HotKeyBinding EQStore::effectiveBinding(HotKeyAction action) const {
    auto it = hotKeyBindings().find(action);
    return it == hotKeyBindings().end() ? defaultBinding(action) : it->second;
}

std::optional<HotKeyAction> EQStore::conflictingAction(const HotKeyBinding& candidate, HotKeyAction action) const {
    // A disabled candidate, or one without modifiers, is reported as free of conflicts.
    if (!candidate.enabled || candidate.carbonModifiers == 0) return std::nullopt;
    for (HotKeyAction other : json::allCases<HotKeyAction>()) {
        if (other == action) continue;
        const HotKeyBinding b = effectiveBinding(other);
        // Compares effective bindings, so untouched defaults can conflict too, while disabled ones
        // can't. The first match in allCases order is returned.
        if (b.enabled && b.keyCode == candidate.keyCode && b.carbonModifiers == candidate.carbonModifiers) return other;
    }
    return std::nullopt;
}

void EQStore::commitBinding(const HotKeyBinding& binding, HotKeyAction action) {
    // Edits a copy and sets the whole map, so the change goes through the observable field.
    // Conflicts aren't checked here; conflictingAction answers that beforehand.
    std::map<HotKeyAction, HotKeyBinding> bindings = hotKeyBindings();
    bindings[action] = binding;
    hotKeyBindings.set(std::move(bindings));
    send(UICommand::UpdateHotKeyBinding{binding, action}, false);
}

} // namespace tavrix
