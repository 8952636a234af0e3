#pragma once
// How a pipeline's aggregate device must include the chosen output: the leaf devices that play,
// which of them is the clock, and the drift compensation of the others. A user's aggregate may
// nest aggregates (even itself); the walk visits each aggregate once and goes at most 8 levels
// deep. Any thread except an I/O thread.

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrix {

struct OutputAggregateTarget {
    /// An aggregate whose sub-devices play in parallel (a multi-output device).
    bool isStackedMultiOutput = false;
    std::string clockDeviceUID;
    AudioObjectID clockDeviceID = 0;
    /// One entry per leaf, in order: "uid", "drift" and, where drift is on, "drift quality";
    /// ready for an aggregate-device description.
    std::vector<coreaudio::Dictionary> subDevices;
    /// The leaf objects, in the same order.
    std::vector<AudioObjectID> activeSubDeviceIDs;
    bool isBluetoothInvolved = false;
    /// The device's own output channels (sum over its output buffers).
    std::uint32_t outputChannelCount = 0;

    bool operator==(const OutputAggregateTarget&) const = default;
};

/// None when a plain device has no output channels or an aggregate has no usable leaf.
std::optional<OutputAggregateTarget> resolveOutputAggregateTarget(AudioObjectID device, const std::string& uid);

/// One step of the walk at `depth` (0 for the aggregate itself): records the sub-device
/// descriptions of `device`'s composition (the first one of a UID wins) and appends each
/// active, alive, foreign leaf with output channels once to `leaves`; nested aggregates not yet
/// in `visitedAggregates` are walked one level deeper.
void collectAggregateLeaves(AudioObjectID device, int depth, std::map<std::string, coreaudio::Dictionary>& subDeviceMap,
                            std::set<std::string>& visitedAggregates, std::set<std::string>& seenLeafUIDs,
                            std::vector<std::pair<AudioObjectID, std::string>>& leaves);

} // namespace tavrix
