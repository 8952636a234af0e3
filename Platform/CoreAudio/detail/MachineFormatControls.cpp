// The tap-format control and the failures injected by UID prefix.

#include "Platform/CoreAudio/detail/Machine.hpp"

namespace tavrix::coreaudio::detail {

void Machine::setTapFormat(AudioObjectID id, double sampleRate, std::uint32_t channels) {
    Tap* t = tap(id);
    if (!t) return;
    // Zero, negative and NaN rates are all stored as 0.
    t->forcedRate = sampleRate > 0 ? sampleRate : 0;
    t->forcedChannels = channels;
    refresh();
}

void Machine::injectFailureForUIDPrefix(const std::string& uidPrefix, const InjectedFailure& f) {
    if (f.count != 0) prefixFailures_.emplace_back(uidPrefix, f);
}

// Returns the status of the first entry that matches call, selector, prefix and, if given, the
// exact uid. A count of 2 fails two calls and then the entry is gone; a negative count is not
// reduced and lasts until clearFailures().
OSStatus Machine::injectedForUID(HardwareCall call, const std::string& uid, Selector sel) {
    for (auto it = prefixFailures_.begin(); it != prefixFailures_.end(); ++it) {
        auto& [prefix, f] = *it;
        if (f.call != call || (f.selector && *f.selector != sel)) continue;
        if (!uid.starts_with(prefix) || (!f.objectUID.empty() && uid != f.objectUID)) continue;
        // Copied first, because f refers into the entry that the next line may erase.
        const OSStatus s = f.status;
        if (f.count > 0 && --f.count == 0) prefixFailures_.erase(it);
        return s;
    }
    return status::ok;
}

// Devices and taps are the objects looked up here, as the match needs a uid. Creation has no
// object yet, so createTap() and createAggregate() call injectedForUID() directly.
OSStatus Machine::injectedByPrefix(HardwareCall call, AudioObjectID object, Selector sel) {
    if (prefixFailures_.empty()) return status::ok;
    if (Device* d = device(object)) return injectedForUID(call, d->uid, sel);
    if (Tap* t = tap(object)) return injectedForUID(call, t->uid, sel);
    return status::ok;
}

} // namespace tavrix::coreaudio::detail
