#pragma once
// The program's own process object, which every tap excludes so the program never captures
// what it plays itself. The audio service renumbers its objects when it restarts, so a cached
// object is checked against the process id before each use and dropped when it no longer names
// this process. Any thread except an I/O thread; `currentProcessObjectID` and `invalidate` may
// run concurrently, and the lock is never held across a platform call.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace tavrix {

/// The process object of a process id: the system's translation, else the first object of the
/// process list whose pid reads as `pid`; none when neither finds it.
std::optional<AudioObjectID> translatePIDToProcessObject(std::int32_t pid);

class SelfProcessObjectIDCache {
public:
    using PIDProvider = std::function<std::int32_t()>;
    using Lookup = std::function<std::optional<AudioObjectID>(std::int32_t)>;
    using Verifier = std::function<bool(AudioObjectID, std::int32_t)>;

    /// The process-wide instance: the hardware's own pid, `translatePIDToProcessObject`, and a verifier that
    /// reads the object's pid.
    static SelfProcessObjectIDCache& shared();

    SelfProcessObjectIDCache(PIDProvider currentPIDProvider, Lookup lookupUncached, Verifier verifyOIDMatchesPID);

    /// None while the audio service does not list this process (just after a restart); a
    /// failed lookup is not cached.
    std::optional<AudioObjectID> currentProcessObjectID();
    /// Forgets the cached object (after an audio-service restart).
    void invalidate();

private:
    struct Cached {
        AudioObjectID oid = 0;
        std::int32_t pid = 0;
    };
    std::mutex lock_;
    Cached cached_;
    const PIDProvider currentPIDProvider_;
    const Lookup lookupUncached_;
    const Verifier verifyOIDMatchesPID_;
};

} // namespace tavrix
