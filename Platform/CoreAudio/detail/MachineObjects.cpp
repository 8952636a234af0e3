// Listener registrations, process taps, aggregate devices and I/O procedures of the simulated machine.
#include "Platform/CoreAudio/detail/Machine.hpp"

#include <algorithm>
#include <cctype>

namespace tavrix::coreaudio::detail {

// Registers a block for a property of an existing object. The property itself is not checked.
// Identical registrations are not merged: adding one twice stores two records, and each needs its
// own removal.
OSStatus Machine::addListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q,
                              const ListenerBlock& b) {
    // An injected failure is returned ahead of all argument checks, so it also wins for an object
    // that does not exist.
    if (OSStatus s = injected(HardwareCall::addPropertyListener, o, a.selector)) return s;
    Device* owner;
    Scope sc;
    std::size_t index;
    Tap* tapOwner;
    if (o != systemObject && !device(o) && !process(o) && !tap(o) && !findStream(o, owner, sc, index, tapOwner))
        return status::badObject;
    if (!b || !*b) return status::badValue;
    registrations_.push_back(Registration{o, a, q, b, std::make_shared<std::atomic<bool>>(true)});
    return status::ok;
}

// Object, address, queue and block must all match, so a caller has to keep the queue and block it
// registered with. The first matching record is removed.
OSStatus Machine::removeListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q,
                                 const ListenerBlock& b) {
    if (OSStatus s = injected(HardwareCall::removePropertyListener, o, a.selector)) return s;
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return r.object == o && r.address == a && r.queue == q && r.block == b;
    });
    if (it == registrations_.end()) return status::badValue;
    // Clearing the shared flag before erasing lets anyone still holding it see that this
    // registration is over.
    it->live->store(false);
    registrations_.erase(it);
    return status::ok;
}

// Creates a tap after checking permission, processes, device and uid in that order. out is
// noObject on every failure, and nothing is added to taps_ before all checks have passed.
OSStatus Machine::createTap(const TapDescription& d, AudioObjectID& out) {
    out = noObject;
    if (OSStatus s = injected(HardwareCall::createProcessTap, noObject, 0)) return s;
    if (permission_ == RecordingPermission::denied) return status::permissionDenied;
    // The listed processes must exist for a tap that is not exclusive; for an exclusive tap
    // unknown ids are accepted.
    if (!d.isExclusive())
        for (AudioObjectID p : d.processes)
            if (!process(p)) return status::badObject;
    if (d.isDeviceBound()) {
        Device* dev = deviceByUID(d.deviceUID);
        if (!dev || !dev->alive) return status::badDevice;
        if (d.stream >= streamsOf(*dev, scope::output).size()) return status::badValue;
    }
    std::string uid = isUUIDString(d.uuid) ? d.uuid : newUUIDString();
    // Uids are kept in upper case, so two descriptions whose UUIDs differ in case alone collide
    // and the second gets illegalOperation. The unsigned char parameter is needed because toupper
    // is undefined for negative char values.
    std::transform(uid.begin(), uid.end(), uid.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (tapByUID(uid)) return status::illegalOperation;
    if (OSStatus s = injectedForUID(HardwareCall::createProcessTap, uid)) return s;
    auto t = std::make_unique<Tap>();
    t->id = newID();
    t->streamID = newID();
    t->uid = uid;
    t->desc = d;
    // The stored description carries the final uid, so reading it back shows the generated or
    // upper-cased value and not what the caller passed.
    t->desc.uuid = uid;
    t->nonInterleaved = nonInterleavedTaps_;
    t->seenFormat = tapFormat(*t);
    out = t->id;
    taps_.push_back(std::move(t));
    refresh();
    return status::ok;
}

// Removes the tap and the feed each device keeps for its id. Aggregates still list the tap by uid
// in tapEntries. The caller must run refresh() afterwards, as destroyTap() does.
void Machine::destroyTapLocked(AudioObjectID id) {
    std::erase_if(taps_, [&](auto& t) { return t->id == id; });
    for (auto& d : devices_) d->tapFeeds.erase(id);
}

OSStatus Machine::destroyTap(AudioObjectID id) {
    if (OSStatus s = injected(HardwareCall::destroyProcessTap, id, 0)) return s;
    if (!tap(id)) return status::badObject;
    destroyTapLocked(id);
    refresh();
    return status::ok;
}

// Builds an aggregate from a dictionary whose uid must be present, not empty and not in use. Other
// keys are optional. Members are stored as uids and are not required to exist.
OSStatus Machine::createAggregate(const Dictionary& desc, AudioObjectID& out) {
    out = noObject;
    if (OSStatus s = injected(HardwareCall::createAggregateDevice, noObject, 0)) return s;
    if (!desc.is_object()) return status::badValue;
    const auto uid = stringValue(desc, "uid");
    if (!uid || uid->empty()) return status::badValue;
    if (deviceByUID(*uid)) return status::illegalOperation;
    if (OSStatus s = injectedForUID(HardwareCall::createAggregateDevice, *uid)) return s;
    auto d = std::make_unique<Device>();
    d->id = newID();
    d->uid = *uid;
    d->name = stringValue(desc, "name").value_or("");
    d->transport = transport::aggregate;
    d->isAggregate = true;
    d->isOurs = true;
    d->composition = desc;
    // A missing key or one that is not an array leaves the list empty, and entries without a uid
    // string are skipped, so a partly malformed list still gives an aggregate.
    auto listOf = [&](const char* key, std::vector<std::string>& into) {
        auto it = desc.find(key);
        if (it == desc.end() || !it->is_array()) return;
        for (const auto& e : *it)
            if (auto u = stringValue(e, "uid")) into.push_back(*u);
    };
    listOf("subdevices", d->subUIDs);
    d->activeUIDs = d->subUIDs;
    std::vector<std::string> tapUIDs;
    listOf("taps", tapUIDs);
    for (auto& u : tapUIDs) d->tapEntries.push_back(TapEntry{u});
    // The key "clock" wins over "master"; with neither, the clock uid is empty.
    d->clockUID = stringValue(desc, "clock").value_or(stringValue(desc, "master").value_or(""));
    d->stacked = numberValue(desc, "stacked").value_or(0) != 0;
    d->tapAutoStart = numberValue(desc, "tapautostart").value_or(0) != 0;
    // The clock is looked up after the members and the clock uid are filled in, since those
    // describe which device it is. Without a clock the buffer size starts at 512 frames.
    Device* clock = clockOf(*d);
    d->bufferFrames = clock ? clock->bufferFrames : 512;
    out = d->id;
    devices_.push_back(std::move(d));
    notify(systemObject, selector::devices);
    refresh();
    return status::ok;
}

// Waits for a running I/O call before the device is freed. The id is copied first and used for the
// erase, so nothing depends on d after the wait. On return d is destroyed and the caller must not
// touch it.
void Machine::removeDevice(Lock& lock, Device& d) {
    const AudioObjectID id = d.id;
    waitForCall(lock, id, 0);
    std::erase_if(devices_, [&](auto& p) { return p->id == id; });
}

// A plain device gives badObject, and an aggregate not marked as ours gives illegalOperation.
OSStatus Machine::destroyAggregate(Lock& lock, AudioObjectID id) {
    if (OSStatus s = injected(HardwareCall::destroyAggregateDevice, id, 0)) return s;
    Device* d = device(id);
    if (!d || !d->isAggregate) return status::badObject;
    if (!d->isOurs) return status::illegalOperation;
    removeDevice(lock, *d);
    notify(systemObject, selector::devices);
    refresh();
    return status::ok;
}

// Adds a procedure in the stopped state; start() has to follow. id is 0 after any failure. A dead
// device still accepts a procedure, but start() then answers notRunning.
OSStatus Machine::createIOProc(AudioObjectID dev, IOProc proc, void* client, IOProcID& id) {
    id = 0;
    if (OSStatus s = injected(HardwareCall::createIOProcID, dev, 0)) return s;
    Device* d = device(dev);
    if (!d) return status::badObject;
    if (!proc) return status::badValue;
    id = nextProcID_++;
    d->procs.push_back(IOProcRecord{id, proc, client, false});
    return status::ok;
}

OSStatus Machine::start(AudioObjectID dev, IOProcID id) {
    if (OSStatus s = injected(HardwareCall::startDevice, dev, 0)) return s;
    Device* d = device(dev);
    if (!d) return status::badObject;
    auto it = std::find_if(d->procs.begin(), d->procs.end(), [&](auto& p) { return p.id == id; });
    if (it == d->procs.end()) return status::badValue;
    if (!d->alive) return status::notRunning;
    // Taken before this procedure is marked as started, or it would always be true. The frame
    // count and the autostart state are reset just for the first procedure on an idle device; a
    // second one joins without disturbing the first.
    const bool wasStarted = std::any_of(d->procs.begin(), d->procs.end(), [](auto& p) { return p.started; });
    it->started = true;
    if (!wasStarted) {
        d->autoStartIdle = d->tapAutoStart;
        d->accFrames = 0;
    }
    refresh();
    return status::ok;
}

} // namespace tavrix::coreaudio::detail

