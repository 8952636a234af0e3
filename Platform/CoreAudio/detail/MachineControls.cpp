// Test controls of the simulated machine.
#include "Platform/CoreAudio/detail/Machine.hpp"

#include <algorithm>

namespace tavrix::coreaudio::detail {

namespace {
// Each stream carries its own copy of the rate in its format, so device and streams change
// together here; setting d.rate alone would leave the stream formats behind.
void setRate(Device& d, double r) {
    d.rate = r;
    for (auto& s : d.out) s.format.sampleRate = r;
    for (auto& s : d.in) s.format.sampleRate = r;
}
} // namespace

// Plugging works by uid: if the uid is already present, the existing id comes back and the rest of
// the new spec is ignored. Otherwise the device is added, and it takes over as default output or
// input only where no default exists at that moment.
AudioObjectID Machine::plugDevice(const DeviceSpec& spec) {
    if (Device* existing = deviceByUID(spec.uid)) return existing->id;
    addDevice(spec);
    // addDevice() leaves the new device last in devices_, and this reference relies on that.
    Device& d = *devices_.back();
    notify(systemObject, selector::devices);
    // A device without output channels cannot become default output. An input-only device
    // therefore leaves the output default unset and can still become the default input below.
    if (!defaultOutput() && !configurationOf(d, scope::output).bufferChannels.empty()) {
        defaultOutputUID_ = d.uid;
        notify(systemObject, selector::defaultOutputDevice);
    }
    if (!defaultInput() && !d.in.empty()) {
        defaultInputUID_ = d.uid;
        notify(systemObject, selector::defaultInputDevice);
    }
    refresh();
    return d.id;
}

// Moves defaults off a device that is leaving or dead. A default that names some other uid is left
// alone and causes no notification.
void Machine::reassignDefaultsAway(const std::string& uid) {
    // Takes the first match in devices_ order. Dead devices, aggregates marked as ours and devices
    // with no channels in the scope are passed over, and for input so are all aggregates. With no
    // match the result is an empty uid, meaning no default.
    auto pick = [&](Scope sc) -> std::string {
        for (auto& d : devices_)
            if (d->uid != uid && d->alive && !d->isOurs && !(sc == scope::input && d->isAggregate) &&
                !configurationOf(*d, sc).bufferChannels.empty())
                return d->uid;
        return {};
    };
    if (defaultOutputUID_ == uid) {
        defaultOutputUID_ = pick(scope::output);
        notify(systemObject, selector::defaultOutputDevice);
    }
    if (defaultInputUID_ == uid) {
        defaultInputUID_ = pick(scope::input);
        notify(systemObject, selector::defaultInputDevice);
    }
    // This default is cleared rather than moved to a picked device: getSystem() answers an empty
    // uid with the current default output, so it follows the choice made above.
    if (defaultSystemOutputUID_ == uid) {
        defaultSystemOutputUID_.clear();
        notify(systemObject, selector::defaultSystemOutputDevice);
    }
}

// Removes a device from the list, unlike killDevice(), which leaves it listed as dead. There is no
// check of alive, so a device that was killed earlier can still be unplugged.
void Machine::unplugDevice(Lock& lock, const std::string& uid) {
    Device* d = deviceByUID(uid);
    if (!d) return;
    // The device is marked dead and its listeners are told while it still exists; after
    // removeDevice() d dangles, which is why the remaining steps use uid.
    d->alive = false;
    notify(d->id, selector::deviceIsAlive);
    removeDevice(lock, *d);
    notify(systemObject, selector::devices);
    reassignDefaultsAway(uid);
    refresh();
}

// Leaves the device in devices_ with alive false, so its id still resolves and its properties can
// be read. A second call on the same device does nothing.
void Machine::killDevice(const std::string& uid) {
    Device* d = deviceByUID(uid);
    if (!d || !d->alive) return;
    d->alive = false;
    notify(d->id, selector::deviceIsAlive);
    reassignDefaultsAway(uid);
    refresh();
}

// Any selector other than the input and system output ones addresses the default output. The uid
// is stored without checking that such a device exists, whereas set() accepts an object id and
// tests the device behind it. Setting the same uid again sends nothing.
void Machine::setDefault(Selector which, const std::string& uid) {
    std::string& target = which == selector::defaultInputDevice ? defaultInputUID_
                          : which == selector::defaultSystemOutputDevice ? defaultSystemOutputUID_
                                                                         : defaultOutputUID_;
    if (target == uid) return;
    target = uid;
    notify(systemObject, which);
    refresh();
}

// Changes the rate as if from outside the program: neither rateSettable nor the list of supported
// rates is consulted, as setDevice() does for a property write.
void Machine::setNominalSampleRate(const std::string& uid, double rate) {
    Device* d = deviceByUID(uid);
    if (!d) return;
    // An aggregate has its rate changed through its clock device; if clockOf() finds none, nothing
    // happens.
    if (d->isAggregate) d = clockOf(*d);
    if (!d) return;
    setRate(*d, rate);
    refresh();
}

// Replaces the whole stream list of one side, so pointers and indexes into the old list must not
// be kept across this call. The new streams are made with the device's present rate. Aggregates
// are refused.
void Machine::setStreamLayout(const std::string& uid, Scope sc, const std::vector<StreamSpec>& streams) {
    Device* d = deviceByUID(uid);
    if (!d || d->isAggregate) return;
    (sc == scope::input ? d->in : d->out) = makeStreams(streams, d->rate);
    notify(d->id, selector::streamFormat, sc);
    refresh();
}

// Stores the format exactly as given, without the encoding, channel count and rate handling of
// writeStreamFormat(). An index past the end of the list is ignored.
void Machine::setStreamFormat(const std::string& uid, Scope sc, std::uint32_t stream, const StreamDescription& f) {
    Device* d = deviceByUID(uid);
    if (!d) return;
    auto& list = sc == scope::input ? d->in : d->out;
    if (stream >= list.size()) return;
    list[stream].format = f;
    // Two audiences are told: listeners on the stream object itself, and listeners on the device
    // in the scope concerned.
    notify(list[stream].id, selector::streamFormat);
    notify(d->id, selector::streamFormat, sc);
    refresh();
}

// Changes which members count as active while subUIDs keeps the list from creation. Calls for a
// plain device are ignored.
void Machine::setActiveSubDevices(const std::string& uid, const std::vector<std::string>& subs) {
    Device* d = deviceByUID(uid);
    if (!d || !d->isAggregate) return;
    d->activeUIDs = subs;
    refresh();
}

// Can hand the device to any pid, so a test can make another process the owner; setDevice() then
// refuses a hog mode write with illegalOperation unless the stored pid is -1 or our own.
void Machine::setHogMode(const std::string& uid, std::int32_t pid) {
    Device* d = deviceByUID(uid);
    if (!d || d->hog == pid) return;
    d->hog = pid;
    notify(d->id, selector::hogMode);
}

void Machine::setDataSource(const std::string& uid, FourCC source) {
    Device* d = deviceByUID(uid);
    if (!d) return;
    d->dataSource = source;
    notify(d->id, selector::dataSource, scope::output);
}

void Machine::setPreferredStereo(const std::string& uid, ChannelPair pair) {
    Device* d = deviceByUID(uid);
    if (!d) return;
    d->pair = pair;
    notify(d->id, selector::preferredChannelsForStereo, scope::output);
}

// Imitates a change made by someone else: values are stored unclamped, settable flags are not
// consulted and no undo is scheduled. A control lacking a volume or mute value does not gain one
// here. Notifications go out even if the new value equals the old.
void Machine::setControl(const std::string& uid, Scope sc, Element e, std::optional<float> volume,
                         std::optional<bool> mute) {
    Device* d = deviceByUID(uid);
    if (!d) return;
    // The virtual main volume and a control on the main element are separate values. If a device
    // has both, one call with a volume changes both and sends two notifications.
    if (e == mainElement && sc == scope::output && volume && d->virtualMainVolume) {
        d->virtualMainVolume = volume;
        notify(d->id, selector::virtualMainVolume, sc, e);
    }
    auto it = d->controls.find({sc, e});
    if (it == d->controls.end()) return;
    if (volume && it->second.volume) {
        it->second.volume = volume;
        notify(d->id, selector::volumeScalar, sc, e);
    }
    if (mute && it->second.mute) {
        it->second.mute = mute;
        notify(d->id, selector::mute, sc, e);
    }
}

// Sets how long after a property write scheduleUndo() puts the old value back. Slot 1 is input and
// slot 0 is any other scope. A negative delay turns the undo off, while 0 still schedules one.
void Machine::setUndoClient(const std::string& uid, Scope sc, double delay) {
    if (Device* d = deviceByUID(uid)) d->undoDelay[sc == scope::input ? 1 : 0] = delay;
}

void Machine::setWorkgroup(const std::string& uid, bool present) {
    Device* d = deviceByUID(uid);
    if (!d) return;
    if (!present)
        d->workgroup.reset();
    else if (!d->workgroup)
        d->workgroup = makeWorkgroup();
}

void Machine::injectOverload(const std::string& uid) {
    if (Device* d = deviceByUID(uid)) notify(d->id, selector::processorOverload);
}

// Affects the one tap with this id; newly created taps take their setting from nonInterleavedTaps_
// instead.
void Machine::setTapNonInterleaved(AudioObjectID id, bool nonInterleaved) {
    Tap* t = tap(id);
    if (!t || t->nonInterleaved == nonInterleaved) return;
    t->nonInterleaved = nonInterleaved;
    refresh();
}

std::vector<AudioObjectID> Machine::tapIDs() const {
    std::vector<AudioObjectID> ids;
    for (auto& t : taps_) ids.push_back(t->id);
    return ids;
}

void Machine::setPermission(RecordingPermission p) { permission_ = p; }

// A failure with count 0 would have no call to fail, so it is dropped rather than stored.
void Machine::injectFailure(const InjectedFailure& f) {
    if (f.count != 0) failures_.push_back(f);
}

// Both lists are emptied: failures matched by call and object, and those matched by uid prefix.
void Machine::clearFailures() {
    failures_.clear();
    prefixFailures_.clear();
}

// Simulates a restart of the audio service: I/O state is dropped, listeners outside the system
// object end, and devices, streams, processes and taps get new ids. Defaults survive because they
// are kept as uids.
void Machine::restart(Lock& lock, const RestartOptions& o) {
    // Waiting comes first, because the loop below destroys the procedures and buffers that a
    // running call could still be using.
    waitForCall(lock, noObject, 0);
    notify(systemObject, selector::serviceRestarted);
    for (auto& d : devices_) {
        d->procs.clear();
        d->autoStartIdle = false;
        d->tapFeeds.clear();
        d->accFrames = 0;
        d->ioBuffers.reset();
    }
    // Without survival, both the aggregates marked as ours and all taps are gone. With it they
    // stay, but their procedures were cleared above, so clients must create and start new ones.
    if (!o.aggregatesSurvive) {
        std::erase_if(devices_, [](auto& d) { return d->isOurs; });
        taps_.clear();
    }
    // The live flag is shared, so it is cleared before the record is erased; whoever still holds
    // it can then see that the registration has ended. Listeners on the system object stay, as
    // that object is not renumbered.
    for (auto& r : registrations_)
        if (r.object != systemObject) r.live->store(false);
    std::erase_if(registrations_, [](auto& r) { return r.object != systemObject; });

    // New ids from the first one again, in reverse order, so that old ids name other objects.
    std::vector<AudioObjectID*> slots;
    // The slots point straight into the objects, so none of these lists may grow or shrink until
    // the ids have been written.
    for (auto& d : devices_) {
        slots.push_back(&d->id);
        for (auto& s : d->out) slots.push_back(&s.id);
        for (auto& s : d->in) slots.push_back(&s.id);
    }
    std::vector<std::pair<AudioObjectID, AudioObjectID>> processMap;
    for (auto& p : processes_) slots.push_back(&p->id);
    for (auto& t : taps_) {
        slots.push_back(&t->id);
        slots.push_back(&t->streamID);
    }
    // Copied before renumbering, because the slots overwrite the ids in place and the old values
    // are needed to translate tap descriptions.
    std::vector<AudioObjectID> oldProcessIDs;
    for (auto& p : processes_) oldProcessIDs.push_back(p->id);
    nextID_ = firstID;
    // With one device having one output and one input stream, plus one process, the slots are
    // device, output, input, process. The process then gets the first new id and the device the
    // last.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) **it = newID();
    for (std::size_t i = 0; i < processes_.size(); ++i) processMap.emplace_back(oldProcessIDs[i], processes_[i]->id);
    for (auto& t : taps_)
        for (auto& pid : t->desc.processes)
            for (auto& [from, to] : processMap)
                if (pid == from) {
                    // Leaving the inner loop after a match matters because old and new ids
                    // overlap. With the pairs 40 to 7 and 7 to 40, an entry 40 becomes 7 and would
                    // be turned back into 40 by the next pair. An id with no matching process
                    // stays as it is.
                    pid = to;
                    break;
                }
    withholdOwnReads_ = o.withholdOwnProcessReads;
    for (auto& d : devices_) d->seen.init = false;
    refresh();
}

// Sets both sleep flags before any event goes out, so a handler that asks sees the final state.
// The displays count as asleep even when displayFirst is false; that choice affects just the
// screen event.
void Machine::sleep(Lock& lock, bool displayFirst) {
    asleep_ = true;
    displayAsleep_ = true;
    if (displayFirst) emit(PowerEvent{PowerEvent::Kind::screensDidSleep}, lock);
    emit(PowerEvent{PowerEvent::Kind::willSleep}, lock);
}

// Arms a fault for the probes that follow a wake. read() counts a probe at each read of the
// default output: with failingProbes 2, the first two such reads are faulty and the third clears
// probeFaulty_. A count of zero or less disarms the fault.
void Machine::wake(Lock& lock, bool displayAsleep, WakeFault fault, int failingProbes) {
    asleep_ = false;
    displayAsleep_ = displayAsleep;
    wakeFault_ = failingProbes > 0 ? fault : WakeFault::none;
    faultyProbesLeft_ = failingProbes;
    probeFaulty_ = false;
    emit(PowerEvent{PowerEvent::Kind::didWake}, lock);
    if (!displayAsleep) emit(PowerEvent{PowerEvent::Kind::screensDidWake}, lock);
}

void Machine::displaySleep(Lock& lock) {
    displayAsleep_ = true;
    emit(PowerEvent{PowerEvent::Kind::screensDidSleep}, lock);
}

void Machine::displayWake(Lock& lock) {
    displayAsleep_ = false;
    emit(PowerEvent{PowerEvent::Kind::screensDidWake}, lock);
}

bool Machine::isAsleep() const { return asleep_; }
bool Machine::isDisplayAsleep() const { return displayAsleep_; }

// A pid names one process, so launching it again returns the existing object id and ignores the
// new spec.
AudioObjectID Machine::launchProcess(Lock& lock, const ProcessSpec& spec) {
    if (Process* existing = processByPID(spec.pid)) return existing->id;
    auto p = std::make_unique<Process>();
    p->id = newID();
    p->spec = spec;
    p->gen = SignalGenerator(spec.signal);
    // The id is copied out now because p is empty after the move below.
    const AudioObjectID id = p->id;
    processes_.push_back(std::move(p));
    notify(systemObject, selector::processObjects);
    refresh();
    // Emitted last, when the process is already in the list and the refresh is done, so a handler
    // can look it up.
    emit(ProcessEvent{ProcessEvent::Kind::launched, spec.pid}, lock);
    return id;
}

// Our own process and unknown pids are ignored. After the erase p dangles, so the event is built
// from pid.
void Machine::terminateProcess(Lock& lock, std::int32_t pid) {
    Process* p = processByPID(pid);
    if (!p || p->isOwn) return;
    std::erase_if(processes_, [&](auto& q) { return q->spec.pid == pid; });
    notify(systemObject, selector::processObjects);
    refresh();
    emit(ProcessEvent{ProcessEvent::Kind::terminated, pid}, lock);
}

// processIsRunning covers playing or recording, and its notification is sent regardless of the
// other half. If the process is already recording, starting playback notifies although the
// combined value stays 1.
void Machine::setPlaying(std::int32_t pid, bool playing) {
    Process* p = processByPID(pid);
    if (!p || p->spec.playing == playing) return;
    p->spec.playing = playing;
    notify(p->id, selector::processIsRunningOutput);
    notify(p->id, selector::processIsRunning);
    notify(p->id, selector::processDevices, scope::output);
    refresh();
}

void Machine::setRecording(std::int32_t pid, bool recording) {
    Process* p = processByPID(pid);
    if (!p || p->spec.recording == recording) return;
    p->spec.recording = recording;
    notify(p->id, selector::processIsRunningInput);
    notify(p->id, selector::processIsRunning);
    notify(p->id, selector::processDevices, scope::input);
    refresh();
}

// Builds a new generator, so the signal starts over instead of continuing from where the old one
// was.
void Machine::setSignal(std::int32_t pid, const Signal& s) {
    if (Process* p = processByPID(pid)) {
        p->spec.signal = s;
        p->gen = SignalGenerator(s);
    }
}

void Machine::setProcessOutputDevice(std::int32_t pid, const std::string& uid) {
    Process* p = processByPID(pid);
    if (!p || p->spec.outputDeviceUID == uid) return;
    p->spec.outputDeviceUID = uid;
    notify(p->id, selector::processDevices, scope::output);
    refresh();
}

std::vector<ProcessInfo> Machine::processes() const {
    std::vector<ProcessInfo> out;
    // Dereferencing is valid because the pid was just taken from a process in the list, so the
    // lookup finds one.
    for (auto& p : processes_) out.push_back(*processInfo(p->spec.pid));
    return out;
}

std::optional<ProcessInfo> Machine::processInfo(std::int32_t pid) const {
    Process* p = processByPID(pid);
    if (!p) return std::nullopt;
    ProcessInfo i;
    i.pid = p->spec.pid;
    i.parentPID = p->spec.parentPID;
    // A responsible pid of 0 in the spec means the process answers for itself: for pid 500 with 0
    // the result is 500.
    i.responsiblePID = p->spec.responsiblePID != 0 ? p->spec.responsiblePID : p->spec.pid;
    i.executablePath = p->spec.executablePath;
    i.bundleID = p->spec.bundleID;
    i.policy = p->spec.policy;
    i.objectID = p->id;
    i.playing = p->spec.playing;
    i.recording = p->spec.recording;
    return i;
}

AudioObjectID Machine::deviceID(const std::string& uid) const {
    Device* d = deviceByUID(uid);
    return d ? d->id : noObject;
}

AudioObjectID Machine::processObjectID(std::int32_t pid) const {
    Process* p = processByPID(pid);
    return p ? p->id : noObject;
}

std::uint64_t Machine::ioCycles(const std::string& uid) const {
    Device* d = deviceByUID(uid);
    return d ? d->ioCycles : 0;
}

// Copies the recorded output out of a ring buffer in time order. captureTotal counts frames ever
// written, while the buffer keeps the newest ones. A missing device, or one with no capture
// channels, gives an empty result; that test also guards the division below.
DeviceCapture Machine::capture(const std::string& uid) const {
    DeviceCapture c;
    Device* d = deviceByUID(uid);
    if (!d || d->captureChannels == 0) return c;
    c.channels = d->captureChannels;
    c.sampleRate = d->rate;
    const std::uint64_t capacity = d->capture.size() / d->captureChannels;
    const std::uint64_t kept = std::min(capacity, d->captureTotal);
    // With room for 4 frames and 6 written, 4 are kept and firstFrame is 2. The loop then visits
    // frames 2, 3, 4, 5 in slots 2, 3, 0, 1. An empty buffer has capacity 0 but also keeps 0
    // frames, so the loop, and its modulo, never runs.
    c.firstFrame = d->captureTotal - kept;
    c.samples.reserve(kept * c.channels);
    for (std::uint64_t f = c.firstFrame; f < d->captureTotal; ++f) {
        const float* src = &d->capture[std::size_t(f % capacity) * c.channels];
        c.samples.insert(c.samples.end(), src, src + c.channels);
    }
    return c;
}

void Machine::clearCaptures() {
    for (auto& d : devices_) {
        d->captureTotal = 0;
        // Zero channels makes capture() return early until recording has set a channel count
        // again.
        d->captureChannels = 0;
        d->capture.clear();
    }
}

} // namespace tavrix::coreaudio::detail
