/*
 * Turns the 1-based stereo pair a device reports into 0-based indices, with fixed pairs where that
 * cannot be done.
 */
#include "Tavrix/Devices/PreferredStereoChannels.hpp"

namespace tavrix {

namespace ca = coreaudio;

StereoChannelPair preferredStereoChannels(AudioObjectID device, int channelCount) {
    if (channelCount < 2) return {0, 0};
    const StereoChannelPair fallback{0, 1};
    if (device == ca::noObject) return fallback;
    auto pair = audioObjectChannelPair(device, ca::selector::preferredChannelsForStereo, ca::scope::output);
    if (!pair || pair->left == 0 || pair->right == 0) return fallback;
    const auto count = static_cast<std::uint32_t>(channelCount);
    // Zero is already turned away, so the subtraction cannot go below 0. With 2 channels, a
    // reported 2 passes and 3 fails.
    if (pair->left - 1 >= count || pair->right - 1 >= count || pair->left == pair->right) return fallback;
    return {int(pair->left - 1), int(pair->right - 1)};
}

} // namespace tavrix
