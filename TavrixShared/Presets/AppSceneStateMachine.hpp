#pragma once
// Automatic app scenes: while an application with a scene rule plays, its preset is active;
// when it stops, the scene holds for the debounce time and then hands over to another playing
// scene application or gives the device base preset back. A preset the user picks during a
// scene wins until that application has been silent for the debounce time.
// A plain value: `evaluate` says what to do and never does it; time is the caller's `now`
// (uptime seconds). The owner keeps it on its main thread.

#include "TavrixShared/Model/AudioAppInfo.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>

namespace tavrix {

struct AppSceneResolutionAction {
    struct ActivateScene {
        std::string appKey;
        std::string appName;
        std::string presetID;
        bool operator==(const ActivateScene&) const = default;
    };
    struct RestoreBasePreset {
        std::string presetID;
        bool operator==(const RestoreBasePreset&) const = default;
    };
    struct NoChange {
        bool operator==(const NoChange&) const = default;
    };

    std::variant<ActivateScene, RestoreBasePreset, NoChange> value = NoChange{};

    static AppSceneResolutionAction activateScene(std::string appKey, std::string appName, std::string presetID) {
        return {ActivateScene{std::move(appKey), std::move(appName), std::move(presetID)}};
    }
    static AppSceneResolutionAction restoreBasePreset(std::string presetID) {
        return {RestoreBasePreset{std::move(presetID)}};
    }
    static AppSceneResolutionAction noChange() { return {NoChange{}}; }

    bool operator==(const AppSceneResolutionAction&) const = default;
};

struct AppSceneEvaluationResult {
    AppSceneResolutionAction action;
    /// The scene in force after the evaluation.
    std::optional<std::string> activeAppKey;
    std::optional<std::string> activeAppName;
    std::optional<std::string> activePresetID;
    /// Uptime at which the caller must evaluate again; none when nothing timed is pending.
    std::optional<double> nextDeadline;

    bool operator==(const AppSceneEvaluationResult&) const = default;
};

class AppSceneStateMachine {
public:
    static constexpr double defaultStopDebounceSeconds = 3.0;
    static constexpr double minimumStopDebounceSeconds = 0.05;

    /// A debounce not above 0.05 s (or not a number) becomes 0.05 s.
    explicit AppSceneStateMachine(std::string deviceBasePresetID,
                                  double stopDebounceSeconds = defaultStopDebounceSeconds);

    double stopDebounceSeconds() const { return stopDebounceSeconds_; }
    const std::string& deviceBasePresetID() const { return deviceBasePresetID_; }
    const std::optional<std::string>& activeSceneAppKey() const { return activeSceneAppKey_; }
    const std::optional<std::string>& activeSceneAppName() const { return activeSceneAppName_; }
    const std::optional<std::string>& activeScenePresetID() const { return activeScenePresetID_; }
    const std::optional<std::string>& manualOverrideAppKey() const { return manualOverrideAppKey_; }

    bool isSceneActive() const { return activeSceneAppKey_ && activeScenePresetID_; }

    /// Returns `isSceneActive`.
    bool updateDeviceBasePresetID(std::string presetID);

    /// The user chose a preset by hand: the scene application (if any) becomes the override,
    /// and the scene ends.
    void recordManualUserPresetSelection(std::string presetID, bool updateDeviceBase);

    /// Everything but the debounce back to its initial value, with this base preset.
    void reset(std::string deviceBasePresetID);

    /// `rules` maps app keys to preset ids; `currentPresetID` is the preset active now.
    AppSceneEvaluationResult evaluate(bool enabled, const std::map<std::string, std::string>& rules,
                                      std::span<const AudioAppInfo> apps, const std::set<std::string>& excludedAppKeys,
                                      const std::set<std::string>& validPresetIDs, const std::string& currentPresetID,
                                      double now);

    bool operator==(const AppSceneStateMachine&) const = default;

private:
    struct Candidate {
        std::string appKey;
        std::string displayName;
        std::string presetID;
        uint64_t startOrder = 0;
    };

    void clearScene();
    void clearOverride();
    AppSceneEvaluationResult switchScene(const Candidate& c, std::optional<double> nextDeadline);
    AppSceneEvaluationResult sceneInForce(AppSceneResolutionAction action, std::optional<double> nextDeadline) const;
    AppSceneResolutionAction restoreDecision(const std::set<std::string>& validPresetIDs,
                                             const std::string& currentPresetID) const;

    double stopDebounceSeconds_;
    std::string deviceBasePresetID_;
    std::optional<std::string> activeSceneAppKey_;
    std::optional<std::string> activeSceneAppName_;
    std::optional<std::string> activeScenePresetID_;
    std::optional<std::string> manualOverrideAppKey_;
    std::map<std::string, uint64_t> playingStartOrder_;
    uint64_t nextStartOrder_ = 1;
    uint64_t activeSceneStartOrder_ = 0;
    std::optional<double> pendingRestoreDeadline_;
    std::optional<double> manualOverrideStopDeadline_;
};

} // namespace tavrix
