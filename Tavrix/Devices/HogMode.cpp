/*
 * Looks up the process that holds a device exclusively.
 */
#include "Tavrix/Devices/HogMode.hpp"

namespace tavrix {

namespace ca = coreaudio;

std::int32_t hogModeOwnerPID(AudioObjectID device) {
    if (device == ca::noObject) return -1;
    // A readable global value ends the search even when it is -1, so the output scope is only a
    // fallback.
    for (Scope scope : {ca::scope::global, ca::scope::output})
        if (audioObjectHasProperty(device, ca::selector::hogMode, scope))
            if (auto pid = audioObjectInt32(device, ca::selector::hogMode, scope)) return *pid;
    return -1;
}

} // namespace tavrix
