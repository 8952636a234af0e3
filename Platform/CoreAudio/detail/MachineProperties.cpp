// Property reads and writes of the simulated machine.
#include "Platform/CoreAudio/detail/Machine.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::coreaudio::detail {

namespace {
// Properties that can be listened to but have no value to read. Reading them yields
// unknownProperty, so hasProperty() has to treat them separately.
bool isListenOnly(AudioObjectID o, Selector s) {
    return (o == systemObject && s == selector::serviceRestarted) || s == selector::processorOverload;
}
// Keeps the rate in each stream's format equal to the device rate, which getDevice() and
// findStream() readers see side by side.
void setRateOf(Device& d, double r) {
    d.rate = r;
    for (auto& s : d.out) s.format.sampleRate = r;
    for (auto& s : d.in) s.format.sampleRate = r;
}
} // namespace

// True for the default output device while the current probe is faulty. Other devices read
// normally throughout.
bool Machine::probeFault(const Device& d) const {
    const Device* def = defaultOutput();
    return probeFaulty_ && def && def->id == d.id;
}

// Answers reads on the system object. A default that is missing is reported as object 0 with
// status ok, not as an error, and so is a pid without a process object.
OSStatus Machine::getSystem(const PropertyAddress& a, PropertyValue& v, const PropertyValue* q) {
    // While withheld reads remain, our own process is left out of the process list and its pid
    // translates to 0. The counter is reduced by read(), not here.
    const bool withhold = withholdOwnReads_ > 0;
    switch (a.selector) {
    case selector::devices: {
        ObjectList ids;
        for (auto& d : devices_) ids.push_back(d->id);
        v = ids;
        return status::ok;
    }
    case selector::defaultOutputDevice: {
        Device* d = defaultOutput();
        v = std::uint32_t(d && !(probeFaulty_ && wakeFault_ == WakeFault::noDefaultOutput) ? d->id : 0);
        return status::ok;
    }
    case selector::defaultInputDevice: {
        Device* d = defaultInput();
        v = std::uint32_t(d ? d->id : 0);
        return status::ok;
    }
    case selector::defaultSystemOutputDevice: {
        // An empty uid means the system output follows the default output. A uid that names no
        // device gives 0 instead of falling back.
        Device* d = defaultSystemOutputUID_.empty() ? defaultOutput() : deviceByUID(defaultSystemOutputUID_);
        v = std::uint32_t(d ? d->id : 0);
        return status::ok;
    }
    case selector::processObjects: {
        ObjectList ids;
        for (auto& p : processes_)
            if (!(p->isOwn && withhold)) ids.push_back(p->id);
        v = ids;
        return status::ok;
    }
    case selector::translatePIDToProcess: {
        const std::optional<std::int32_t> asked = pidQualifier(q);
        // Without a usable pid qualifier the read fails, and a failed read does not use up a
        // withheld one.
        if (!asked) return status::badValue;
        const std::int32_t pid = *asked;
        Process* p = processByPID(pid);
        v = std::uint32_t(p && !(p->isOwn && withhold) ? p->id : 0);
        return status::ok;
    }
    default: return status::unknownProperty;
    }
}