namespace tavrix::coreaudio::detail {

// Stops one procedure and returns after waiting for its running call. Other procedures on the
// device keep running.
OSStatus Machine::stop(Lock& lock, AudioObjectID dev, IOProcID id) {
    if (OSStatus s = injected(HardwareCall::stopDevice, dev, 0)) return s;
    Device* d = device(dev);
    if (!d) return status::badObject;
    auto it = std::find_if(d->procs.begin(), d->procs.end(), [&](auto& p) { return p.id == id; });
    if (it == d->procs.end()) return status::badValue;
    // The flag is cleared before the wait, so the procedure is already marked as stopped while a
    // call in progress finishes.
    it->started = false;
    waitForCall(lock, dev, id);
    // The wait is handed the lock, so the device is looked up again by id instead of relying on d.
    // If it has gone, the stop still succeeds.
    if (Device* again = device(dev)) {
        if (std::none_of(again->procs.begin(), again->procs.end(), [](auto& p) { return p.started; }))
            again->autoStartIdle = false;
    }
    refresh();
    return status::ok;
}

// Works like stop(), then erases the record. A procedure that is still running may be destroyed
// directly.
OSStatus Machine::destroyIOProc(Lock& lock, AudioObjectID dev, IOProcID id) {
    if (OSStatus s = injected(HardwareCall::destroyIOProcID, dev, 0)) return s;
    Device* d = device(dev);
    if (!d) return status::badObject;
    auto it = std::find_if(d->procs.begin(), d->procs.end(), [&](auto& p) { return p.id == id; });
    if (it == d->procs.end()) return status::badValue;
    it->started = false;
    waitForCall(lock, dev, id);
    if (Device* again = device(dev)) {
        // Erased after the wait, so the record outlives a call in progress, and found by id
        // because the earlier iterator may no longer be valid.
        std::erase_if(again->procs, [&](auto& p) { return p.id == id; });
        if (std::none_of(again->procs.begin(), again->procs.end(), [](auto& p) { return p.started; }))
            again->autoStartIdle = false;
    }
    refresh();
    return status::ok;
}

} // namespace tavrix::coreaudio::detail
