#pragma once
// The quiet walk back of an I/O buffer raised after overloads: one step (1,024 to 512, or 512
// to native) once both the last overload and the last change lie 180 s behind. It rebuilds
// nothing; the next build of the pipeline uses the new size.

#include <cstdint>
#include <optional>

namespace tavrix {

struct AdaptiveBufferState {
    std::optional<std::uint32_t>& override;
    double lastOverloadUptime;
    double& elevatedAtUptime;
    bool& maxBufferWarning;
};

enum class AdaptiveBufferStep { none, steppedDownTo512, restoredNative };

inline constexpr double adaptiveBufferStableSeconds = 180.0;

AdaptiveBufferStep stepDownAdaptiveBuffer(AdaptiveBufferState state, double now);

} // namespace tavrix