// Answers reads on a device. During a faulty probe the default output shows the one symptom chosen
// by wakeFault_ while the Device itself stays unchanged, so the fault disappears without any
// repair.
OSStatus Machine::getDevice(Device& d, const PropertyAddress& a, PropertyValue& v) {
    const bool fault = probeFault(d);
    const Scope sc = a.scope;
    const bool scoped = sc == scope::output || sc == scope::input;
    // Some values of an aggregate come from its clock device; a plain device is its own clock. The
    // pointer can be null for an aggregate, hence the checks below.
    Device* clock = d.isAggregate ? clockOf(d) : &d;
    switch (a.selector) {
    case selector::deviceUID: v = (fault && wakeFault_ == WakeFault::missingUID) ? std::string() : d.uid; return status::ok;
    case selector::name: v = d.name; return status::ok;
    case selector::transportType: v = std::uint32_t(d.isAggregate ? transport::aggregate : d.transport); return status::ok;
    case selector::deviceIsAlive:
        v = std::uint32_t(d.alive && !(fault && wakeFault_ == WakeFault::deviceNotAlive) ? 1 : 0);
        return status::ok;
    case selector::deviceIsRunning: v = std::uint32_t(deviceRunning(d) ? 1 : 0); return status::ok;
    case selector::deviceIsRunningSomewhere: v = std::uint32_t(deviceRunningSomewhere(d) ? 1 : 0); return status::ok;
    case selector::streamConfiguration:
        if (!scoped) return status::unknownProperty;
        v = (fault && wakeFault_ == WakeFault::zeroChannels && sc == scope::output) ? StreamConfiguration{}
                                                                                      : configurationOf(d, sc);
        return status::ok;
    case selector::streams: {
        if (!scoped) return status::unknownProperty;
        ObjectList ids;
        // A reference describes a stream of a tap or of a device. For an aggregate the device can
        // be a member, so the index applies to r.device's list and not to d's.
        for (auto& r : streamsOf(d, sc))
            ids.push_back(r.tap ? r.tap->streamID : (sc == scope::input ? r.device->in : r.device->out)[r.index].id);
        v = ids;
        return status::ok;
    }
    case selector::streamFormat: {
        if (!scoped) return status::unknownProperty;
        auto refs = streamsOf(d, sc);
        if (refs.empty()) return status::unknownProperty;
        // The device-level format is that of the first stream in the scope; the others are read
        // through their stream objects.
        v = refs.front().format;
        return status::ok;
    }
    case selector::nominalSampleRate: {
        double r = d.isAggregate ? aggregateRate(d) : d.rate;
        v = (fault && wakeFault_ == WakeFault::invalidSampleRate) ? 0.0 : r;
        return status::ok;
    }
    // An aggregate has a buffer size of its own, while the permitted range below is taken from its
    // clock.
    case selector::bufferFrameSize: v = std::uint32_t(d.bufferFrames); return status::ok;
    case selector::bufferFrameSizeRange:
        if (!clock) return status::unknownProperty;
        v = clock->bufferRange;
        return status::ok;
    case selector::hogMode:
        if (d.isAggregate) return status::unknownProperty;
        v = std::int32_t(d.hog);
        return status::ok;
    case selector::preferredChannelsForStereo:
        if (!clock || !clock->pair) return status::unknownProperty;
        v = *clock->pair;
        return status::ok;
    case selector::dataSource:
        if (!d.dataSource || sc == scope::input) return status::unknownProperty;
        v = std::uint32_t(*d.dataSource);
        return status::ok;
    case selector::mute:
    case selector::volumeScalar: {
        // Two things can be missing, the control for this scope and element or the requested value
        // within it, and both read as unknownProperty.
        auto it = d.controls.find({sc, a.element});
        if (it == d.controls.end()) return status::unknownProperty;
        if (a.selector == selector::mute) {
            if (!it->second.mute) return status::unknownProperty;
            v = std::uint32_t(*it->second.mute ? 1 : 0);
        } else {
            if (!it->second.volume) return status::unknownProperty;
            v = *it->second.volume;
        }
        return status::ok;
    }
    case selector::virtualMainVolume:
        if (!d.virtualMainVolume || sc != scope::output || a.element != mainElement) return status::unknownProperty;
        v = *d.virtualMainVolume;
        return status::ok;
    case selector::ioThreadWorkgroup: {
        // An aggregate reports its clock's workgroup. Its own is used just when it has no
        // sub-devices and the clock gave none.
        WorkgroupRef w = d.isAggregate ? (clock ? clock->workgroup : nullptr) : d.workgroup;
        if (d.isAggregate && d.subUIDs.empty() && !w) w = d.workgroup;
        if (!w) return status::unknownProperty;
        v = w;
        return status::ok;
    }
    case selector::aggregateComposition:
        if (!d.isAggregate) return status::unknownProperty;
        v = d.composition;
        return status::ok;
    case selector::activeSubDevices: {
        if (!d.isAggregate) return status::unknownProperty;
        ObjectList ids;
        for (Device* s : activeSubDevices(d)) ids.push_back(s->id);
        v = ids;
        return status::ok;
    }
    default: return status::unknownProperty;
    }
}

// The entry for client reads, where injected getPropertyData failures apply. Internal callers use
// read() so that they do not trigger or use up such a failure.
OSStatus Machine::get(AudioObjectID o, const PropertyAddress& a, PropertyValue& v, const PropertyValue* q) {
    if (OSStatus s = injected(HardwareCall::getPropertyData, o, a.selector)) return s;
    return read(o, a, v, q);
}

