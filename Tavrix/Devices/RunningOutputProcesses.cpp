/*
 * Filters the system's process list down to processes other than this one whose output is running,
 * reading the flag first and the pid only for those that play.
 */
#include "Tavrix/Devices/RunningOutputProcesses.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"

namespace tavrix {

namespace ca = coreaudio;

RunningOutputProcesses runningOutputProcessObjectIDs(const std::set<AudioObjectID>& excluding) {
    const std::int32_t ownPID = coreaudio::audioHardware().ownPID();
    RunningOutputProcesses result;
    for (AudioObjectID process :
         audioObjectIDArray(ca::systemObject, ca::selector::processObjects, ca::scope::global)) {
        const auto playing = audioObjectUInt32(process, ca::selector::processIsRunningOutput, ca::scope::global);
        if (!playing || *playing == 0) continue;
        const auto pid = audioObjectInt32(process, ca::selector::processPID, ca::scope::global);
        if (!pid || *pid == ownPID) continue;
        // Set before the exclusion test, so a playing process in `excluding` still counts here
        // although it stays out of `running`.
        result.anyRunning = true;
        if (!excluding.contains(process)) result.running.insert(process);
    }
    return result;
}

} // namespace tavrix
