/*
 * Finds this process's audio object and keeps it in a mutex-guarded pair of object and pid. A call
 * copies the cached object under the lock, verifies it outside the lock, and falls back to the
 * injected lookup when it is missing or stale.
 */
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"

namespace tavrix {

namespace ca = coreaudio;

std::optional<AudioObjectID> translatePIDToProcessObject(std::int32_t pid) {
    // The translation can succeed and still yield no object, so that answer also moves on to the
    // list search.
    if (auto oid = audioObjectUInt32ForPID(ca::systemObject, ca::selector::translatePIDToProcess, ca::scope::global,
                                           pid);
        oid && *oid != ca::noObject)
        return oid;
    // An unreadable pid is an empty optional, which equals no pid, so such objects are passed
    // over.
    for (AudioObjectID process : audioObjectIDArray(ca::systemObject, ca::selector::processObjects, ca::scope::global))
        if (audioObjectInt32(process, ca::selector::processPID, ca::scope::global) == pid) return process;
    return std::nullopt;
}

SelfProcessObjectIDCache& SelfProcessObjectIDCache::shared() {
    static SelfProcessObjectIDCache instance(
        [] { return coreaudio::audioHardware().ownPID(); }, translatePIDToProcessObject,
        [](AudioObjectID oid, std::int32_t pid) {
            return oid != ca::noObject && audioObjectInt32(oid, ca::selector::processPID, ca::scope::global) == pid;
        });
    return instance;
}

SelfProcessObjectIDCache::SelfProcessObjectIDCache(PIDProvider currentPIDProvider, Lookup lookupUncached,
                                                   Verifier verifyOIDMatchesPID)
    : currentPIDProvider_(std::move(currentPIDProvider)), lookupUncached_(std::move(lookupUncached)),
      verifyOIDMatchesPID_(std::move(verifyOIDMatchesPID)) {}

std::optional<AudioObjectID> SelfProcessObjectIDCache::currentProcessObjectID() {
    const std::int32_t pid = currentPIDProvider_();
    AudioObjectID candidate = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // An entry stored under a different pid counts as a miss; 0 stands for no candidate.
        if (cached_.pid == pid) candidate = cached_.oid;
    }
    if (candidate != 0) {
        if (verifyOIDMatchesPID_(candidate, pid)) return candidate;
        std::lock_guard<std::mutex> guard(lock_);
        // Another thread may have stored a fresh object meanwhile; that one stays.
        if (cached_.oid == candidate) cached_ = {};
    }
    const auto oid = lookupUncached_(pid);
    if (!oid || *oid == 0) return std::nullopt;
    std::lock_guard<std::mutex> guard(lock_);
    // Threads that miss together each run the lookup, and the last to finish sets the entry.
    cached_ = {*oid, pid};
    return oid;
}

void SelfProcessObjectIDCache::invalidate() {
    std::lock_guard<std::mutex> guard(lock_);
    cached_ = {};
}

} // namespace tavrix
