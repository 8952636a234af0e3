#pragma once
// The microphone kill-switch. Locking mutes every input element it can and sets its volume to
// zero, reads the controls back to prove the hardware obeyed and reports per device what is
// verified; releasing puts every element back exactly as it was before the lock. While locked
// it keeps the lock in force: listeners on every controlled element re-mute it (at most one
// write per 0.15 s and five writes per burst), and the lock is re-applied when inputs come or
// go, after an audio-service restart and after wake.
//
// Main thread only: every call, every handler and every delayed step. Listener blocks arrive
// on the hardware-event queue and hop to the main queue; every closure holds the manager
// weakly, so the manager must be owned by a shared_ptr.

#include "Platform/Dispatch/WorkItem.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Tavrix/Devices/MicLockBackend.hpp"
#include "Tavrix/Devices/MicLockSavedStates.hpp"
#include "TavrixShared/Policies/MicLockStatus.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class MicLockManager : public std::enable_shared_from_this<MicLockManager> {
public:
    using Logger = std::function<void(std::string_view)>;
    using UptimeProvider = std::function<double()>;

    static constexpr double minimumWriteGap = 0.15;
    static constexpr double minimumDeferral = 0.01;
    static constexpr double burstReset = 1.5;
    static constexpr int retryLimit = 5;
    static constexpr float volumeThreshold = 0.001f;
    static constexpr double restartRetryDelays[] = {0.25, 0.75, 1.5};

    /// Reads the pre-lock states a lock left on disk (none is written or touched yet).
    /// `workspace`, when given, must outlive the manager: its wake notification re-applies the lock.
    MicLockManager(std::shared_ptr<MicLockBackend> backend, Logger logger, UptimeProvider uptimeProvider,
                   workspace::Workspace* workspace = nullptr,
                   std::filesystem::path savedStatesFile = MicLockSavedStates::defaultFile());
    /// Removes every listener, observer and pending step; restores nothing (that is `releaseLock`).
    ~MicLockManager();
    MicLockManager(const MicLockManager&) = delete;
    MicLockManager& operator=(const MicLockManager&) = delete;

    /// Engages or releases when the value differs, then calls `onStateChanged`; returns `status`.
    MicLockStatus setLocked(bool locked);
    bool isLocked() const { return isLocked_; }
    const MicLockStatus& status() const { return status_; }

    /// Called after every change of `isLocked` or `status`.
    std::function<void()> onStateChanged;

    /// The owner's final stop: drops the restart retries and the wake observer, then releases a
    /// lock that is on, or else removes whatever listeners remain.
    void shutdown();

    void releaseLock();
    void removeEnforcementListeners();
    void removeHardwareDevicesListener();
    void removeServiceRestartedListener();
    void removeWakeObserver();
    void cancelServiceRestartRetries();

private:
    struct ElementCapability {
        std::uint32_t element = 0;
        bool muteSettable = false;
        bool volumeSettable = false;
    };
    struct TrackedDeviceControl {
        AudioDeviceInfo device;
        std::string safeLabel;
        std::uint32_t channelCount = 0;
        std::vector<ElementCapability> controllableElements;
    };
    struct EnforcementKey {
        std::uint32_t deviceID = 0;
        std::uint32_t element = 0;
        auto operator<=>(const EnforcementKey&) const = default;
    };
    struct EnforcementRegistration {
        std::uint32_t deviceID = 0;
        coreaudio::Selector selector = 0;
        std::uint32_t element = 0;
        std::shared_ptr<const BlockToken> token;
    };
    struct EnforcementCooldownState {
        double lastWriteUptime = 0;
        // Kept through compliant read-backs: the echo of our own write must not end a burst.
        double lastViolationUptime = 0;
        int consecutiveRetries = 0;
        bool suppressedWarningLogged = false;
    };
    struct StatusCounts {
        std::int64_t locked = 0;
        std::vector<std::string> uncontrollable;
        std::vector<MicDeviceLockReport> reports;
    };

    void engageLock(bool isRefresh);
    MicInputLockOutcome verifyLock(coreaudio::AudioObjectID device, std::uint32_t channelCount,
                                   const std::vector<ElementCapability>& capabilities) const;
    void appendReport(StatusCounts& counts, const AudioDeviceInfo& device, std::uint32_t channelCount,
                      const std::vector<ElementCapability>& capabilities) const;
    /// Writes an input's saved elements back; true when every element reads back as saved.
    bool restoreDevice(const AudioDeviceInfo& device, const std::map<std::uint32_t, SavedElementState>& saved);
    void restoreReturningDevices();
    void persistSavedStates();

    void installEnforcementListeners();
    void installHardwareDevicesListener();
    void installServiceRestartedListener();
    void installWakeObserver();
    void enforceElement(std::uint32_t deviceID, std::uint32_t element);
    void refreshStatus();
    void handleDeviceListChanged();
    void handleServiceRestarted();
    void handleWake();
    /// Runs `step` on the main queue with the manager, if it still exists.
    std::function<void()> onMain(void (MicLockManager::*step)());
    void notifyStateChanged();

    std::shared_ptr<MicLockBackend> backend_;
    Logger logger_;
    UptimeProvider uptimeProvider_;
    workspace::Workspace* workspace_;
    MicLockSavedStates store_;

    bool isLocked_ = false;
    MicLockStatus status_ = MicLockStatus::unlocked();
    SavedDeviceStates savedStates_;
    std::set<std::uint32_t> trackedInputDeviceIDs_;
    std::map<std::uint32_t, TrackedDeviceControl> trackedDeviceControls_;
    std::vector<EnforcementRegistration> enforcementRegistrations_;
    std::map<EnforcementKey, EnforcementCooldownState> enforcementCooldowns_;
    std::map<EnforcementKey, dispatch::WorkItem> deferredEnforcementWorkItems_;
    std::shared_ptr<const BlockToken> hardwareDevicesToken_;
    std::shared_ptr<const BlockToken> serviceRestartedToken_;
    std::vector<dispatch::WorkItem> serviceRestartRetryWorkItems_;
    std::optional<workspace::ObserverToken> wakeObserver_;
    bool isApplyingLock_ = false;
};

} // namespace tavrix
