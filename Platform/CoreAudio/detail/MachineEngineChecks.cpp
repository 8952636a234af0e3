// What tests of the engine read off the simulated machine and how they watch or hold its calls.
#include "Platform/CoreAudio/detail/Machine.hpp"

#include <algorithm>

namespace tavrix::coreaudio::detail {

// Takes the machine's lock itself and returns a copy, so the result is a snapshot that may be
// outdated once the lock is released.
std::vector<AudioObjectID> Machine::ourAggregates() const {
    auto l = lock();
    std::vector<AudioObjectID> ids;
    for (const auto& d : devices_)
        if (d->isAggregate && d->isOurs) ids.push_back(d->id);
    return ids;
}

std::vector<std::pair<AudioObjectID, IOProcID>> Machine::ioProcs() const {
    auto l = lock();
    std::vector<std::pair<AudioObjectID, IOProcID>> procs;
    for (const auto& d : devices_)
        for (const auto& p : d->procs) procs.emplace_back(d->id, p.id);
    return procs;
}

std::vector<std::pair<AudioObjectID, PropertyAddress>> Machine::listenerRegistrations() const {
    auto l = lock();
    std::vector<std::pair<AudioObjectID, PropertyAddress>> registrations;
    for (const auto& r : registrations_) registrations.emplace_back(r.object, r.address);
    return registrations;
}

// An empty function removes the hook. The function is shared and const, so a caller that still
// holds the previous pointer keeps the previous hook alive while this one is swapped in.
void Machine::setIOProcCallHook(std::function<void(bool entering)> hook) {
    auto shared = hook ? std::make_shared<const std::function<void(bool)>>(std::move(hook)) : nullptr;
    auto l = lock();
    ioProcCallHook_ = std::move(shared);
}

// Holds are guarded by holdMutex_ rather than the machine's lock. Holding the same call twice
// records it once, and one release ends all holds.
void Machine::holdCalls(HardwareCall call) {
    std::lock_guard hold(holdMutex_);
    if (std::find(heldCalls_.begin(), heldCalls_.end(), call) == heldCalls_.end()) heldCalls_.push_back(call);
}

void Machine::releaseHeldCalls() {
    {
        std::lock_guard hold(holdMutex_);
        heldCalls_.clear();
    }
    // Notified after the mutex is released, so that woken threads do not run straight into it.
    holdReleased_.notify_all();
}

int Machine::heldCallers() const {
    std::lock_guard hold(holdMutex_);
    return heldCallers_;
}

// Blocks the calling thread for as long as this kind of call is held. Calls that are not held
// return at once and are not counted, so heldCallers() tells a test how many threads are really
// parked here.
void Machine::waitWhileHeld(HardwareCall call) {
    std::unique_lock hold(holdMutex_);
    const auto isHeld = [&] { return std::find(heldCalls_.begin(), heldCalls_.end(), call) != heldCalls_.end(); };
    if (!isHeld()) return;
    ++heldCallers_;
    // The wait gives up holdMutex_, which lets releaseHeldCalls() and heldCallers() proceed. A
    // caller woken after the same call was held again goes on waiting.
    holdReleased_.wait(hold, [&] { return !isHeld(); });
    --heldCallers_;
}

} // namespace tavrix::coreaudio::detail
