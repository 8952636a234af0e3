#pragma once
// The pair of output channels a device wants stereo on, as 0-based indices. Any thread except
// an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

namespace tavrix {

struct StereoChannelPair {
    int left = 0;
    int right = 1;
    bool operator==(const StereoChannelPair&) const = default;
};

/// (0, 0) with fewer than 2 channels; otherwise the device's pair when it reads, names two
/// different channels within `channelCount` and neither is 0; else (0, 1).
StereoChannelPair preferredStereoChannels(AudioObjectID device, int channelCount);

} // namespace tavrix
