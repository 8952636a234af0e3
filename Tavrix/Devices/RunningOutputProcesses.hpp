#pragma once
// Which other processes are playing right now, for the engine's idle, standby and wake
// decisions. Any thread except an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <set>

namespace tavrix {

struct RunningOutputProcesses {
    /// The playing foreign process objects not in the excluded set.
    std::set<AudioObjectID> running;
    /// Some foreign process plays, excluded or not.
    bool anyRunning = false;
    bool operator==(const RunningOutputProcesses&) const = default;
};

/// Objects whose running-output flag or pid cannot be read are skipped; this process's own
/// object never counts.
RunningOutputProcesses runningOutputProcessObjectIDs(const std::set<AudioObjectID>& excluding);

} // namespace tavrix
