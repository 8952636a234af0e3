#pragma once
// The watcher of the machine's audio-producing processes. It listens to the process list, to
// every foreign process object's running flags, to each input device's running-somewhere flag
// and to audio-service restarts, and turns all of them into one debounced `onProcessesChanged`
// on the main thread; the owner answers by asking `runningAudioApps` for the mixer's rows.
//
// Everything runs on the main thread. Listener blocks run on the HAL-event queue and only hop
// to the main thread (the restart block also forgets the own process object there). Blocks, jobs
// and work items hold the manager weakly, so create it with `make`; the owner calls
// `removeAllListeners` before letting it go.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "Tavrix/Devices/AudioListenerToken.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/ProcessAttribution.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/StickyAppRecencyTracker.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrix {

class AudioProcessManager : public std::enable_shared_from_this<AudioProcessManager> {
public:
    using Logger = std::function<void(const std::string&)>;

    struct Dependencies {
        ProcessAttributionSources sources;
        /// The core's one serial listener queue.
        dispatch::Queue halEventQueue;
        /// The core's log when empty.
        Logger logger;
        /// The program's own process id.
        std::function<std::int32_t()> ownPID;
    };

    struct RunningApps {
        std::vector<AudioAppInfo> apps;
        std::vector<AudioAppInfo> inputApps;
        std::optional<double> nextExpiryDeadline;
    };

    static constexpr double processRunningDelay = 0.025;
    static constexpr double processRunningOutputDelay = 0.025;
    static constexpr double processRunningInputDelay = 0.08;
    static constexpr double inputDeviceRunningDelay = 0.12;
    static constexpr double processListDelay = 0.03;
    static constexpr double serviceRestartDelay = 0.08;
    static constexpr double followUpNotifyDelay = 0.03;
    static constexpr double serviceRestartFollowUpDelays[3] = {0.35, 0.9, 1.8};

    static std::shared_ptr<AudioProcessManager> make(Dependencies dependencies);

    void installServiceRestartListener();
    void installProcessListListener();
    /// Brings the per-process listeners in line with the current process object list.
    void refreshProcessListeners();
    /// Watches the given input devices, or every input device when none are given.
    void installInputRunningListeners(std::optional<std::vector<AudioObjectID>> deviceIDs);
    /// Re-registers only when the set of input devices changed.
    void refreshInputDeviceWatch();
    void removeAllListeners();

    /// The mixer's rows, the System row last; `now` is the system uptime.
    RunningApps runningAudioApps(const std::map<std::string, AppMixerRule>& rules, double now);

    std::function<void()> onProcessesChanged;

    // Read by tests and diagnostics.
    bool hasProcessListListener() const { return procListListener_.has_value(); }
    bool hasServiceRestartedListener() const { return serviceRestartedListener_.has_value(); }
    std::vector<AudioObjectID> watchedProcessObjectIDs() const;
    const std::vector<AudioObjectID>& watchedInputDeviceIDs() const { return watchedInputDeviceIDs_; }
    const ProcessAttribution& attribution() const { return attribution_; }

private:
    explicit AudioProcessManager(Dependencies dependencies);

    struct CachedProcMeta {
        std::int32_t pid = 0;
        std::optional<std::string> appKey;
        std::optional<std::string> displayName;
        std::optional<std::string> bundlePath;
    };
    std::optional<AudioListenerToken> addListener(AudioObjectID object, coreaudio::Selector selector,
                                            std::function<void(AudioProcessManager&)> onMain);
    /// A block that hops to the main thread and runs `onMain` there while the manager lives.
    coreaudio::ListenerBlock mainHopBlock(std::function<void(AudioProcessManager&)> onMain);

    void scheduleNotify(double after);
    void handleServiceRestart();
    void scheduleServiceRestartFollowUp(int attempt);
    void removeServiceRestartListener();
    void removeProcessListListener();
    void removeProcessListeners();
    void removeInputRunningListeners();
    static std::vector<AudioObjectID> inputDeviceIDs();

    std::optional<RunningApplication> attributeToRegularApplication(std::int32_t pid, const std::string& bundleID,
                                                                    const RunningAppsContext& context);

    Dependencies deps_;
    ProcessAttribution attribution_;
    std::map<AudioObjectID, CachedProcMeta> procMetaCache_;
    StickyAppRecencyTracker recencyTracker_;
    std::optional<AudioListenerToken> procListListener_;
    std::optional<AudioListenerToken> serviceRestartedListener_;
    std::vector<AudioListenerToken> inputRunningListeners_;
    std::vector<AudioObjectID> watchedInputDeviceIDs_;
    std::map<AudioObjectID, std::vector<AudioListenerToken>> processOutputListeners_;
    dispatch::WorkItem debounceWorkItem_;
    dispatch::WorkItem serviceRestartFollowUpWorkItem_;
    std::optional<double> pendingNotifyDeadline_;
};

} // namespace tavrix
