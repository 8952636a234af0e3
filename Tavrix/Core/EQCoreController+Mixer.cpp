/*
 * Applies mixer commands to applications and keeps the list of audio applications current. A
 * typical setter copies the stored or default rule, edits the copy and passes it to
 * storeMixerRule, which stores or erases it, pushes the mixer state, schedules a save and
 * notifies. Solo and focus each hold one application key, and selecting one clears the other.
 * refreshAudioApps drops them when their application leaves the list and passes input changes on
 * to ducking.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/DirectExclusionCatalog.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

bool isSystemGroupKey(const std::string& appKey) { return appKey == AudioAppInfo::systemGroupKey; }

double sanitizedAppVolume(double volume) {
    if (!std::isfinite(volume)) return 1.0;
    const double v = std::clamp(volume, 0.0, 2.0);
    return std::fabs(v - 1.0) < 0.025 ? 1.0 : v;
}

bool isFlatTrim(const AppToneTrim& t) {
    return std::fabs(t.bassDB) <= 0.05 && std::fabs(t.midDB) <= 0.05 && std::fabs(t.trebleDB) <= 0.05;
}

/// A listed application needs an explicit "keep processing"; any other just drops its exclusion.
void includeInProcessing(AppMixerRule& rule, bool autoExcludeDAWVoIP) {
    if (autoExcludeDAWVoIP && DirectExclusionCatalog::isKnownDAWOrVoIP(rule.appKey))
        rule.isExcludedFromProcessing = false;
    else
        rule.isExcludedFromProcessing.reset();
}

} // namespace

AppMixerRule EQCoreController::mixerRule(const std::string& appKey, const std::string& displayName) const {
    const auto it = mixerRules.find(appKey);
    return it != mixerRules.end() ? it->second : AppMixerRule::defaultRule(appKey, displayName);
}

// The system group cannot be excluded. For another key without a stored rule, the catalog decides
// from the key and the automatic setting alone.
bool EQCoreController::isAppExcluded(const std::string& appKey) const {
    if (isSystemGroupKey(appKey)) return false;
    const auto it = mixerRules.find(appKey);
    return DirectExclusionCatalog::isExcluded(it != mixerRules.end() ? &it->second : nullptr, appKey,
                                              autoExcludeDAWVoIP);
}

// Stored rules are scanned as well as listed applications: an excluded application may be absent
// from the list, and a listed one may be excluded by the catalog without having a rule.
std::set<std::string> EQCoreController::excludedAppKeys() const {
    std::set<std::string> keys;
    for (const auto& [key, rule] : mixerRules)
        if (!isSystemGroupKey(key) && DirectExclusionCatalog::isExcluded(&rule, key, autoExcludeDAWVoIP))
            keys.insert(key);
    for (const auto& app : audioApps)
        if (!app.isSystemGroup && isAppExcluded(app.appKey)) keys.insert(app.appKey);
    return keys;
}

// Limits mixerRules to entries that say something beyond the default, so callers can pass an
// edited copy without checking whether the edit undid the last customization.
void EQCoreController::keepOrRemoveMixerRule(const AppMixerRule& rule) {
    // An explicit "keep processing" on a listed application differs from the default only
    // while the list is in force.
    const bool optIn = rule.isExcludedFromProcessing == false && autoExcludeDAWVoIP &&
                       DirectExclusionCatalog::isKnownDAWOrVoIP(rule.appKey);
    if (rule.isCustomized() || optIn)
        mixerRules[rule.appKey] = rule;
    else
        mixerRules.erase(rule.appKey);
}

void EQCoreController::storeMixerRule(const AppMixerRule& rule) {
    keepOrRemoveMixerRule(rule);
    pushMixerState(isPopoverOpen);
    scheduleMixerSave();
    notifyStateChange();
}

// Turns processing and the mixer on so that a command takes effect. Callers must push afterwards,
// because mixerEnabled is changed here without a push of its own.
void EQCoreController::switchOnForMixerCommand() {
    if (!isOn) setEnabled(true);
    if (!mixerEnabled) mixerEnabled = true;
}

void EQCoreController::setAppVolume(const std::string& appKey, const std::string& displayName, double volume) {
    switchOnForMixerCommand();
    AppMixerRule rule = mixerRule(appKey, displayName);
    rule.displayName = displayName;
    rule.volume = sanitizedAppVolume(volume);
    // A volume above 0.005 unmutes; at or below that the mute flag stays as it was, so setting
    // zero does not mute by itself.
    if (rule.volume > 0.005) rule.isMuted = false;
    storeMixerRule(rule);
}

void EQCoreController::toggleAppMute(const std::string& appKey, const std::string& displayName) {
    switchOnForMixerCommand();
    AppMixerRule rule = mixerRule(appKey, displayName);
    rule.displayName = displayName;
    rule.isMuted = !rule.isMuted;
    storeMixerRule(rule);
}

void EQCoreController::setAppOutputRoute(const std::string& appKey, const std::string& displayName,
                                         std::optional<std::string> deviceUID) {
    if (isSystemGroupKey(appKey)) return;
    // Choosing the current default device is stored as no route, so the rule does not tie the
    // application to that device if the default changes later.
    if (deviceUID && *deviceUID == defaultOutputDeviceUID) deviceUID.reset();
    switchOnForMixerCommand();
    AppMixerRule rule = mixerRule(appKey, displayName);
    rule.displayName = displayName;
    // A routed application is processed again.
    if (isAppExcluded(appKey)) includeInProcessing(rule, autoExcludeDAWVoIP);
    rule.outputDeviceUID = std::move(deviceUID);
    storeMixerRule(rule);
}

void EQCoreController::setAppToneTrim(const std::string& appKey, const std::string& displayName,
                                      const AppToneTrim& trim) {
    if (!isSystemGroupKey(appKey) && isAppExcluded(appKey)) return;
    const AppToneTrim sanitized = trim.sanitized();
    const bool flat = isFlatTrim(sanitized);
    // A trim whose three gains lie within 0.05 dB of zero is removed rather than stored, and
    // clearing one this way does not switch processing on.
    if (!flat) switchOnForMixerCommand();
    AppMixerRule rule = mixerRule(appKey, displayName);
    rule.displayName = displayName;
    if (flat)
        rule.toneTrim.reset();
    else
        rule.toneTrim = sanitized;
    storeMixerRule(rule);
}

void EQCoreController::resetAppToneTrim(const std::string& appKey, const std::string& displayName) {
    AppMixerRule rule = mixerRule(appKey, displayName);
    if (!rule.toneTrim) return;
    rule.toneTrim.reset();
    storeMixerRule(rule);
}

void EQCoreController::toggleAppExcluded(const std::string& appKey, const std::string& displayName) {
    if (isSystemGroupKey(appKey)) return;
    AppMixerRule rule = mixerRule(appKey, displayName);
    rule.displayName = displayName;
    if (isAppExcluded(appKey)) {
        includeInProcessing(rule, autoExcludeDAWVoIP);
    } else {
        rule.isExcludedFromProcessing = true;
        rule.outputDeviceUID.reset();
        if (soloAppKey == appKey) soloAppKey.reset();
        if (focusAppKey == appKey) focusAppKey.reset();
    }
    storeMixerRule(rule);
    evaluateAutoAppScenes();
}

void EQCoreController::toggleAppPinned(const std::string& appKey, const std::string& displayName) {
    if (isSystemGroupKey(appKey)) return;
    AppMixerRule rule = mixerRule(appKey, displayName);
    rule.displayName = displayName;
    if (rule.isPinned == true)
        rule.isPinned.reset();
    else
        rule.isPinned = true;
    // The rule must be in place before refreshAudioApps, which passes mixerRules to the process
    // manager to build the list. Pinning needs no mixer push, hence no storeMixerRule.
    keepOrRemoveMixerRule(rule);
    refreshAudioApps();
    scheduleMixerSave();
    notifyStateChange();
}

// Shared by solo and focus, which pass their two members in opposite order. Selecting the current
// key clears it; another key replaces it and clears the other mode. Returns false for an excluded
// application without changing anything; notifying, and saving for focus, are left to the caller.
bool EQCoreController::toggleAppSelection(std::optional<std::string>& selected, std::optional<std::string>& other,
                                          const std::string& appKey) {
    if (!isSystemGroupKey(appKey) && isAppExcluded(appKey)) return false;
    if (selected == appKey) {
        selected.reset();
    } else {
        switchOnForMixerCommand();
        other.reset();
        selected = appKey;
    }
    pushMixerState(isPopoverOpen);
    return true;
}

void EQCoreController::toggleAppSolo(const std::string& appKey) {
    if (toggleAppSelection(soloAppKey, focusAppKey, appKey)) notifyStateChange();
}

void EQCoreController::toggleAppFocus(const std::string& appKey) {
    if (!toggleAppSelection(focusAppKey, soloAppKey, appKey)) return;
    // Changes of focus schedule a mixer save, while those of solo do not.
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::clearAppSolo() {
    if (!soloAppKey) return;
    soloAppKey.reset();
    pushMixerState(isPopoverOpen);
    notifyStateChange();
}

void EQCoreController::clearAppFocus() {
    if (!focusAppKey) return;
    focusAppKey.reset();
    pushMixerState(isPopoverOpen);
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::toggleAutoExcludeDAWVoIP() {
    autoExcludeDAWVoIP = !autoExcludeDAWVoIP;
    if (autoExcludeDAWVoIP) {
        // Turning the automatic list on may exclude the soloed or focused application, so both are
        // checked again under the new setting.
        if (soloAppKey && isAppExcluded(*soloAppKey)) soloAppKey.reset();
        if (focusAppKey && isAppExcluded(*focusAppKey)) focusAppKey.reset();
    }
    pushMixerState(isPopoverOpen);
    evaluateAutoAppScenes();
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::resetAllMixerRules() {
    mixerRules.clear();
    soloAppKey.reset();
    focusAppKey.reset();
    pushMixerState(isPopoverOpen);
    scheduleMixerSave();
    notifyStateChange();
}

// Fetches the applications and returns whether the list changed. Pushing and notifying for that
// are the caller's part, while a changed set of input applications is handled here, through
// ducking and a notification.
bool EQCoreController::refreshAudioApps() {
    const double now = dispatch::uptime();
    AudioProcessManager::RunningApps running = processManager->runningAudioApps(mixerRules, now);

    if (stickyAppExpiryWorkItem) stickyAppExpiryWorkItem.cancel();
    stickyAppExpiryWorkItem = {};
    if (isPopoverOpen && running.nextExpiryDeadline) {
        dispatch::WorkItem item([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            self->stickyAppExpiryWorkItem = {};
            if (!self->isPopoverOpen || !self->refreshAudioApps()) return;
            self->pushMixerState(true);
            self->notifyStateChange();
        });
        stickyAppExpiryWorkItem = item;
        // Fires 0.05 seconds after the deadline, so the entry has expired by then, with a floor of
        // 0.15 against rapid repeats: a deadline 2 seconds away gives 2.05, one 0.02 seconds away
        // gives 0.15.
        dispatch::Queue::main().asyncAfter(std::max(*running.nextExpiryDeadline - now + 0.05, 0.15), item);
    }

    const bool changed = running.apps != audioApps;
    if (changed) {
        audioApps = std::move(running.apps);
        auto listed = [&](const std::string& key) {
            return std::any_of(audioApps.begin(), audioApps.end(), [&](const AudioAppInfo& a) { return a.appKey == key; });
        };
        // Solo or focus on an application that left the list would have no visible target, so it
        // is dropped; the system group is exempt from this check.
        if (soloAppKey && !isSystemGroupKey(*soloAppKey) && !listed(*soloAppKey)) soloAppKey.reset();
        if (focusAppKey && !isSystemGroupKey(*focusAppKey) && !listed(*focusAppKey)) focusAppKey.reset();
    }
    if (running.inputApps != activeInputApps) {
        activeInputApps = std::move(running.inputApps);
        evaluateAutoDucking();
        notifyStateChange();
    }
    return changed;
}

} // namespace tavrix
