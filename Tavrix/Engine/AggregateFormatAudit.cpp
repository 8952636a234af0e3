/*
 * Works out how an aggregate device's buffers map to the program's taps and outputs.
 * `auditAggregateFormat` first finds where the tap buffers begin among the inputs, because format
 * detection ignores streams before that offset; it then settles the input and output sample
 * formats and turns the output buffers into route targets. `configureProcessorFormat` passes the
 * finished audit to the processor. The drift decision stands apart and looks at a single tap. No
 * state is kept between calls: results travel in the returned values, and messages go to the
 * caller's logger.
 */
#include "Tavrix/Engine/AggregateFormatAudit.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/DeviceLabels.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavrix {

namespace ca = coreaudio;

namespace {

// The logger is optional; calling an empty `std::function` would throw.
void emit(const AuditLogger& log, const std::string& line) {
    if (log) log(line);
}

std::string text(int value) {
    return std::to_string(value);
}

/// The first buffer index of each stream, walking the list in order.
std::vector<int> firstBufferIndices(const std::vector<ca::StreamDescription>& streams) {
    // Streams with 2, 1 and 1 buffers give 0, 2 and 3.
    std::vector<int> first;
    int buffer = 0;
    for (const auto& s : streams) {
        first.push_back(buffer);
        buffer += int(s.bufferCount());
    }
    return first;
}

/// The sample format of each output buffer: its stream's, or the device format's where that
/// is unsupported or missing.
std::vector<StreamSampleFormat> outputBufferFormats(ca::AudioObjectID aggregate,
                                                    const AudioStreamFormatInfo& format,
                                                    std::size_t bufferCount) {
    std::vector<StreamSampleFormat> formats;
    // A stream spread over several buffers contributes its format once for each, which keeps the
    // list indexed by buffer and not by stream.
    for (const auto& stream : streamVirtualFormats(aggregate, ca::scope::output))
        formats.insert(formats.end(), stream.bufferCount(), classifyStreamSampleFormat(stream));
    // Cuts or pads the list to the buffer count, so callers can index it with any buffer of the
    // aggregate even when the streams report a different number.
    formats.resize(bufferCount, StreamSampleFormat::unsupported);
    for (auto& f : formats)
        if (f == StreamSampleFormat::unsupported) f = format.sampleFormat;
    return formats;
}

// The -1 marks that there is no second buffer; `left` and `right` are channel positions inside the
// one buffer.
OutputRouteTarget interleaved(int buffer, StreamSampleFormat format, int left, int right, bool passthrough) {
    return {OutputTargetKind::interleavedStereo, buffer, -1, format, left, right, passthrough};
}
OutputRouteTarget mono(int buffer, StreamSampleFormat format) {
    return {OutputTargetKind::monoDownmix, buffer, -1, format, 0, 1, false};
}
// Claims the following buffer as well. The caller must have checked that it exists and must step
// over it, or it would be routed twice.
OutputRouteTarget planar(int buffer, StreamSampleFormat format) {
    return {OutputTargetKind::planarStereo, buffer, buffer + 1, format, 0, 1, false};
}

/// The stacked walk: one sub-device after another, each with its own stereo pair. None when
/// the sub-devices' buffers do not add up to the aggregate's.
std::optional<std::vector<OutputRouteTarget>>
stackedTargets(const OutputAggregateTarget& target, const std::vector<std::uint32_t>& aggregateCounts,
               const std::vector<StreamSampleFormat>& formats) {
    struct Sub {
        ca::AudioObjectID id;
        std::vector<std::uint32_t> counts;
    };
    std::vector<Sub> subs;
    std::size_t total = 0;
    for (ca::AudioObjectID id : target.activeSubDeviceIDs) {
        auto counts = streamConfigurationChannelCounts(id, ca::scope::output);
        // A sub-device without output buffers takes up no index in the aggregate's list.
        if (counts.empty()) continue;
        total += counts.size();
        subs.push_back({id, std::move(counts)});
    }
    // The walk assumes the aggregate lists its sub-devices' buffers back to back in this order.
    // Equal totals also keep `global` within `formats`; on a mismatch the caller uses the flat
    // walk instead.
    if (total != aggregateCounts.size()) return std::nullopt;

    std::vector<OutputRouteTarget> targets;
    // Runs across all sub-devices, while `k` restarts at 0 for each one.
    int global = 0;
    for (const auto& sub : subs) {
        const int channels = int(std::accumulate(sub.counts.begin(), sub.counts.end(), std::uint64_t(0)));
        const StereoChannelPair pair = preferredStereoChannels(sub.id, channels);
        for (std::size_t k = 0; k < sub.counts.size(); ++k, ++global) {
            if (targets.size() >= AggregateFormatAudit::maxOutputTargets) return targets;
            const int ch = int(sub.counts[k]);
            const StreamSampleFormat f = formats[std::size_t(global)];
            if (ch >= 2) {
                // The preferred pair is numbered across the whole sub-device, so it matches
                // positions only in the first buffer. A zero-based pair of 2 and 3 is used when
                // that buffer has 4 channels; with buffers of 2 and 2 it does not fit, and both
                // buffers use 0 and 1.
                const bool usePair = k == 0 && pair.left < ch && pair.right < ch;
                targets.push_back(
                    interleaved(global, f, usePair ? pair.left : 0, usePair ? pair.right : 1, false));
            } else if (ch == 1 && k + 1 < sub.counts.size() && sub.counts[k + 1] == 1) {
                // Two neighbouring one-channel buffers form one stereo pair, and both counters
                // skip the second. Counts of 1, 1, 1 give a planar target and then a mono one. The
                // look-ahead stays within the sub-device, so a pair never spans two devices.
                targets.push_back(planar(global, f));
                ++k;
                ++global;
            } else {
                targets.push_back(mono(global, f));
            }
        }
    }
    return targets;
}

} // namespace

