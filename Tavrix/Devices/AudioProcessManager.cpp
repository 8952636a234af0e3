/*
 * Keeps several sets of hardware listeners registered and folds their events into one pending
 * notification. A process-list event passes through `refreshProcessListeners`, which compares the
 * platform's list with the keys of `processOutputListeners_`, and then through `scheduleNotify`;
 * running-flag events go straight to `scheduleNotify`. A service restart cancels pending work,
 * drops the registrations, installs them anew and starts a short chain of follow-up checks. The
 * stored tokens, caches and work items carry no lock and rely on being touched from the main
 * thread alone.
 */
#include "Tavrix/Devices/AudioProcessManager.hpp"

#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include "Platform/Dispatch/Clock.hpp"

#include <algorithm>
#include <set>

namespace tavrix {

namespace sel = coreaudio::selector;

// The constructor is private, so `std::make_shared` cannot be used here. Shared ownership has to
// exist before a listener is installed: without it `weak_from_this` gives an empty pointer and
// every block would silently do nothing.
std::shared_ptr<AudioProcessManager> AudioProcessManager::make(Dependencies dependencies) {
    return std::shared_ptr<AudioProcessManager>(new AudioProcessManager(std::move(dependencies)));
}

// `attribution_` reads from `deps_`, not from the parameter, which has been moved from by then.
// This needs `deps_` to stay declared before `attribution_`.
AudioProcessManager::AudioProcessManager(Dependencies dependencies)
    : deps_(std::move(dependencies)), attribution_(deps_.sources) {}

// The weak pointer is locked on the main thread, not on the listener queue, so a block never holds
// the last strong reference there and destroys the manager on the wrong thread. An event still
// queued when the manager goes is dropped.
coreaudio::ListenerBlock AudioProcessManager::mainHopBlock(std::function<void(AudioProcessManager&)> onMain) {
    std::weak_ptr<AudioProcessManager> weak = weak_from_this();
    return coreaudio::makeListenerBlock([weak, onMain = std::move(onMain)](std::uint32_t, const coreaudio::PropertyAddress*) {
        dispatch::Queue::main().async([weak, onMain] {
            if (auto self = weak.lock()) onMain(*self);
        });
    });
}

std::optional<AudioListenerToken> AudioProcessManager::addListener(
    AudioObjectID object, coreaudio::Selector selector, std::function<void(AudioProcessManager&)> onMain) {
    return AudioListenerToken::add(object,
                                   coreaudio::PropertyAddress{selector, coreaudio::scope::global, coreaudio::mainElement},
                                   deps_.halEventQueue, mainHopBlock(std::move(onMain)));
}

void AudioProcessManager::installServiceRestartListener() {
    // The token doubles as the installed mark. A failed add leaves it empty, so a later call tries
    // again, which the restart follow-up depends on.
    if (serviceRestartedListener_) return;
    // The own-process cache is forgotten on the listener queue already, before the hop, so
    // nothing in between takes a stale object for our own.
    std::weak_ptr<AudioProcessManager> weak = weak_from_this();
    serviceRestartedListener_ = AudioListenerToken::add(
        coreaudio::systemObject,
        coreaudio::PropertyAddress{sel::serviceRestarted, coreaudio::scope::global, coreaudio::mainElement},
        deps_.halEventQueue, coreaudio::makeListenerBlock([weak](std::uint32_t, const coreaudio::PropertyAddress*) {
            SelfProcessObjectIDCache::shared().invalidate();
            dispatch::Queue::main().async([weak] {
                auto self = weak.lock();
                if (!self) return;
                const std::string line =
                    "AudioProcessManager detected coreaudiod restart -> flushing stale OID listeners & refreshing";
                if (self->deps_.logger) self->deps_.logger(line);
                else logMsg(line);
                // This removes the very registration that delivered the event, which is possible
                // without re-entering it because the hop has already left the listener block.
                self->handleServiceRestart();
            });
        }));
}

void AudioProcessManager::installProcessListListener() {
    if (procListListener_) return;
    procListListener_ = addListener(coreaudio::systemObject, sel::processObjects, [](AudioProcessManager& m) {
        m.refreshProcessListeners();
        m.scheduleNotify(processListDelay);
    });
}

// Works by difference: with 40 and 41 watched and a list of 41 and 42, object 40 loses its
// listeners, 41 keeps its own untouched and 42 is registered. Repeated calls therefore add no
// duplicate listeners.
void AudioProcessManager::refreshProcessListeners() {
    const std::int32_t ownPID = deps_.ownPID();
    const auto list = audioObjectIDArray(coreaudio::systemObject, sel::processObjects, coreaudio::scope::global);
    const std::set<AudioObjectID> current(list.begin(), list.end());

    for (auto it = processOutputListeners_.begin(); it != processOutputListeners_.end();) {
        if (current.count(it->first)) {
            ++it;
            continue;
        }
        procMetaCache_.erase(it->first);
        for (const auto& r : it->second) r.remove();
        it = processOutputListeners_.erase(it);
    }
    // Reaches cached entries of objects that have no listeners, which the loop above cannot see.
    std::erase_if(procMetaCache_, [&](const auto& e) { return !current.count(e.first); });

    static constexpr std::pair<coreaudio::Selector, double> watched[] = {
        {sel::processIsRunning, processRunningDelay},
        {sel::processIsRunningOutput, processRunningOutputDelay},
        {sel::processIsRunningInput, processRunningInputDelay},
    };
    for (AudioObjectID object : current) {
        if (processOutputListeners_.count(object)) continue;
        auto pid = audioObjectInt32(object, sel::processPID, coreaudio::scope::global);
        // A skipped object is not remembered, so an unreadable process id is asked for again at
        // the next refresh.
        if (!pid || *pid == ownPID) continue;
        // The process id check above covers only this process; this one also leaves out others
        // whose bundle identifier counts as our own.
        if (AppIdentity::isSelfBundleIdentifier(
                audioObjectString(object, sel::processBundleID, coreaudio::scope::global).value_or("")))
            continue;
        std::vector<AudioListenerToken> registrations;
        for (auto [selector, delay] : watched) {
            if (auto r = addListener(object, selector, [delay](AudioProcessManager& m) { m.scheduleNotify(delay); }))
                registrations.push_back(std::move(*r));
        }
        // One successful registration is enough to count the object as watched. With none it stays
        // out of the map, and the next refresh tries it again.
        if (!registrations.empty()) processOutputListeners_[object] = std::move(registrations);
    }
}

std::vector<AudioObjectID> AudioProcessManager::inputDeviceIDs() {
    std::vector<AudioObjectID> ids;
    for (const auto& d : enumerateAudioDevices(coreaudio::scope::input)) ids.push_back(d.id);
    // Sorted so that `refreshInputDeviceWatch` can compare by plain equality: enumeration orders
    // 7, 3 and 3, 7 both become 3, 7 and cause no re-registration.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Appends to `inputRunningListeners_` without clearing it, so an earlier watch must be removed
// first, as `refreshInputDeviceWatch` and `handleServiceRestart` do.
void AudioProcessManager::installInputRunningListeners(std::optional<std::vector<AudioObjectID>> deviceIDs) {
    std::vector<AudioObjectID> ids = deviceIDs ? std::move(*deviceIDs) : inputDeviceIDs();
    std::sort(ids.begin(), ids.end());
    watchedInputDeviceIDs_ = ids;
    for (AudioObjectID id : ids) {
        if (auto r = addListener(id, sel::deviceIsRunningSomewhere,
                                 [](AudioProcessManager& m) { m.scheduleNotify(inputDeviceRunningDelay); }))
            inputRunningListeners_.push_back(std::move(*r));
    }
}

void AudioProcessManager::refreshInputDeviceWatch() {
    auto ids = inputDeviceIDs();
    if (ids == watchedInputDeviceIDs_) return;
    removeInputRunningListeners();
    installInputRunningListeners(std::move(ids));
}

// The earliest deadline wins. An input-device event at uptime 10.00 sets 10.12; a running flag at
// 10.02 asks for 10.045 and replaces it; a list change at 10.03 asks for 10.06 and is absorbed. A
// steady stream of events thus cannot keep pushing the notification back.
void AudioProcessManager::scheduleNotify(double after) {
    const double deadline = dispatch::uptime() + after;
    if (pendingNotifyDeadline_ && *pendingNotifyDeadline_ <= deadline) return;
    if (debounceWorkItem_) debounceWorkItem_.cancel();
    pendingNotifyDeadline_ = deadline;
    std::weak_ptr<AudioProcessManager> weak = weak_from_this();
    debounceWorkItem_ = dispatch::WorkItem([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the callback, so a request made from inside it is scheduled. The old
        // deadline would otherwise look earlier than any new one and swallow it.
        self->pendingNotifyDeadline_.reset();
        if (self->onProcessesChanged) self->onProcessesChanged();
    });
    dispatch::Queue::main().asyncAfter(after, debounceWorkItem_);
}

void AudioProcessManager::handleServiceRestart() {
    SelfProcessObjectIDCache::shared().invalidate();
    if (debounceWorkItem_) debounceWorkItem_.cancel();
    if (serviceRestartFollowUpWorkItem_) serviceRestartFollowUpWorkItem_.cancel();
    debounceWorkItem_ = {};
    serviceRestartFollowUpWorkItem_ = {};
    // Has to go together with the cancelled item: a leftover deadline would make `scheduleNotify`
    // below return early with nothing left to fire.
    pendingNotifyDeadline_.reset();

    // Removal comes before installation because two of the install methods return at once while
    // their token is held, which would keep the registrations from before the restart.
    removeProcessListListener();
    removeServiceRestartListener();
    removeProcessListeners();
    removeInputRunningListeners();
    // Object ids name other objects now; bundle answers and recency are about applications
    // and stay true.
    procMetaCache_.clear();

    installServiceRestartListener();
    installProcessListListener();
    refreshProcessListeners();
    installInputRunningListeners(std::nullopt);
    scheduleNotify(serviceRestartDelay);
    scheduleServiceRestartFollowUp(0);
}

// Delays run from the previous attempt, so the checks come about 0.35, 1.25 and 3.05 seconds after
// the restart. The guard ends the chain and keeps the index inside the three delays; a further
// attempt follows only while one of the two system listeners is missing.
void AudioProcessManager::scheduleServiceRestartFollowUp(int attempt) {
    if (attempt < 0 || attempt > 2) return;
    std::weak_ptr<AudioProcessManager> weak = weak_from_this();
    // A replaced item is left to run: each follow-up only re-checks, which is harmless twice.
    serviceRestartFollowUpWorkItem_ = dispatch::WorkItem([weak, attempt] {
        auto self = weak.lock();
        if (!self) return;
        self->serviceRestartFollowUpWorkItem_ = {};
        self->installServiceRestartListener();
        self->installProcessListListener();
        self->refreshProcessListeners();
        self->refreshInputDeviceWatch();
        self->scheduleNotify(followUpNotifyDelay);
        if (!self->serviceRestartedListener_ || !self->procListListener_)
            self->scheduleServiceRestartFollowUp(attempt + 1);
    });
    dispatch::Queue::main().asyncAfter(serviceRestartFollowUpDelays[attempt], serviceRestartFollowUpWorkItem_);
}

void AudioProcessManager::removeServiceRestartListener() {
    if (!serviceRestartedListener_) return;
    serviceRestartedListener_->remove();
    serviceRestartedListener_.reset();
}

void AudioProcessManager::removeProcessListListener() {
    if (!procListListener_) return;
    procListListener_->remove();
    procListListener_.reset();
}

void AudioProcessManager::removeProcessListeners() {
    for (const auto& [object, registrations] : processOutputListeners_) {
        if (object == 0) continue;
        for (const auto& r : registrations) r.remove();
    }
    processOutputListeners_.clear();
}

void AudioProcessManager::removeInputRunningListeners() {
    for (const auto& r : inputRunningListeners_)
        if (r.objectID != 0) r.remove();
    inputRunningListeners_.clear();
    // Forgetting the ids as well makes the next `refreshInputDeviceWatch` see a difference and
    // register again if there is any input device.
    watchedInputDeviceIDs_.clear();
}

// Goes further than a restart: bundle answers and recency are dropped too. `onProcessesChanged`
// stays set, and the install methods can be called again afterwards.
void AudioProcessManager::removeAllListeners() {
    if (debounceWorkItem_) debounceWorkItem_.cancel();
    if (serviceRestartFollowUpWorkItem_) serviceRestartFollowUpWorkItem_.cancel();
    debounceWorkItem_ = {};
    serviceRestartFollowUpWorkItem_ = {};
    pendingNotifyDeadline_.reset();
    removeServiceRestartListener();
    removeProcessListListener();
    removeProcessListeners();
    removeInputRunningListeners();
    procMetaCache_.clear();
    attribution_.clearCaches();
    recencyTracker_.reset();
}

// Ids come out ascending, in map order, and include only objects with at least one registration.
std::vector<AudioObjectID> AudioProcessManager::watchedProcessObjectIDs() const {
    std::vector<AudioObjectID> ids;
    for (const auto& [object, registrations] : processOutputListeners_) ids.push_back(object);
    return ids;
}

} // namespace tavrix