// Finds the kind of object by trying system, device, process, tap and stream in turn. An id that
// matches none returns badObject, while a known object without the property returns
// unknownProperty.
OSStatus Machine::read(AudioObjectID o, const PropertyAddress& a, PropertyValue& v, const PropertyValue* q) {
    // A probe begins at each read of the default output, and its outcome holds for the device
    // reads that follow until the next one. With 1 faulty probe left, this read sets probeFaulty_
    // and leaves 0, so the next read of the default output clears it.
    if (o == systemObject && a.selector == selector::defaultOutputDevice && wakeFault_ != WakeFault::none) {
        probeFaulty_ = faultyProbesLeft_ > 0;
        if (probeFaulty_) --faultyProbesLeft_;
    }
    OSStatus s = status::badObject;
    if (o == systemObject) {
        s = getSystem(a, v, q);
        // Both process queries share one counter, and a successful read of either takes one off.
        // With a count of 1, the first such read hides our process and the second shows it.
        if (s == status::ok && withholdOwnReads_ > 0 &&
            (a.selector == selector::processObjects || a.selector == selector::translatePIDToProcess))
            --withholdOwnReads_;
        return s;
    }
    if (Device* d = device(o)) return getDevice(*d, a, v);
    if (Process* p = process(o)) {
        switch (a.selector) {
        case selector::processPID: v = std::int32_t(p->spec.pid); return status::ok;
        case selector::processBundleID: v = p->spec.bundleID; return status::ok;
        case selector::processIsRunning:
            v = std::uint32_t(p->spec.playing || p->spec.recording ? 1 : 0);
            return status::ok;
        case selector::processIsRunningOutput: v = std::uint32_t(p->spec.playing ? 1 : 0); return status::ok;
        case selector::processIsRunningInput: v = std::uint32_t(p->spec.recording ? 1 : 0); return status::ok;
        case selector::processDevices: {
            ObjectList ids;
            // Any scope other than input is answered as output. A process that is not recording or
            // playing in that direction gives an empty list with status ok.
            if (a.scope == scope::input) {
                if (p->spec.recording)
                    if (Device* in = inputDevice(*p)) ids.push_back(in->id);
            } else if (p->spec.playing) {
                for (Device* l : outputLeaves(*p)) ids.push_back(l->id);
            }
            v = ids;
            return status::ok;
        }
        default: return status::unknownProperty;
        }
    }
    if (Tap* t = tap(o)) {
        switch (a.selector) {
        case selector::tapUID: v = t->uid; return status::ok;
        case selector::tapFormat: v = tapFormat(*t); return status::ok;
        case selector::tapDescription: v = t->desc; return status::ok;
        case selector::name: v = t->desc.name; return status::ok;
        default: return status::unknownProperty;
        }
    }
    Device* owner;
    Scope sc;
    std::size_t index;
    Tap* tapOwner;
    if (findStream(o, owner, sc, index, tapOwner)) {
        if (a.selector != selector::streamFormat) return status::unknownProperty;
        // A tap's stream has no stored format; it is computed from the tap on each read.
        v = tapOwner ? tapFormat(*tapOwner) : (sc == scope::input ? owner->in : owner->out)[index].format;
        return status::ok;
    }
    return s;
}

// Tests for a property by attempting the read and seeing whether it succeeds. An injected failure
// of this call counts as absence.
bool Machine::hasProperty(AudioObjectID o, const PropertyAddress& a) {
    if (injected(HardwareCall::hasProperty, o, a.selector) != status::ok) return false;
    if (isListenOnly(o, a.selector)) return o == systemObject || device(o) != nullptr;
    // A read without a pid qualifier would fail with badValue, so this property is confirmed
    // without one.
    if (o == systemObject && a.selector == selector::translatePIDToProcess) return true;
    // Reads without the bookkeeping of probes and withheld process objects.
    const bool faulty = probeFaulty_;
    const int withheld = withholdOwnReads_;
    const WakeFault fault = wakeFault_;
    // With no fault set, read() leaves the probe counter alone and no value is distorted, so a
    // property does not vanish because of a simulated wake fault.
    wakeFault_ = WakeFault::none;
    PropertyValue v;
    const bool has = read(o, a, v, nullptr) == status::ok;
    wakeFault_ = fault;
    probeFaulty_ = faulty;
    withholdOwnReads_ = withheld;
    return has;
}