// Compensation is switched off only for a candidate tap on an output that is not stacked, and only
// when the rates lie within 1 Hz. A tap at 48000 against an output at 44100 differs by 3900 and
// keeps it. The format is returned in every case, so the caller can pass it on to the audit.
DriftCompensationDecision decideDriftCompensation(ca::AudioObjectID tapID, bool candidate, bool isStacked,
                                                  std::string_view label, double outputRate,
                                                  const AuditLogger& log) {
    DriftCompensationDecision decision;
    decision.format = readTapFormat(tapID);
    if (!candidate || isStacked) return decision;
    const std::string keeping = "Info: keeping drift compensation ON for " + std::string(label);
    if (!decision.format) {
        emit(log, keeping + " (tap format unavailable)");
    } else if (std::fabs(decision.format->sampleRate - outputRate) > 1.0) {
        emit(log, keeping + " (tapSR=" + wholeRateText(decision.format->sampleRate) +
                      " != outSR=" + wholeRateText(outputRate) + ")");
    } else {
        decision.needsDriftCompensation = false;
    }
    return decision;
}

// Prefers what the aggregate's own streams report, then the first tap with a supported format, and
// finally assumes 32-bit float. The last member of the result tells whether one of the two
// fallbacks was used, in which case the stream description is left empty.
InputFormatDetection detectInputSampleFormat(const std::vector<ca::StreamDescription>& streams,
                                             int fromBufferIndex,
                                             const std::vector<TapFormatDetails>& tapFormats) {
    const int from = std::max(fromBufferIndex, 0);
    const auto first = firstBufferIndices(streams);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const auto& s = streams[i];
        // A stream that starts before the offset is skipped whole, even if its later buffers lie
        // beyond it. Big-endian and non-PCM streams are passed over as well.
        if (first[i] < from || s.formatID != ca::format::linearPCM ||
            (s.formatFlags & ca::format::flagBigEndian))
            continue;
        const StreamSampleFormat f = classifyStreamSampleFormat(s);
        if (f != StreamSampleFormat::unsupported) return {f, s, false};
    }
    for (const auto& t : tapFormats)
        if (t.sampleFormat != StreamSampleFormat::unsupported) return {t.sampleFormat, {}, true};
    return {StreamSampleFormat::float32, {}, true};
}

OutputTargetResolution resolveOutputTargets(ca::AudioObjectID aggregateID,
                                            const OutputAggregateTarget& target,
                                            const AudioStreamFormatInfo& outputFormat,
                                            SurroundAudioPolicy surroundPolicy) {
    const auto& counts = outputFormat.bufferChannelCounts;
    if (counts.empty()) return {{}, {0, 1}};
    const auto formats = outputBufferFormats(aggregateID, outputFormat, counts.size());

    // Only this single-buffer float case honours the clock device's preferred pair and the
    // surround policy. A single buffer in another format goes through the flat walk below, with
    // channels 0 and 1 and no pass-through.
    if (counts.size() == 1 && !target.isStackedMultiOutput &&
        outputFormat.sampleFormat == StreamSampleFormat::float32) {
        const int channels = int(counts[0]);
        if (channels < 2) return {{mono(0, formats[0])}, {0, 0}};
        const StereoChannelPair preferred = preferredStereoChannels(target.clockDeviceID, channels);
        // Pass-through needs channels beyond the stereo pair, hence at least 3.
        const bool passthrough = channels >= 3 && surroundPolicy == SurroundAudioPolicy::stereoEQPassThrough;
        // A preferred channel outside the buffer falls back to 0 for the left and 1 for the right,
        // which exist because there are at least 2 channels here.
        const int left = preferred.left < channels ? preferred.left : 0;
        const int right = preferred.right < channels ? preferred.right : 1;
        return {{interleaved(0, formats[0], left, right, passthrough)}, preferred};
    }

    if (target.isStackedMultiOutput)
        if (auto targets = stackedTargets(target, counts, formats)) return {std::move(*targets), {0, 1}};

    const bool nonInterleaved = (outputFormat.formatFlags & ca::format::flagNonInterleaved) != 0;
    std::vector<OutputRouteTarget> targets;
    // Flat walk over the aggregate's buffers, without regard to which device owns them. Unlike the
    // stacked walk, it pairs one-channel buffers only when the format is flagged non-interleaved;
    // otherwise each becomes a mono target.
    for (std::size_t i = 0; i < counts.size() && targets.size() < AggregateFormatAudit::maxOutputTargets;
         ++i) {
        if (counts[i] >= 2) {
            targets.push_back(interleaved(int(i), formats[i], 0, 1, false));
        } else if (nonInterleaved && i + 1 < counts.size() && counts[i + 1] == 1) {
            targets.push_back(planar(int(i), formats[i]));
            ++i;
        } else {
            targets.push_back(mono(int(i), formats[i]));
        }
    }
    return {std::move(targets), {0, 1}};
}

