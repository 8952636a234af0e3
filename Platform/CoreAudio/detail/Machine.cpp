/*
 * Builds the simulated machine from its spec, works out how devices, aggregates, processes and
 * taps bear on one another, and posts notifications when the results change. Aggregates, taps and
 * processes refer to devices by UID, and each query looks the UID up anew, so a device that is
 * gone drops out of the answer. The structural queries build on leavesOf and streamsOf, and the
 * running, muting and format answers build on those. After state changes, refresh settles the
 * knock-on effects first, then compares each device and tap with the values it last saw. The code
 * expects the machine's lock to be held, apart from the observer registration calls, which take it
 * themselves; emit and waitForCall give it up for a while.
 */
#include "Platform/CoreAudio/detail/Machine.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unistd.h>

namespace tavrix::coreaudio::detail {

// Joining succeeds every time and is only counted; relaxed ordering is enough because no other
// data depends on the count. The class stays outside the unnamed namespace so that it is the type
// the header declares.
class IOWorkgroupImpl final : public IOWorkgroup {
public:
    bool join() noexcept override {
        joins_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    void leave() noexcept override {}

private:
    std::atomic<std::uint64_t> joins_{0};
};

namespace {

/// Linux's largest pid_max.
constexpr std::int32_t kernelPIDLimit = 1 << 22;

} // namespace

WorkgroupRef Machine::makeWorkgroup() { return std::make_shared<IOWorkgroupImpl>(); }

// IDs are handed out in construction order: the own process gets 32, the first device 33, that
// device's output streams the next ones, then its input streams. The processes in the spec come
// after all devices. Reordering these steps would change the IDs.
Machine::Machine(const MachineSpec& spec) {
    // Above any kernel pid, so no described or launched process can share it: in a fresh pid
    // namespace our real pid is as small as the ones descriptions use.
    ownPID_ = spec.ownPID != 0 ? spec.ownPID : std::int32_t(::getpid()) + kernelPIDLimit;
    captureSampleLimit_ = spec.captureSampleLimit;
    permission_ = spec.permission;
    nonInterleavedTaps_ = spec.nonInterleavedTaps;
    auto own = std::make_unique<Process>();
    own->id = newID();
    own->isOwn = true;
    own->spec.pid = ownPID_;
    own->spec.parentPID = 1;
    own->spec.policy = ActivationPolicy::accessory;
    own->spec.bundleID = spec.ownBundleID;
    own->spec.executablePath = spec.ownExecutablePath;
    processes_.push_back(std::move(own));
    for (const auto& d : spec.devices) addDevice(d);
    for (const auto& p : spec.processes) {
        auto proc = std::make_unique<Process>();
        proc->id = newID();
        proc->spec = p;
        proc->gen = SignalGenerator(p.signal);
        processes_.push_back(std::move(proc));
    }
    defaultOutputUID_ = spec.defaultOutputUID;
    defaultInputUID_ = spec.defaultInputUID;
    defaultSystemOutputUID_ = spec.defaultSystemOutputUID;
    // Runs last because tap formats and process routing depend on the default UIDs set just above.
    // This first pass only stores a baseline for each device, since none has been seen yet.
    refresh();
}

// The clock thread works on this object, and destroying a std::thread that is still joinable
// terminates the program, so the clock is stopped before any member goes away.
Machine::~Machine() { stopRealtimeClock(); }

// The lookups are linear and return null when nothing matches. The machine keeps ownership; the
// pointer survives growth of the list, as the elements are held by unique_ptr, but not removal of
// the device.
Device* Machine::device(AudioObjectID id) const {
    for (auto& d : devices_)
        if (d->id == id) return d.get();
    return nullptr;
}
Device* Machine::deviceByUID(const std::string& uid) const {
    for (auto& d : devices_)
        if (d->uid == uid) return d.get();
    return nullptr;
}
Process* Machine::process(AudioObjectID id) const {
    for (auto& p : processes_)
        if (p->id == id) return p.get();
    return nullptr;
}
Process* Machine::processByPID(std::int32_t pid) const {
    for (auto& p : processes_)
        if (p->spec.pid == pid) return p.get();
    return nullptr;
}
Tap* Machine::tap(AudioObjectID id) const {
    for (auto& t : taps_)
        if (t->id == id) return t.get();
    return nullptr;
}
Tap* Machine::tapByUID(const std::string& uid) const {
    for (auto& t : taps_)
        if (t->uid == uid) return t.get();
    return nullptr;
}

// On success exactly one of owner and tapOwner is set. A tap's stream is reported as input stream
// 0 with a null owner, so callers have to check tapOwner before using owner. On failure both are
// null, while sc and index keep whatever the caller had in them.
bool Machine::findStream(AudioObjectID id, Device*& owner, Scope& sc, std::size_t& index, Tap*& tapOwner) const {
    owner = nullptr;
    tapOwner = nullptr;
    for (auto& d : devices_) {
        for (std::size_t i = 0; i < d->out.size(); ++i)
            if (d->out[i].id == id) return owner = d.get(), sc = scope::output, index = i, true;
        for (std::size_t i = 0; i < d->in.size(); ++i)
            if (d->in[i].id == id) return owner = d.get(), sc = scope::input, index = i, true;
    }
    for (auto& t : taps_)
        if (t->streamID == id) return tapOwner = t.get(), sc = scope::input, index = 0, true;
    return false;
}

Device* Machine::defaultOutput() const { return deviceByUID(defaultOutputUID_); }
Device* Machine::defaultInput() const { return deviceByUID(defaultInputUID_); }

std::vector<Stream> Machine::makeStreams(const std::vector<StreamSpec>& specs, double rate) {
    std::vector<Stream> out;
    for (const auto& s : specs) {
        Stream st;
        st.id = newID();
        st.format = makeStreamDescription(s.encoding, rate, s.channels, s.nonInterleaved);
        st.settable = s.formatSettable;
        out.push_back(st);
    }
    return out;
}

// Adds the device without calling refresh; the caller does that once its changes are complete.
void Machine::addDevice(const DeviceSpec& spec) {
    auto d = std::make_unique<Device>();
    d->id = newID();
    d->uid = spec.uid;
    d->name = spec.name;
    d->transport = spec.isAggregate ? transport::aggregate : spec.transport;
    d->alive = spec.alive;
    d->rate = spec.sampleRate;
    d->rates = spec.availableRates;
    d->rateSettable = spec.rateSettable;
    d->bufferFrames = spec.bufferFrames;
    d->bufferRange = spec.bufferRange;
    d->out = makeStreams(spec.outputStreams, spec.sampleRate);
    d->in = makeStreams(spec.inputStreams, spec.sampleRate);
    d->dataSource = spec.dataSource;
    d->pair = spec.preferredStereo;
    d->hog = spec.hogPID;
    for (const auto& c : spec.controls)
        d->controls[{c.scope, c.element}] = Control{c.volume, c.volumeSettable, c.mute, c.muteSettable};
    d->virtualMainVolume = spec.virtualMainVolume;
    if (spec.hasWorkgroup) d->workgroup = makeWorkgroup();
    d->inputGen = SignalGenerator(spec.inputSignal);
    d->callRate = spec.callSampleRate;
    d->callPartnerUID = spec.callPartnerUID;
    if (spec.isAggregate) {
        d->isAggregate = true;
        d->subUIDs = spec.subDevices;
        // Without an explicit active list, every listed sub-device counts as active.
        d->activeUIDs = spec.activeSubDevices.value_or(spec.subDevices);
        d->clockUID = spec.masterUID;
        // The flag defaults to true, but the composition below gets a "stacked" key only when the
        // spec gave a value, so a reader of the composition can tell an explicit setting from the
        // default.
        d->stacked = spec.stacked.value_or(true);
        Dictionary c = Dictionary::object();
        c["name"] = spec.name;
        c["uid"] = spec.uid;
        if (!spec.masterUID.empty()) c["master"] = spec.masterUID;
        if (spec.stacked) c["stacked"] = *spec.stacked ? 1 : 0;
        Dictionary subs = Dictionary::array();
        for (const auto& s : spec.subDevices) subs.push_back(Dictionary{{"uid", s}});
        c["subdevices"] = subs;
        d->composition = c;
    }
    devices_.push_back(std::move(d));
}

// Resolves a device to the plain devices beneath it, depth first, each listed once at its first
// appearance. If A holds X and B, and B holds Y and X, the result is X, Y. Dead devices are
// included, so callers that need live ones filter the result themselves.
std::vector<Device*> Machine::leavesOf(Device& d) const {
    std::vector<Device*> leaves;
    if (!d.isAggregate) return {&d};
    // Starting with the device's own UID makes aggregates that contain each other end the walk
    // instead of recursing forever. The depth check separately limits nesting to eight levels, 0
    // to 7.
    std::set<std::string> visited{d.uid};
    std::set<std::string> seen;
    auto walk = [&](auto& self, const Device& agg, int depth) -> void {
        if (depth > 7) return;
        for (const auto& uid : agg.activeUIDs) {
            Device* s = deviceByUID(uid);
            if (!s) continue;
            if (s->isAggregate) {
                if (visited.insert(s->uid).second) self(self, *s, depth + 1);
            } else if (seen.insert(s->uid).second) {
                leaves.push_back(s);
            }
        }
    };
    walk(walk, d, 0);
    return leaves;
}

// Goes one level down only: unlike leavesOf, it keeps nested aggregates as they are and does not
// remove duplicates.
std::vector<Device*> Machine::activeSubDevices(const Device& agg) const {
    std::vector<Device*> out;
    for (const auto& uid : agg.activeUIDs)
        if (Device* s = deviceByUID(uid)) out.push_back(s);
    return out;
}

std::vector<Tap*> Machine::tapsOf(const Device& agg) const {
    std::vector<Tap*> out;
    for (const auto& e : agg.tapEntries)
        if (Tap* t = tapByUID(e.uid)) out.push_back(t);
    return out;
}

// The order of the result is the stream numbering that tapChannels indexes into. An aggregate
// lists the streams of its live leaves in leaf order, and for input its taps follow after all of
// them. Tap entries carry a null device, so code using a StreamRef must look at tap first.
std::vector<StreamRef> Machine::streamsOf(Device& d, Scope sc) const {
    std::vector<StreamRef> refs;
    auto addOwn = [&](Device& dev) {
        auto& list = sc == scope::input ? dev.in : dev.out;
        for (std::size_t i = 0; i < list.size(); ++i) refs.push_back(StreamRef{&dev, sc, i, nullptr, list[i].format});
    };
    if (!d.isAggregate) {
        addOwn(d);
        return refs;
    }
    for (Device* leaf : leavesOf(d))
        if (leaf->alive) addOwn(*leaf);
    if (sc == scope::input)
        for (Tap* t : tapsOf(d)) refs.push_back(StreamRef{nullptr, sc, 0, t, tapFormat(*t)});
    return refs;
}

// Yields one entry per buffer, not per stream: an interleaved stereo stream adds a single 2, while
// a non-interleaved stream with two buffers adds 1, 1.
StreamConfiguration Machine::configurationOf(Device& d, Scope sc) const {
    StreamConfiguration c;
    for (const auto& r : streamsOf(d, sc)) {
        if (r.format.isNonInterleaved())
            for (std::uint32_t i = 0; i < r.format.bufferCount(); ++i) c.bufferChannels.push_back(1);
        else
            c.bufferChannels.push_back(r.format.channelsPerFrame);
    }
    return c;
}

std::uint32_t Machine::outputChannels(Device& d) const {
    std::uint32_t n = 0;
    for (auto c : configurationOf(d, scope::output).bufferChannels) n += c;
    return n;
}

// Picks the device that keeps time for an aggregate: the live output leaf named by clockUID, else
// the first live leaf with output channels. Input-only leaves are never chosen from the
// aggregate's own devices. A plain device is its own clock even when dead, so callers that need a
// live clock check alive on the result.
Device* Machine::clockOf(Device& agg) const {
    if (!agg.isAggregate) return &agg;
    std::vector<Device*> leaves;
    for (Device* l : leavesOf(agg))
        if (l->alive && outputChannels(*l) > 0) leaves.push_back(l);
    for (Device* l : leaves)
        if (l->uid == agg.clockUID) return l;
    if (!leaves.empty()) return leaves.front();
    if (!agg.subUIDs.empty()) return nullptr; // its devices are gone
    // Made of taps only: the default output keeps its time.
    Device* def = defaultOutput();
    if (!def) return nullptr;
    if (def->isAggregate) {
        auto l = leavesOf(*def);
        return l.empty() ? nullptr : l.front();
    }
    return def->alive ? def : nullptr;
}

// Returns 0 when there is no clock; tapFormat relies on that to fall back to its default rate.
double Machine::aggregateRate(Device& agg) const {
    Device* c = clockOf(agg);
    return c ? c->rate : 0.0;
}

// A started procedure is not enough: an aggregate still waiting for a tapped process to play, or
// one without a live clock, does not run. The const_cast is there because clockOf can hand back
// its argument as a mutable pointer; nothing is changed through it here.
bool Machine::aggregateRunning(const Device& agg) const {
    bool started = std::any_of(agg.procs.begin(), agg.procs.end(), [](auto& p) { return p.started; });
    if (!started || agg.autoStartIdle) return false;
    Device* c = clockOf(const_cast<Device&>(agg));
    return c && c->alive;
}

// A plain device runs through its own started procedures or as a leaf of a running aggregate that
// is marked isOurs. Aggregates that came from the machine's spec do not count for their leaves.
bool Machine::deviceRunning(const Device& d) const {
    if (d.isAggregate) return aggregateRunning(d);
    if (std::any_of(d.procs.begin(), d.procs.end(), [](auto& p) { return p.started; })) return d.alive;
    for (auto& a : devices_) {
        if (!a->isAggregate || !a->isOurs || !aggregateRunning(*a)) continue;
        for (Device* l : leavesOf(*a))
            if (l == &d) return true;
    }
    return false;
}

// Adds the other processes to deviceRunning. Playback is matched against leaves, so a process
// playing to an aggregate marks the devices beneath it and not the aggregate; recording is matched
// against the chosen input device itself, which may be an aggregate.
bool Machine::deviceRunningSomewhere(Device& d) const {
    if (deviceRunning(d)) return true;
    if (!d.alive) return false;
    for (auto& p : processes_) {
        if (p->isOwn) continue;
        if (p->spec.playing)
            for (Device* l : outputLeaves(*p))
                if (l == &d) return true;
        if (p->spec.recording && inputDevice(*p) == &d) return true;
    }
    return false;
}

// An empty device UID means the process follows the default output. The result holds just the live
// leaves that have output channels, and is empty when the target does not exist.
std::vector<Device*> Machine::outputLeaves(const Process& p) const {
    Device* target = p.spec.outputDeviceUID.empty() ? defaultOutput() : deviceByUID(p.spec.outputDeviceUID);
    if (!target) return {};
    std::vector<Device*> out;
    for (Device* l : leavesOf(*target))
        if (l->alive && outputChannels(*l) > 0) out.push_back(l);
    return out;
}

Device* Machine::inputDevice(const Process& p) const {
    Device* d = p.spec.inputDeviceUID.empty() ? defaultInput() : deviceByUID(p.spec.inputDeviceUID);
    return d && d->alive ? d : nullptr;
}

// Expects leaves to be outputLeaves(p). Whether the process is playing is not considered, nor is
// the tap's stream number; the own process is never captured, even by the excluding forms.
bool Machine::tapCaptures(const Tap& t, const Process& p, const std::vector<Device*>& leaves) const {
    if (p.isOwn) return false;
    const bool listed = std::find(t.desc.processes.begin(), t.desc.processes.end(), p.id) != t.desc.processes.end();
    bool onDevice = false;
    if (t.desc.isDeviceBound()) {
        const std::string target = p.spec.outputDeviceUID.empty() ? defaultOutputUID_ : p.spec.outputDeviceUID;
        onDevice = target == t.desc.deviceUID;
        // The tap's device may be the process's target or any leaf under it. When a process plays
        // to aggregate A over device X, taps bound to A and taps bound to X both match.
        for (Device* l : leaves) onDevice = onDevice || l->uid == t.desc.deviceUID;
    }
    switch (t.desc.form) {
    case TapForm::processesOnDeviceStream: return listed && onDevice;
    case TapForm::stereoMixdownOfProcesses: return listed;
    case TapForm::excludingProcessesOnDeviceStream: return !listed && onDevice;
    case TapForm::globalExcludingProcesses: return !listed;
    }
    return false;
}

// One capturing tap is enough to silence a process. With mutedWhenTapped, the tap counts as being
// read while any running aggregate lists it.
bool Machine::processMuted(const Process& p) const {
    const auto leaves = outputLeaves(p);
    for (auto& t : taps_) {
        if (t->desc.muteBehavior == TapMuteBehavior::unmuted || !tapCaptures(*t, p, leaves)) continue;
        if (t->desc.muteBehavior == TapMuteBehavior::muted) return true;
        for (auto& a : devices_) {
            if (!a->isAggregate || !aggregateRunning(*a)) continue;
            for (const auto& e : a->tapEntries)
                if (e.uid == t->uid) return true;
        }
    }
    return false;
}

// A forced count wins, then taps not bound to a device are stereo, then the bound output stream
// decides. A missing device, a stream number past the end or a stream with zero channels gives 2.
std::uint32_t Machine::tapChannels(const Tap& t) const {
    if (t.forcedChannels > 0) return t.forcedChannels;
    if (!t.desc.isDeviceBound()) return 2;
    Device* d = deviceByUID(t.desc.deviceUID);
    if (!d) return 2;
    auto refs = streamsOf(*d, scope::output);
    if (t.desc.stream < refs.size() && refs[t.desc.stream].format.channelsPerFrame > 0)
        return refs[t.desc.stream].format.channelsPerFrame;
    return 2;
}

// Taps not bound to a device take the rate of the default output, so changing the default can
// change their format.
StreamDescription Machine::tapFormat(const Tap& t) const {
    double rate = 0;
    Device* d = t.desc.isDeviceBound() ? deviceByUID(t.desc.deviceUID) : defaultOutput();
    if (d) rate = d->isAggregate ? aggregateRate(*d) : d->rate;
    // Written as a negated comparison so that NaN is caught along with zero and negative rates.
    // The forced rate is applied afterwards and therefore overrides both the device's rate and
    // this fallback.
    if (!(rate > 0)) rate = 48000;
    if (t.forcedRate > 0) rate = t.forcedRate;
    return makeStreamDescription(SampleEncoding::float32, rate, tapChannels(t), t.nonInterleaved);
}

// The block and the live flag are copied because the registration may be gone by the time the
// queue gets to them. The flag is read when the block runs, not when it is posted, so clearing it
// also silences notifications already queued.
void Machine::notify(AudioObjectID object, const PropertyAddress& a) {
    for (auto& r : registrations_) {
        if (r.object != object || !(r.address == a)) continue;
        auto block = r.block;
        auto live = r.live;
        r.queue.async([block, live, a] {
            if (live->load()) (*block)(1, &a);
        });
    }
}

// The order matters: call rates and auto-start wakes are settled before the comparison loops, so
// that the notifications reflect the final state. Nothing in those loops changes what another
// device or tap computes.
void Machine::refresh() {
    // What follows from a change (call rates, auto-start wakes) changes the machine too.
    ++changes_;
    // A Bluetooth headset leaves its wide-band rate while its microphone twin is in use.
    for (auto& mic : devices_) {
        if (mic->callPartnerUID.empty()) continue;
        Device* out = deviceByUID(mic->callPartnerUID);
        if (!out || !(out->callRate > 0)) continue;
        bool inUse = false;
        for (auto& p : processes_) inUse = inUse || (p->spec.recording && inputDevice(*p) == mic.get());
        auto setRate = [](Device& d, double r) {
            d.rate = r;
            for (auto& s : d.out) s.format.sampleRate = r;
            for (auto& s : d.in) s.format.sampleRate = r;
        };
        // inCall makes the switch happen once per call. With a device at 48000 and a call rate of
        // 16000, a second refresh during the call would otherwise save 16000 as the rate to go
        // back to, and 48000 would be lost.
        if (inUse && !out->inCall) {
            out->rateBeforeCall = out->rate;
            out->inCall = true;
            setRate(*out, out->callRate);
            mic->rateBeforeCall = mic->rate;
            setRate(*mic, out->callRate);
        } else if (!inUse && out->inCall) {
            out->inCall = false;
            setRate(*out, out->rateBeforeCall);
            setRate(*mic, mic->rateBeforeCall > 0 ? mic->rateBeforeCall : out->rateBeforeCall);
        }
    }
    // Auto-start aggregates wake when a tapped process plays.
    for (auto& a : devices_) {
        if (!a->isAggregate || !a->autoStartIdle) continue;
        bool playing = false;
        for (Tap* t : tapsOf(*a))
            for (auto& p : processes_) playing = playing || (p->spec.playing && tapCaptures(*t, *p, outputLeaves(*p)));
        // Cleared here and not set again when playback ends, so the aggregate keeps running for as
        // long as its procedures are started and its clock is alive.
        if (playing) a->autoStartIdle = false;
    }
    for (auto& dp : devices_) {
        Device& d = *dp;
        Device::Seen now;
        now.running = deviceRunning(d);
        now.runningSomewhere = deviceRunningSomewhere(d);
        now.rate = d.isAggregate ? aggregateRate(d) : d.rate;
        now.outConfig = configurationOf(d, scope::output);
        now.inConfig = configurationOf(d, scope::input);
        if (d.isAggregate)
            for (Device* s : activeSubDevices(d)) now.active.push_back(s->id);
        now.init = true;
        // A device seen for the first time only records its values; there is nothing earlier to
        // compare with, so no notification is posted.
        if (d.seen.init) {
            if (now.running != d.seen.running) notify(d.id, selector::deviceIsRunning);
            if (now.runningSomewhere != d.seen.runningSomewhere) notify(d.id, selector::deviceIsRunningSomewhere);
            if (now.rate != d.seen.rate) notify(d.id, selector::nominalSampleRate);
            if (!(now.outConfig == d.seen.outConfig)) {
                notify(d.id, selector::streamConfiguration, scope::output);
                notify(d.id, selector::streams, scope::output);
            }
            if (!(now.inConfig == d.seen.inConfig)) {
                notify(d.id, selector::streamConfiguration, scope::input);
                notify(d.id, selector::streams, scope::input);
            }
            if (now.active != d.seen.active) notify(d.id, selector::activeSubDevices);
        }
        d.seen = now;
    }
    for (auto& t : taps_) {
        StreamDescription f = tapFormat(*t);
        if (!(f == t->seenFormat)) {
            t->seenFormat = f;
            notify(t->id, selector::tapFormat);
        }
    }
}

void Machine::reportTapDescriptionWrite(AudioObjectID tapID, Lock& lock) {
    if (const Tap* t = tap(tapID)) emit(TapDescriptionEvent{tapID, t->desc}, lock);
}

// The lock is dropped because observers may call back into the machine, and the mutex is not
// recursive. Working on a copy lets an observer add or remove observers during the loop, though
// one removed meanwhile may still get this event. The state can change while the lock is out, so
// callers must look up devices and taps again afterwards.
void Machine::emit(const MachineEvent& e, Lock& lock) {
    auto observers = observers_;
    lock.unlock();
    for (auto& [token, fn] : observers) fn(e);
    lock.lock();
}

// Failures matched by UID prefix take precedence; after them the first matching entry decides. An
// entry without a selector matches any, and one with an object UID matches a device or a tap of
// that UID.
OSStatus Machine::injected(HardwareCall call, AudioObjectID object, Selector sel) {
    if (OSStatus s = injectedByPrefix(call, object, sel)) return s;
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->call != call || (it->selector && *it->selector != sel)) continue;
        if (!it->objectUID.empty()) {
            Device* d = device(object);
            Tap* t = tap(object);
            if (!((d && d->uid == it->objectUID) || (t && t->uid == it->objectUID))) continue;
        }
        const OSStatus s = it->status;
        // A positive count is used up: with 2, two matching calls fail and the entry is then
        // erased. A count of zero or less is left alone, so the failure stays. The status is
        // copied beforehand because erasing invalidates the iterator.
        if (it->count > 0 && --it->count == 0) failures_.erase(it);
        return s;
    }
    return status::ok;
}

