/*
 * Fits a requested I/O buffer size into the range the device reports, or passes it through when
 * that range is unusable.
 */
#include "Tavrix/Devices/BufferFrameSize.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

std::uint32_t clampBufferFrameSize(AudioObjectID device, std::uint32_t requested) {
    auto range = audioObjectValueRange(device, ca::selector::bufferFrameSizeRange, ca::scope::global);
    if (!range || !(range->maximum > 0) || range->maximum < range->minimum) return requested;
    constexpr double most = 4294967295.0;
    // Rounding inwards keeps whole frame counts inside the range: 20.5 to 4096.7 becomes 21 to
    // 4096.
    const double low = std::max(16.0, std::ceil(std::clamp(range->minimum, 0.0, most)));
    const double high = std::max(low, std::floor(std::min(range->maximum, most)));
    return std::uint32_t(std::clamp(double(requested), low, high));
}

} // namespace tavrix