// Returns none only when the output has no usable buffers; input mismatches are reconciled and
// logged instead. It may also change the aggregate's virtual formats, so it is more than a read.
std::optional<AggregateFormatAudit>
auditAggregateFormat(ca::AudioObjectID aggregateID, const OutputAggregateTarget& target,
                     const std::vector<ca::AudioObjectID>& tapIDs, const std::vector<int>& tapBufferCounts,
                     SurroundAudioPolicy surroundPolicy, std::string_view label,
                     const std::optional<std::vector<std::optional<TapFormatDetails>>>& tapFormats,
                     const AuditLogger& log) {
    const std::string name(label);
    AggregateFormatAudit audit;
    audit.resolvedTapBufferCounts = tapBufferCounts;

    int subdevInBufs = 0;
    for (ca::AudioObjectID sub : target.activeSubDeviceIDs)
        subdevInBufs += int(streamConfigurationChannelCounts(sub, ca::scope::input).size());
    const int aggInBufs = int(streamConfigurationChannelCounts(aggregateID, ca::scope::input).size());
    const int expectedTapBufs = std::accumulate(tapBufferCounts.begin(), tapBufferCounts.end(), 0);

    int offset = 0;
    // The sub-devices' own inputs are taken to come before the taps. With 1 sub-device buffer, 2
    // tap buffers and 3 in the aggregate, the taps start at 1.
    if (aggInBufs == subdevInBufs + expectedTapBufs) {
        offset = subdevInBufs;
    } else if (aggInBufs >= expectedTapBufs) {
        // The taps are taken to be the last buffers. With 3 in the aggregate, 2 expected for taps
        // and 2 for sub-devices, the offset becomes 1.
        offset = aggInBufs - expectedTapBufs;
        emit(log, "Info: " + name + " adjusted inputBufferOffset=" + text(offset) +
                      " (aggInBufs=" + text(aggInBufs) + " subdevInBufs=" + text(subdevInBufs) +
                      " tapBufs=" + text(expectedTapBufs) + ")");
    } else {
        // Fewer buffers than the taps need, so the expected counts cannot hold. The minimum keeps
        // the offset within the aggregate's list and `available` from going negative.
        offset = std::min(aggInBufs, subdevInBufs);
        const int available = aggInBufs - offset;
        emit(log, "Warn: " + name + " input buffer mismatch (aggInBufs=" + text(aggInBufs) +
                      " expectedTapBufs=" + text(expectedTapBufs) + " subdevInBufs=" + text(subdevInBufs) +
                      ") -> reconciling from aggregate streams");
        const auto streams = streamVirtualFormats(aggregateID, ca::scope::input);
        const auto first = firstBufferIndices(streams);
        std::vector<int> selected;
        for (std::size_t i = 0; i < streams.size(); ++i)
            if (first[i] >= offset) selected.push_back(int(streams[i].bufferCount()));
        auto& counts = audit.resolvedTapBufferCounts;
        // Each tap takes the buffer count of one stream, in order, and surplus streams are
        // ignored.
        if (!tapIDs.empty() && selected.size() >= tapIDs.size()) {
            counts.resize(tapIDs.size());
            std::copy_n(selected.begin(), tapIDs.size(), counts.begin());
        } else if (available > 0 && tapIDs.size() == 1) {
            // Reached with a single tap when no stream starts at or after the offset, for instance
            // one 2-buffer stream with an offset of 1. The tap then gets all the remaining
            // buffers. If neither case fits, the caller's counts stay.
            counts.assign(1, available);
        }
    }
    audit.inputBufferOffset = offset;

    std::vector<TapFormatDetails> formats;
    // Formats the caller already read are reused only if there is one slot per tap. Taps without a
    // format are dropped, so `formats` can be shorter than `tapIDs`.
    if (tapFormats && tapFormats->size() == tapIDs.size()) {
        for (const auto& f : *tapFormats)
            if (f) formats.push_back(*f);
    } else {
        for (ca::AudioObjectID tap : tapIDs)
            if (auto f = readTapFormat(tap)) formats.push_back(*f);
    }

    // When the input is not 32-bit float, a virtual format is applied and the streams are read
    // again, so the audit records what the device reports afterwards.
    auto detection =
        detectInputSampleFormat(streamVirtualFormats(aggregateID, ca::scope::input), offset, formats);
    if (detection.format != StreamSampleFormat::float32 &&
        applyStreamVirtualFormat(aggregateID, ca::scope::input, offset))
        detection =
            detectInputSampleFormat(streamVirtualFormats(aggregateID, ca::scope::input), offset, formats);
    audit.inputSampleFormat = detection.format;

    auto output = readStreamFormatInfo(aggregateID, ca::scope::output);
    if (output && output->sampleFormat != StreamSampleFormat::float32 &&
        applyStreamVirtualFormat(aggregateID, ca::scope::output, 0))
        output = readStreamFormatInfo(aggregateID, ca::scope::output);
    // Buffers that exist but carry no channels count as unusable too.
    const bool usable = output && output->bufferCount > 0 && !output->bufferChannelCounts.empty() &&
                        std::accumulate(output->bufferChannelCounts.begin(),
                                        output->bufferChannelCounts.end(), std::uint64_t(0)) > 0;
    if (!usable) {
        emit(log, "Error: " + name + " aggregate has no active output stream buffers (outFmt=" +
                      (output ? output->summary() : std::string("nil")) + ")");
        return std::nullopt;
    }
    audit.outputFormat = *output;
    const std::string outputSummary = output->summary();

    if (detection.fromTapFallback) {
        // No stream description exists in this case, so the first readable tap format describes
        // the input. `tavrix::label` is qualified because the parameter `label` hides the
        // function.
        audit.inputFormatSummary =
            (formats.empty() ? std::string(tavrix::label(detection.format)) : formats.front().summary()) +
            "(offset=" + text(offset) + ")";
    } else {
        const auto& s = detection.stream;
        audit.inputFormatSummary =
            fourCharCodeString(s.formatID) + "/" + std::string(tavrix::label(detection.format)) + "/" +
            std::to_string(s.bitsPerChannel) + "b/" + (s.isNonInterleaved() ? "planar" : "interleaved") +
            "/" + std::to_string(std::max<std::uint32_t>(s.channelsPerFrame, 1)) + "(offset=" + text(offset) +
            ",sr=" + wholeRateText(s.sampleRate) + ")";
    }

    if (output->sampleFormat != StreamSampleFormat::float32 ||
        detection.format != StreamSampleFormat::float32)
        emit(log, "Warn: " + name + " non-Float32 stream format detected in=[" + audit.inputFormatSummary +
                      "] out=[" + outputSummary + "]");

    auto resolution = resolveOutputTargets(aggregateID, target, *output, surroundPolicy);
    audit.outputTargets = std::move(resolution.targets);
    audit.preferredStereoChannels = resolution.preferredStereoChannels;

    const std::uint64_t totalChannels = std::accumulate(output->bufferChannelCounts.begin(),
                                                        output->bufferChannelCounts.end(), std::uint64_t(0));
    // A plain mono or stereo output in one buffer is not logged. Channel numbers in the message
    // start at 1, so the pair 0 and 1 reads as "1-2".
    if (!(output->bufferCount == 1 && totalChannels < 3 && !target.isStackedMultiOutput))
        emit(log, "Info: " + name + " multi-channel/multi-output layout: " + outputSummary +
                      " stacked=" + (target.isStackedMultiOutput ? "true" : "false") +
                      " stereoPair=" + text(audit.preferredStereoChannels.left + 1) + "-" +
                      text(audit.preferredStereoChannels.right + 1) +
                      " targets=" + std::to_string(audit.outputTargets.size()));
    if (offset > 0)
        emit(log, "Info: " + name + " skipping " + text(offset) +
                      " subdevice input buffer(s) before tap streams (tapFmt=" +
                      std::string(tavrix::label(detection.format)) + ")");
    return audit;
}

// Takes the formats, offset and targets from the same audit, since the targets' buffer indices are
// valid only for the layout that audit saw.
void configureProcessorFormat(DSPProcessor& processor, const AggregateFormatAudit& audit, bool isStackedMultiOutput) {
    processor.configureFormat(audit.inputSampleFormat, audit.outputFormat.sampleFormat, audit.inputBufferOffset,
                              isStackedMultiOutput, audit.outputTargets);
}

} // namespace tavrix