// Reports whether a property accepts writes. A property that cannot be read returns the read's
// error with settable false; an injected failure leaves settable untouched.
OSStatus Machine::isSettable(AudioObjectID o, const PropertyAddress& a, bool& settable) {
    if (OSStatus s = injected(HardwareCall::isPropertySettable, o, a.selector)) return s;
    settable = false;
    PropertyValue v;
    const WakeFault fault = wakeFault_;
    // The fault is suspended during the trial read so that asking does not begin a probe; the
    // withheld count is put back for the same reason.
    wakeFault_ = WakeFault::none;
    const int withheld = withholdOwnReads_;
    OSStatus s = read(o, a, v, nullptr);
    wakeFault_ = fault;
    withholdOwnReads_ = withheld;
    if (s != status::ok) return s;
    if (o == systemObject) {
        settable = a.selector == selector::defaultOutputDevice || a.selector == selector::defaultInputDevice ||
                   a.selector == selector::defaultSystemOutputDevice;
        return status::ok;
    }
    if (Device* d = device(o)) {
        switch (a.selector) {
        case selector::nominalSampleRate: {
            Device* c = d->isAggregate ? clockOf(*d) : d;
            settable = c && c->rateSettable;
            break;
        }
        case selector::bufferFrameSize:
        case selector::hogMode: settable = true; break;
        case selector::virtualMainVolume: settable = true; break;
        case selector::mute:
        case selector::volumeScalar: {
            // at() finds its entry here, because the read above fails with unknownProperty when
            // the control does not exist.
            const Control& c = d->controls.at({a.scope, a.element});
            settable = a.selector == selector::mute ? c.muteSettable : c.volumeSettable;
            break;
        }
        case selector::streamFormat: {
            auto refs = streamsOf(*d, a.scope);
            // Judged by the first stream in the scope, the same one that setDevice() writes. If a
            // tap provides it, the format cannot be set.
            settable = !refs.empty() && !refs.front().tap &&
                       (a.scope == scope::input ? refs.front().device->in : refs.front().device->out)[refs.front().index]
                           .settable;
            break;
        }
        default: break;
        }
        return status::ok;
    }
    if (tap(o)) {
        settable = a.selector == selector::tapDescription;
        return status::ok;
    }
    Device* owner;
    Scope sc;
    std::size_t index;
    Tap* tapOwner;
    if (findStream(o, owner, sc, index, tapOwner))
        settable = !tapOwner && (sc == scope::input ? owner->in : owner->out)[index].settable;
    return status::ok;
}

OSStatus Machine::getSize(AudioObjectID o, const PropertyAddress& a, std::uint32_t& size, const PropertyValue* q) {
    if (OSStatus s = injected(HardwareCall::getPropertyDataSize, o, a.selector)) return s;
    // Sizing is not a read: it neither begins a probe nor uses up a withheld read.
    PropertyValue v;
    const bool faulty = probeFaulty_;
    const int probesLeft = faultyProbesLeft_;
    const int withheld = withholdOwnReads_;
    // wakeFault_ stays in force here, unlike in hasProperty(), so the size agrees with what a read
    // at this moment would return, such as an empty configuration or a process list without our
    // own process. On failure size is left unchanged.
    OSStatus s = read(o, a, v, q);
    withholdOwnReads_ = withheld;
    probeFaulty_ = faulty;
    faultyProbesLeft_ = probesLeft;
    if (s == status::ok) size = dataSizeOf(v);
    return s;
}

namespace {
// Matches the exact type held and converts nothing: a std::uint32_t given where std::int32_t is
// expected yields null, which the setters report as badValue.
template <class T> const T* as(const PropertyValue& v) { return std::get_if<T>(&v); }
} // namespace

// Writes a property and notifies listeners. Process objects have no branch here and end in
// badObject, as unknown ids do.
OSStatus Machine::set(AudioObjectID o, const PropertyAddress& a, const PropertyValue& v) {
    if (OSStatus s = injected(HardwareCall::setPropertyData, o, a.selector)) return s;
    if (o == systemObject) {
        std::string* target = a.selector == selector::defaultOutputDevice         ? &defaultOutputUID_
                              : a.selector == selector::defaultInputDevice        ? &defaultInputUID_
                              : a.selector == selector::defaultSystemOutputDevice ? &defaultSystemOutputUID_
                                                                                  : nullptr;
        if (!target) return status::unknownProperty;
        const auto* id = as<std::uint32_t>(v);
        if (!id) return status::badValue;
        Device* d = device(*id);
        const Scope sc = a.selector == selector::defaultInputDevice ? scope::input : scope::output;
        // The new default must be alive and have channels in the direction concerned; object 0
        // cannot be used to clear a default.
        if (!d || !d->alive || configurationOf(*d, sc).bufferChannels.empty()) return status::badDevice;
        // The id is turned into a uid for storage, so the default still names the same device
        // after restart() hands out new ids. Writing the present default again succeeds without a
        // notification.
        if (*target != d->uid) {
            *target = d->uid;
            notify(systemObject, a.selector);
            refresh();
        }
        return status::ok;
    }
    if (Device* d = device(o)) return setDevice(*d, a, v);
    if (Tap* t = tap(o)) {
        if (a.selector != selector::tapDescription) return status::notSettable;
        const auto* desc = as<TapDescription>(v);
        if (!desc) return status::badValue;
        t->desc = *desc;
        // The uid is put back because a new description may change what is tapped but not the
        // identity by which aggregates refer to the tap.
        t->desc.uuid = t->uid;
        notify(t->id, selector::tapDescription);
        refresh();
        return status::ok;
    }
    Device* owner;
    Scope sc;
    std::size_t index;
    Tap* tapOwner;
    if (findStream(o, owner, sc, index, tapOwner)) {
        if (a.selector != selector::streamFormat) return status::unknownProperty;
        if (tapOwner) return status::notSettable;
        const auto* f = as<StreamDescription>(v);
        if (!f) return status::badValue;
        return writeStreamFormat(*owner, sc, index, *f);
    }
    return status::badObject;
}

