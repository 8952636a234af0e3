/*
 * Decides which preset should be in force as applications with a scene rule start and stop
 * playing. Each evaluation takes a snapshot of the applications, updates the stored scene, manual
 * override and deadlines, and returns an action for the caller to carry out, together with the
 * time at which another evaluation is due. The newest playing application with a usable rule wins,
 * and when scenes end the device's base preset comes back. Stops are debounced, so a short pause
 * does not switch presets.
 */
#include "TavrixShared/Presets/AppSceneStateMachine.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrix {

namespace {

// A result with no scene in force.
AppSceneEvaluationResult withoutScene(AppSceneResolutionAction action, std::optional<double> nextDeadline = {}) {
    AppSceneEvaluationResult r;
    r.action = std::move(action);
    r.nextDeadline = nextDeadline;
    return r;
}

// An empty value means no deadline, so it must not win over a real one.
std::optional<double> earlier(std::optional<double> a, std::optional<double> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

} // namespace

// Written as "greater than" so that a debounce that is not a number also becomes the minimum.
AppSceneStateMachine::AppSceneStateMachine(std::string deviceBasePresetID, double stopDebounceSeconds)
    : stopDebounceSeconds_(stopDebounceSeconds > minimumStopDebounceSeconds ? stopDebounceSeconds
                                                                            : minimumStopDebounceSeconds),
      deviceBasePresetID_(std::move(deviceBasePresetID)) {}

// The result tells whether a scene is active, that is, whether the new base is only remembered for
// later.
bool AppSceneStateMachine::updateDeviceBasePresetID(std::string presetID) {
    deviceBasePresetID_ = std::move(presetID);
    return isSceneActive();
}

// A manual choice during a scene ends that scene and marks its application as overridden, so the
// next evaluation does not put the scene straight back. Without an active scene, an existing
// override is left as it is.
void AppSceneStateMachine::recordManualUserPresetSelection(std::string presetID, bool updateDeviceBase) {
    if (updateDeviceBase) deviceBasePresetID_ = std::move(presetID);
    if (activeSceneAppKey_) {
        manualOverrideAppKey_ = activeSceneAppKey_;
        manualOverrideStopDeadline_.reset();
    }
    clearScene();
    pendingRestoreDeadline_.reset();
}

void AppSceneStateMachine::reset(std::string deviceBasePresetID) {
    *this = AppSceneStateMachine(std::move(deviceBasePresetID), stopDebounceSeconds_);
}

// Leaves the pending restore deadline alone; callers clear it themselves.
void AppSceneStateMachine::clearScene() {
    activeSceneAppKey_.reset();
    activeSceneAppName_.reset();
    activeScenePresetID_.reset();
    activeSceneStartOrder_ = 0;
}

void AppSceneStateMachine::clearOverride() {
    manualOverrideAppKey_.reset();
    manualOverrideStopDeadline_.reset();
}

AppSceneEvaluationResult AppSceneStateMachine::switchScene(const Candidate& c, std::optional<double> nextDeadline) {
    activeSceneAppKey_ = c.appKey;
    activeSceneAppName_ = c.displayName;
    activeScenePresetID_ = c.presetID;
    activeSceneStartOrder_ = c.startOrder;
    return sceneInForce(AppSceneResolutionAction::activateScene(c.appKey, c.displayName, c.presetID), nextDeadline);
}

AppSceneEvaluationResult AppSceneStateMachine::sceneInForce(AppSceneResolutionAction action,
                                                            std::optional<double> nextDeadline) const {
    return {std::move(action), activeSceneAppKey_, activeSceneAppName_, activeScenePresetID_, nextDeadline};
}

// A base preset that no longer exists falls back to the current one, which comes out as no change.
AppSceneResolutionAction AppSceneStateMachine::restoreDecision(const std::set<std::string>& validPresetIDs,
                                                               const std::string& currentPresetID) const {
    const std::string& id = validPresetIDs.contains(deviceBasePresetID_) ? deviceBasePresetID_ : currentPresetID;
    if (id == currentPresetID) return AppSceneResolutionAction::noChange();
    return AppSceneResolutionAction::restoreBasePreset(id);
}

AppSceneEvaluationResult AppSceneStateMachine::evaluate(bool enabled, const std::map<std::string, std::string>& rules,
                                                        std::span<const AudioAppInfo> apps,
                                                        const std::set<std::string>& excludedAppKeys,
                                                        const std::set<std::string>& validPresetIDs,
                                                        const std::string& currentPresetID, double now) {
    // The playing set, numbered in the order applications were first seen playing; one that
    // stops and starts again gets a new, higher number.
    std::map<std::string, const AudioAppInfo*> playing;
    for (const auto& app : apps) {
        if (app.isSystemGroup || !app.isRunningOutput || excludedAppKeys.contains(app.appKey)) continue;
        // If a key occurs twice, the later entry supplies the name, but the start number stays.
        // The pointers refer into apps and are used only during this call.
        playing[app.appKey] = &app;
        if (!playingStartOrder_.contains(app.appKey)) playingStartOrder_[app.appKey] = nextStartOrder_++;
    }
    // Numbering is kept up before the enabled check, so the start order is already right when
    // scenes are switched on.
    std::erase_if(playingStartOrder_, [&](const auto& entry) { return !playing.contains(entry.first); });

    if (!enabled || rules.empty()) {
        clearOverride();
        pendingRestoreDeadline_.reset();
        if (!isSceneActive()) return withoutScene(AppSceneResolutionAction::noChange());
        clearScene();
        // The base is restored only if a scene was active; otherwise switching the feature off
        // leaves the preset untouched.
        return withoutScene(restoreDecision(validPresetIDs, currentPresetID));
    }

    auto usableRule = [&](const std::string& key) -> const std::string* {
        auto it = rules.find(key);
        // A rule counts only if its preset is valid and its application is not excluded. The
        // pointer refers into rules.
        if (it == rules.end() || !validPresetIDs.contains(it->second) || excludedAppKeys.contains(key)) return nullptr;
        return &it->second;
    };

    std::optional<double> overrideDeadline;
    if (manualOverrideAppKey_) {
        const std::string& key = *manualOverrideAppKey_;
        if (!usableRule(key)) {
            clearOverride();
        } else if (playing.contains(key)) {
            manualOverrideStopDeadline_.reset();
        } else if (!manualOverrideStopDeadline_) {
            // The override outlives a short stop. With a 5 s debounce, a stop seen at 100 sets the
            // deadline to 105; playing again before then cancels it, and an evaluation at 105 or
            // later ends the override.
            manualOverrideStopDeadline_ = now + stopDebounceSeconds_;
            overrideDeadline = manualOverrideStopDeadline_;
        } else if (*manualOverrideStopDeadline_ <= now) {
            clearOverride();
        } else {
            overrideDeadline = manualOverrideStopDeadline_;
        }
    }

    std::vector<Candidate> candidates;
    for (const auto& [key, app] : playing)
        if (const std::string* preset = usableRule(key))
            candidates.push_back({key, app->displayName, *preset, playingStartOrder_.at(key)});
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.startOrder > b.startOrder; });
    // While the override application is the newest player, older scene applications do not
    // take over either.
    const Candidate* top = nullptr;
    // Comparing with an empty optional is always unequal, so without an override the newest
    // candidate is taken.
    if (!candidates.empty() && candidates.front().appKey != manualOverrideAppKey_) top = &candidates.front();

    if (activeSceneAppKey_) {
        // A copy, because clearing or switching the scene overwrites the member.
        const std::string key = *activeSceneAppKey_;
        const std::string* rule = usableRule(key);
        // The rule is gone or unusable, so the scene ends without a debounce and control falls
        // through to the code after this block, which picks the outcome in the same call.
        if (!rule) {
            clearScene();
            pendingRestoreDeadline_.reset();
        } else if (!activeScenePresetID_ || *activeScenePresetID_ != *rule) {
            // The user gave the active application another preset, which is applied at once even
            // if the application is silent. A restore countdown already running goes on. The name
            // falls back to the stored one, then to the key, so it is set when read below.
            if (auto it = playing.find(key); it != playing.end()) activeSceneAppName_ = it->second->displayName;
            else if (!activeSceneAppName_) activeSceneAppName_ = key;
            activeScenePresetID_ = *rule;
            return sceneInForce(AppSceneResolutionAction::activateScene(key, *activeSceneAppName_, *rule),
                                earlier(overrideDeadline, pendingRestoreDeadline_));
        } else {
            const bool newer = top && top->appKey != key && activeSceneStartOrder_ < top->startOrder;
            if (auto it = playing.find(key); it != playing.end()) {
                pendingRestoreDeadline_.reset();
                activeSceneAppName_ = it->second->displayName;
                // An application that restarted within the debounce has a new number; storing it
                // keeps later comparisons tied to the current run.
                activeSceneStartOrder_ = playingStartOrder_.at(key);
                if (newer) {
                    clearOverride();
                    return switchScene(*top, overrideDeadline);
                }
                return sceneInForce(AppSceneResolutionAction::noChange(), overrideDeadline);
            }
            // A newer application does not wait for the stopped one's debounce.
            if (newer) {
                pendingRestoreDeadline_.reset();
                clearOverride();
                return switchScene(*top, overrideDeadline);
            }
            // An older application still playing does have to wait. If the active one stops at 100
            // with a 5 s debounce, its preset holds until 105; then the older one takes over, or
            // the base returns if there is none.
            if (!pendingRestoreDeadline_) pendingRestoreDeadline_ = now + stopDebounceSeconds_;
            if (*pendingRestoreDeadline_ > now)
                return sceneInForce(AppSceneResolutionAction::noChange(),
                                    earlier(overrideDeadline, pendingRestoreDeadline_));
            pendingRestoreDeadline_.reset();
            if (top) return switchScene(*top, overrideDeadline);
            clearScene();
            return withoutScene(restoreDecision(validPresetIDs, currentPresetID), overrideDeadline);
        }
    }

    if (top) {
        // A current preset that is not among the valid ones leaves the earlier base in place.
        if (validPresetIDs.contains(currentPresetID)) deviceBasePresetID_ = currentPresetID;
        if (manualOverrideAppKey_) clearOverride();
        pendingRestoreDeadline_.reset();
        return switchScene(*top, overrideDeadline);
    }
    // An override blocks the restore, so the user's manual choice stays while it lasts.
    const bool restore = validPresetIDs.contains(deviceBasePresetID_) && deviceBasePresetID_ != currentPresetID &&
                         !manualOverrideAppKey_;
    return withoutScene(restore ? AppSceneResolutionAction::restoreBasePreset(deviceBasePresetID_)
                                : AppSceneResolutionAction::noChange(),
                        overrideDeadline);
}

} // namespace tavrix
