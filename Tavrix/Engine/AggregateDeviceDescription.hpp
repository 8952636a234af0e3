#pragma once
// The private aggregate device every pipeline plays through: the output (or its sub-devices)
// plus the pipeline's process taps. Builds the description, creates the device, sets its rate
// and chooses its I/O buffer size. Lifecycle queue only; it touches no engine state. The
// created device belongs to the caller.

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "Platform/CoreAudio/DictionaryDeclarations.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// One process tap of the pipeline, in tap order.
struct SubTapSpec {
    /// As read from the created tap.
    std::string uid;
    bool needsDriftCompensation = false;
    bool operator==(const SubTapSpec&) const = default;
};

struct AggregateDeviceCreation {
    /// 0 on failure.
    coreaudio::AudioObjectID aggregateID = coreaudio::noObject;
    /// The size the device reports after configuration; 0 on failure.
    std::uint32_t actualBufferFrames = 0;
    /// The creation call's status (0 when it succeeded without a device).
    coreaudio::OSStatus status = coreaudio::status::ok;
    bool operator==(const AggregateDeviceCreation&) const = default;
};

/// The nine-entry description, with a UID of `uidPrefix`, "." and a fresh UUID.
coreaudio::Dictionary makeAggregateDeviceDescription(std::string_view name, std::string_view uidPrefix,
                                                     const OutputAggregateTarget& target,
                                                     const std::vector<SubTapSpec>& subTaps,
                                                     bool tapAutoStart);

/// The buffer size asked of the aggregate before its own range: the clock device's size held
/// to 512...1024 (512 when it cannot be read) and its range, raised to `bufferOverride`.
std::uint32_t aggregateBufferFrameRequest(const OutputAggregateTarget& target,
                                          std::optional<std::uint32_t> bufferOverride);

/// Creates the device, sets its nominal rate and its buffer size. Only the creation can fail;
/// a rate or size the device refuses leaves it at its own.
AggregateDeviceCreation createAggregateDevice(std::string_view name, std::string_view uidPrefix,
                                              const OutputAggregateTarget& target,
                                              const std::vector<SubTapSpec>& subTaps,
                                              std::optional<std::uint32_t> bufferOverride, double sampleRate,
                                              bool tapAutoStart);

} // namespace tavrix