// Handles writes on a device. A value of the wrong type gives badValue, and most branches notify
// just when the stored value really changes.
OSStatus Machine::setDevice(Device& d, const PropertyAddress& a, const PropertyValue& v) {
    switch (a.selector) {
    case selector::nominalSampleRate: {
        const auto* r = as<double>(v);
        if (!r) return status::badValue;
        // The rate of an aggregate is that of its clock, so the write goes there. It is refused
        // while that device is inside an I/O call.
        Device* target = d.isAggregate ? clockOf(d) : &d;
        if (!target || !target->rateSettable || target->inCall) return status::notSettable;
        // A rate within 1 Hz of a listed one is accepted: with 44100 listed, 44100.5 passes and
        // 44102 does not. NaN fails every comparison and is rejected.
        auto ok = std::any_of(target->rates.begin(), target->rates.end(), [&](double x) { return std::fabs(x - *r) <= 1.0; });
        if (!ok) return status::badValue;
        if (target->rate != *r) {
            setRateOf(*target, *r);
            refresh();
        }
        return status::ok;
    }
    case selector::bufferFrameSize: {
        const auto* n = as<std::uint32_t>(v);
        if (!n) return status::badValue;
        Device* clock = d.isAggregate ? clockOf(d) : &d;
        // Both ends of the range are allowed. An aggregate without a clock falls back to its own
        // range.
        const ValueRange range = clock ? clock->bufferRange : d.bufferRange;
        if (*n < range.minimum || *n > range.maximum) return status::badValue;
        if (d.bufferFrames != *n) {
            d.bufferFrames = *n;
            notify(d.id, selector::bufferFrameSize);
        }
        return status::ok;
    }
    case selector::hogMode: {
        const auto* pid = as<std::int32_t>(v);
        if (!pid || d.isAggregate) return status::badValue;
        // A device held by another process can be neither taken nor released from here; -1 means
        // nobody holds it.
        if (d.hog != -1 && d.hog != ownPID_) return status::illegalOperation;
        // The pid written does not matter beyond -1, which releases. Any other value takes the
        // device for our own process, so writing 999 stores ownPID_.
        const std::int32_t next = *pid == -1 ? -1 : ownPID_;
        if (d.hog != next) {
            d.hog = next;
            notify(d.id, selector::hogMode);
        }
        return status::ok;
    }
    case selector::mute:
    case selector::volumeScalar: {
        auto it = d.controls.find({a.scope, a.element});
        if (it == d.controls.end()) return status::unknownProperty;
        Control& c = it->second;
        if (a.selector == selector::mute) {
            const auto* m = as<std::uint32_t>(v);
            if (!c.mute) return status::unknownProperty;
            if (!m) return status::badValue;
            if (!c.muteSettable) return status::notSettable;
            const bool previous = *c.mute;
            // Any nonzero value mutes, so writing 5 reads back as 1.
            c.mute = *m != 0;
            if (previous != *c.mute) notify(d.id, a);
            scheduleUndo(d, a.scope, a.element, a.selector, std::uint32_t(previous ? 1 : 0));
        } else {
            const auto* x = as<float>(v);
            if (!c.volume) return status::unknownProperty;
            // Infinite and NaN values are refused before the clamp, which has no useful answer for
            // NaN.
            if (!x || !std::isfinite(*x)) return status::badValue;
            if (!c.volumeSettable) return status::notSettable;
            const float previous = *c.volume;
            // Values outside 0 to 1 are clamped, not rejected. Writing 1.7 over 1.0 stores 1.0
            // again: no notification goes out, yet the undo below is still scheduled.
            c.volume = std::clamp(*x, 0.0f, 1.0f);
            if (previous != *c.volume) notify(d.id, a);
            scheduleUndo(d, a.scope, a.element, a.selector, previous);
        }
        return status::ok;
    }
    case selector::virtualMainVolume: {
        const auto* x = as<float>(v);
        if (!d.virtualMainVolume || a.scope != scope::output) return status::unknownProperty;
        if (!x || !std::isfinite(*x)) return status::badValue;
        const float previous = *d.virtualMainVolume;
        d.virtualMainVolume = std::clamp(*x, 0.0f, 1.0f);
        if (previous != *d.virtualMainVolume) notify(d.id, a);
        scheduleUndo(d, a.scope, a.element, a.selector, previous);
        return status::ok;
    }
    case selector::streamFormat: {
        auto refs = streamsOf(d, a.scope);
        if (refs.empty() || refs.front().tap) return status::unknownProperty;
        const auto* f = as<StreamDescription>(v);
        if (!f) return status::badValue;
        // The stream may belong to a member of an aggregate, so its own device is passed as owner
        // and gets the notification.
        return writeStreamFormat(*refs.front().device, a.scope, refs.front().index, *f);
    }
    default: {
        PropertyValue current;
        // A trial read tells the two errors apart: a readable property such as deviceUID is
        // notSettable, anything else is unknownProperty.
        return getDevice(d, a, current) == status::ok ? status::notSettable : status::unknownProperty;
    }
    }
}

