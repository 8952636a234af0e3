#pragma once
// How a pipeline's aggregate device hands audio to the render: where the tap buffers start in
// its input buffer list, how many buffers each tap occupies, the sample formats of the input
// and output streams, and where the processed stereo signal is written. Also whether the
// aggregate must drift-compensate a tap. Lifecycle queue only; log lines go to `log`.

#include "Tavrix/DSP/OutputRouteTarget.hpp"
#include "Tavrix/DSP/StreamSampleFormat.hpp"
#include "Tavrix/Devices/AudioStreamFormatInfo.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/PreferredStereoChannels.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class DSPProcessor;

using AuditLogger = std::function<void(std::string_view)>;

struct AggregateFormatAudit {
    /// Buffers per tap, in tap order, after reconciliation with the aggregate.
    std::vector<int> resolvedTapBufferCounts;
    /// Index of the first tap buffer in the aggregate's input buffer list.
    int inputBufferOffset = 0;
    StreamSampleFormat inputSampleFormat = StreamSampleFormat::float32;
    std::string inputFormatSummary;
    AudioStreamFormatInfo outputFormat;
    /// At most `maxOutputTargets`.
    std::vector<OutputRouteTarget> outputTargets;
    StereoChannelPair preferredStereoChannels;

    static constexpr std::size_t maxOutputTargets = 16;

    bool operator==(const AggregateFormatAudit&) const = default;
};

struct DriftCompensationDecision {
    bool needsDriftCompensation = true;
    /// Also when compensation stays on.
    std::optional<TapFormatDetails> format;
};

/// `candidate`: the tap is bound to the output device's own stream (not a mixdown or global
/// tap). Only such a tap on a plain output at the output's rate goes without compensation.
DriftCompensationDecision decideDriftCompensation(coreaudio::AudioObjectID tapID, bool candidate,
                                                  bool isStacked, std::string_view label, double outputRate,
                                                  const AuditLogger& log);

struct InputFormatDetection {
    StreamSampleFormat format = StreamSampleFormat::float32;
    /// The stream that gave the format (empty when it came from the taps).
    coreaudio::StreamDescription stream;
    bool fromTapFallback = false;
};

/// The first readable linear-PCM stream from buffer `fromBufferIndex` on; else the first tap
/// format that is not unsupported; else float32.
InputFormatDetection detectInputSampleFormat(const std::vector<coreaudio::StreamDescription>& streams,
                                             int fromBufferIndex,
                                             const std::vector<TapFormatDetails>& tapFormats);

struct OutputTargetResolution {
    std::vector<OutputRouteTarget> targets;
    StereoChannelPair preferredStereoChannels;
};

OutputTargetResolution resolveOutputTargets(coreaudio::AudioObjectID aggregateID,
                                            const OutputAggregateTarget& target,
                                            const AudioStreamFormatInfo& outputFormat,
                                            SurroundAudioPolicy surroundPolicy);

/// None when the aggregate has no usable output buffers. `tapBufferCounts` are those measured
/// at tap creation; `tapFormats`, when given with one entry per tap, replaces reading them.
std::optional<AggregateFormatAudit> auditAggregateFormat(
    coreaudio::AudioObjectID aggregateID, const OutputAggregateTarget& target,
    const std::vector<coreaudio::AudioObjectID>& tapIDs, const std::vector<int>& tapBufferCounts,
    SurroundAudioPolicy surroundPolicy, std::string_view label,
    const std::optional<std::vector<std::optional<TapFormatDetails>>>& tapFormats, const AuditLogger& log);

/// Gives the processor what the audit found: its formats, input offset, stacked flag and output
/// targets. Takes the processor's writerLock.
void configureProcessorFormat(DSPProcessor& processor, const AggregateFormatAudit& audit, bool isStackedMultiOutput);

} // namespace tavrix