// Blocks until no matching procedure call is in flight; noObject and 0 act as wildcards for device
// and procedure. A call made from the procedure's own thread does not wait, as it would be waiting
// for itself to return. The condition is checked again after each wake, since wakes can be
// spurious or another call may have begun.
void Machine::waitForCall(Lock& lock, AudioObjectID dev, IOProcID proc) {
    auto busy = [&] {
        return inFlight_.device != noObject && (dev == noObject || inFlight_.device == dev) &&
               (proc == 0 || inFlight_.proc == proc) && inFlight_.thread != std::this_thread::get_id();
    };
    while (busy()) {
        ++waiters_;
        callDone_.wait(lock);
        --waiters_;
    }
}

// Takes the lock itself, so it must not be called with the lock held. Tokens start at 1 and are
// not reused, which leaves 0 free to mean no observer.
std::uint64_t Machine::addObserver(MachineControls::Observer o) {
    Lock lock(mutex_);
    observers_.emplace_back(nextObserver_, std::move(o));
    return nextObserver_++;
}

// An unknown token is ignored. An emit already under way works from its own copy and can still
// call the observer after this returns, so whatever the observer refers to has to outlive that.
void Machine::removeObserver(std::uint64_t token) {
    Lock lock(mutex_);
    std::erase_if(observers_, [&](auto& o) { return o.first == token; });
}

} // namespace tavrix::coreaudio::detail