// Changes the format of one stream without changing its channel count. The format must also have
// an encoding that encodingOf() recognises.
OSStatus Machine::writeStreamFormat(Device& owner, Scope sc, std::size_t index, const StreamDescription& f) {
    Stream& st = (sc == scope::input ? owner.in : owner.out)[index];
    SampleEncoding e;
    if (!st.settable) return status::notSettable;
    if (!encodingOf(f, e) || f.channelsPerFrame != st.format.channelsPerFrame) return status::unsupportedFormat;
    StreamDescription next = f;
    // The requested rate is replaced by the device's. Asking for 48000 on a device at 44100
    // succeeds but stores 44100, and if nothing else differs there is no change and no
    // notification.
    next.sampleRate = owner.rate;
    if (!(next == st.format)) {
        st.format = next;
        notify(st.id, selector::streamFormat);
        notify(owner.id, selector::streamFormat, sc);
        refresh();
    }
    return status::ok;
}

// Imitates another client that puts the old value back after a delay. The restore is
// unconditional: writing 0.8 over 0.5 and then 0.9 before the delay ends brings 0.5 back first and
// 0.8 after it. previous must hold a float for volumes and a std::uint32_t for mute, or std::get
// throws.
void Machine::scheduleUndo(Device& d, Scope sc, Element e, Selector s, PropertyValue previous) {
    const double delay = d.undoDelay[sc == scope::input ? 1 : 0];
    if (delay < 0) return;
    if (!undoQueue_) undoQueue_.emplace("com.tavrix.sim.volume-client");
    // A weak pointer keeps the queued work from prolonging the machine's life. The device is
    // captured by uid, not by reference, because it may be unplugged before the delay ends.
    std::weak_ptr<Machine> weak = weak_from_this();
    undoQueue_->asyncAfter(delay, [weak, uid = d.uid, sc, e, s, previous] {
        auto m = weak.lock();
        if (!m) return;
        // The work runs later on the queue, outside the call that scheduled it, so it must take
        // the machine's lock for itself.
        auto lock = m->lock();
        Device* dev = m->deviceByUID(uid);
        if (!dev) return;
        if (s == selector::virtualMainVolume) {
            if (dev->virtualMainVolume) dev->virtualMainVolume = std::get<float>(previous);
        } else {
            auto it = dev->controls.find({sc, e});
            if (it == dev->controls.end()) return;
            if (s == selector::mute)
                it->second.mute = std::get<std::uint32_t>(previous) != 0;
            else
                it->second.volume = std::get<float>(previous);
        }
        // The value was written directly and not through setDevice(), so the undo notifies
        // listeners without scheduling another undo.
        m->notify(dev->id, PropertyAddress{s, sc, e});
    });
}

} // namespace tavrix::coreaudio::detail
