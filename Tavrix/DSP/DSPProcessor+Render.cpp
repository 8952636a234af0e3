// The render cycle: one call per hardware I/O cycle on the pipeline's I/O thread. Parameters,
// then the input window and the output targets, then per chunk of at most 4,096 frames the
// mix, the silence gate, the chain, the bypass crossfade, the fades, the limiter and the
// write-out, then meters and counters. Nothing here locks, allocates or calls the system
// except the one merge into the soft-standby wake source.

#include "Tavrix/DSP/AtomicFloatWord.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"
#include "Tavrix/DSP/ScopedFlushDenormals.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tavrix {

namespace {

constexpr double silentActivity = 1e-7;
constexpr double audibleActivity = 1e-4;

bool usableTarget(const OutputRouteTarget& t, int outputCount) noexcept TAVRIX_NONBLOCKING {
    if (t.primaryBufferIndex < 0 || t.primaryBufferIndex >= outputCount) return false;
    if (t.kind == OutputTargetKind::planarStereo &&
        (t.secondaryBufferIndex < 0 || t.secondaryBufferIndex >= outputCount)) {
        return false;
    }
    return t.sampleFormat != StreamSampleFormat::unsupported;
}

/// Targets derived from the buffers themselves: one per buffer of a stacked output, else one
/// on buffer 0 (a planar pair when buffers 0 and 1 are both mono). Returns their count.
int deriveTargets(const AudioBufferList& out, bool stacked, StreamSampleFormat format,
                  OutputRouteTarget* targets) noexcept TAVRIX_NONBLOCKING {
    const auto make = [format](OutputTargetKind kind, int primary, int secondary) noexcept TAVRIX_NONBLOCKING {
        OutputRouteTarget t;
        t.kind = kind;
        t.primaryBufferIndex = primary;
        t.secondaryBufferIndex = secondary;
        t.sampleFormat = format;
        return t;
    };
    const int count = static_cast<int>(out.numberBuffers);
    int n = 0;
    if (stacked) {
        for (int i = 0; i < count && n < DSPCapacity::outputTargets; ++i) {
            const std::uint32_t ch = out.buffers[i].numberChannels;
            if (ch > 1) targets[n++] = make(OutputTargetKind::interleavedStereo, i, -1);
            if (ch == 1) targets[n++] = make(OutputTargetKind::monoDownmix, i, -1);
        }
        return n;
    }
    const std::uint32_t ch = out.buffers[0].numberChannels;
    if (ch >= 2) {
        targets[n++] = make(OutputTargetKind::interleavedStereo, 0, -1);
    } else if (ch == 1) {
        if (count > 1 && out.buffers[1].numberChannels == 1) {
            targets[n++] = make(OutputTargetKind::planarStereo, 0, 1);
        } else {
            targets[n++] = make(OutputTargetKind::monoDownmix, 0, -1);
        }
    }
    return n;
}

/// The largest magnitude of `samples` values; `finite` false when any is NaN or infinite.
float maxMagnitude(const float* x, int samples, bool& finite) noexcept TAVRIX_NONBLOCKING {
    float m = 0;
    bool bad = false;
    for (int i = 0; i < samples; ++i) {
        const float a = std::fabs(x[i]);
        bad |= !(a <= 3.4028234663852886e38f);
        m = a > m ? a : m;
    }
    finite = !bad;
    return m;
}

double moveTowards(double value, double target, double step) noexcept TAVRIX_NONBLOCKING {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

/// The limiter in the mode the delay path and the limiter mix call for; every mode ends in
/// the limiter's knee or the plain soft clip.
void limitChunk(LookaheadLimiter& limiter, double* work, int n, bool delayPathActive, bool wanted, double& mix,
                double mixStep, const LookaheadLimiter::Levels& lv, double& minGain, bool& clip) noexcept
    TAVRIX_NONBLOCKING {
    const double mixTarget = wanted ? 1.0 : 0.0;
    if (delayPathActive && wanted && mix >= 0.999999) {
        mix = 1;
        limiter.processBlock(work, n, minGain, clip, lv.threshold, lv.kneeStart, lv.ceiling);
    } else if (delayPathActive && !wanted && mix <= 1e-6) {
        mix = 0;
        limiter.processDelayOnly(work, n, clip, lv.threshold);
    } else if (delayPathActive) {
        for (int j = 0; j < n; ++j) {
            mix = moveTowards(mix, mixTarget, mixStep);
            const StereoFrame y = limiter.processSampleBlended({work[2 * j], work[2 * j + 1]}, mix, minGain, clip,
                                                               lv.threshold, lv.kneeStart, lv.ceiling);
            work[2 * j] = y.left;
            work[2 * j + 1] = y.right;
        }
    } else if (wanted || mix > 1e-6) {
        for (int j = 0; j < n; ++j) {
            mix = moveTowards(mix, mixTarget, mixStep);
            const StereoFrame y = limiter.processSampleNoDelay({work[2 * j], work[2 * j + 1]}, mix, minGain, clip,
                                                               lv.threshold, lv.kneeStart, lv.ceiling);
            work[2 * j] = y.left;
            work[2 * j + 1] = y.right;
        }
    } else {
        mix = 0;
        for (int i = 0; i < 2 * n; ++i) work[i] = LookaheadLimiter::softClip(work[i], clip);
    }
}

} // namespace

void DSPProcessor::renderWithDenormalsFlushed(const AudioBufferList* inputData, AudioBufferList* outputData) noexcept
    TAVRIX_NONBLOCKING {
    const ScopedFlushDenormals flush;
    render(inputData, outputData);
}

void DSPProcessor::render(const AudioBufferList* inputData, AudioBufferList* outputData) noexcept TAVRIX_NONBLOCKING {
    if (!outputData) return;
    AudioBufferList& out = *outputData;

    takePendingDSPSlot();
    const bool rebuildRequested = atomicRebuildFadeOutRequested.load(std::memory_order_acquire) != 0;
    const auto acknowledgeRebuild = [this]() noexcept TAVRIX_NONBLOCKING {
        atomicRebuildFadeOutCompleted.store(1, std::memory_order_release);
    };

    // Formats and the input window.
    const StreamSampleFormat inFormat = localInputSampleFormat;
    const StreamSampleFormat outFormat = localOutputSampleFormat;
    if (inFormat == StreamSampleFormat::unsupported || outFormat == StreamSampleFormat::unsupported) {
        zeroAllOutputBuffers(out);
        if (rebuildRequested) acknowledgeRebuild();
        return;
    }
    if (!inputData) {
        zeroAllOutputBuffers(out);
        return;
    }
    const AudioBufferList& in = *inputData;
    const int inputCount = static_cast<int>(in.numberBuffers);
    const int start = std::min(inputCount, std::max(0, localInputBufferOffset));
    const int available = inputCount - start;
    if (available < 1) {
        zeroAllOutputBuffers(out);
        return;
    }
    const int inBps = bytesPerSample(inFormat);
    const int outBps = bytesPerSample(outFormat);
    const int outputCount = static_cast<int>(out.numberBuffers);
    if (outputCount == 0) return;
    const AudioBuffer& firstBuffer = in.buffers[start];
    const int firstChannels = static_cast<int>(firstBuffer.numberChannels);
    if (firstChannels == 0) {
        zeroAllOutputBuffers(out);
        return;
    }

    // Output targets: the configured ones when every one fits the buffer list.
    const OutputRouteTarget* targets = localOutputTargets.data();
    int targetCount = localOutputTargetCount;
    bool configuredUsable = targetCount > 0;
    for (int i = 0; i < targetCount && configuredUsable; ++i) configuredUsable = usableTarget(targets[i], outputCount);
    if (!configuredUsable) {
        targetCount = deriveTargets(out, localIsStackedMultiOutput, outFormat, fallbackOutputTargets.data());
        targets = fallbackOutputTargets.data();
    }
    if (targetCount == 0) {
        zeroAllOutputBuffers(out);
        return;
    }

    int minOutFrames = INT_MAX;
    std::uint64_t touchedMask = 0;
    bool directFloatOK = true;
    bool anyPassthroughTarget = false;
    for (int i = 0; i < targetCount; ++i) {
        const OutputRouteTarget& t = targets[i];
        const int bps = bytesPerSample(t.sampleFormat);
        const bool planar = t.kind == OutputTargetKind::planarStereo;
        const int indices[2] = {t.primaryBufferIndex, planar ? t.secondaryBufferIndex : -1};
        for (const int index : indices) {
            if (index < 0) continue;
            const AudioBuffer& b = out.buffers[index];
            if (b.numberChannels == 0 || !b.data) {
                zeroAllOutputBuffers(out);
                return;
            }
            const int capacity = bufferFrameCapacity(b, bps);
            minOutFrames = std::min(minOutFrames, capacity);
            if (index < 64) touchedMask |= std::uint64_t(1) << index;
        }
        directFloatOK = directFloatOK && t.kind == OutputTargetKind::interleavedStereo &&
                        t.sampleFormat == StreamSampleFormat::float32 && t.leftChannelIndex == 0 &&
                        t.rightChannelIndex == 1 && out.buffers[t.primaryBufferIndex].numberChannels == 2 &&
                        !t.passthroughExtraChannels;
        anyPassthroughTarget = anyPassthroughTarget || t.passthroughExtraChannels;
    }
    const auto usedByTarget = [&](int index) noexcept TAVRIX_NONBLOCKING {
        if (index < 64) return ((touchedMask >> index) & 1u) != 0;
        for (int i = 0; i < targetCount; ++i) {
            if (targets[i].primaryBufferIndex == index) return true;
            if (targets[i].kind == OutputTargetKind::planarStereo && targets[i].secondaryBufferIndex == index) {
                return true;
            }
        }
        return false;
    };

    // Slots and the frames of this cycle.
    const bool planarSingleSlot =
        localSlotCount == 1 && firstChannels == 1 && available != 1 && localSlotBufferCounts[0] == 1;
    int slots = 0;
    int maxInFrames = 0;
    for (int s = 0, b = start; s < std::min(available, localSlotCount) && b < inputCount; ++s) {
        const int owned = planarSingleSlot ? inputCount - b : std::max(1, localSlotBufferCounts[s]);
        int capacity = bufferFrameCapacity(in.buffers[b], inBps);
        if (owned >= 2 && b + 1 < inputCount) capacity = std::min(capacity, bufferFrameCapacity(in.buffers[b + 1], inBps));
        maxInFrames = std::max(maxInFrames, capacity);
        ++slots;
        b += owned;
    }
    const int frames = std::min(minOutFrames, maxInFrames);
    if (slots == 0 || frames < 1) {
        zeroAllOutputBuffers(out);
        return;
    }
    const bool slot0OwnsOneBuffer = !planarSingleSlot && std::max(1, localSlotBufferCounts[0]) == 1;

    // Input carried past the mix to the output.
    const bool bufferPassthrough = anyPassthroughTarget && available >= 3 && localSlotCount == 1 &&
                                   firstChannels == 1 && (planarSingleSlot || localSlotBufferCounts[0] > 2);
    const bool channelPassthrough =
        anyPassthroughTarget && localSlotCount == 1 && firstBuffer.data && firstChannels > 2;

    // Cycle accumulators.
    if (localCaptureMixerPeaks) std::fill_n(localSlotPeaks.begin(), slots, 0.0f);
    OutputPeaks peaks;
    float bassActivity = 0;
    double minGain = 1;
    bool clip = false;
    double activityMax = 0;
    const double swTarget = localSoftwareMasterMuted ? 0.0 : localSoftwareMasterGain;
    const double swStart = snapSWMasterGainNext ? swTarget : currentSmoothedSWMasterGain;
    const int fadeStart = fadePos;
    bool spectrumCaptured = false;
    bool spectrumMarkedSilent = false;
    int chunks = 0;
    int gatedChunks = 0;
    const auto silenceGateFrames = static_cast<std::uint64_t>(2 * sampleRateCache);
    const LookaheadLimiter::Levels levels =
        localIsBluetoothOutput ? LookaheadLimiter::bluetoothLevels : LookaheadLimiter::otherLevels;
    const PassthroughSource passthroughSource{&in, start, inFormat, inBps};
    double* work = stereoWorkBuf.data();
    double* dry = dryWorkBuf.data();
    const auto countSilence = [this](double activity, int n) noexcept TAVRIX_NONBLOCKING {
        silenceRunFrames = activity < silentActivity ? silenceRunFrames + std::uint64_t(n) : 0;
        localSilentFramesCounter = activity < audibleActivity ? localSilentFramesCounter + std::uint64_t(n) : 0;
    };

    for (int offset = 0; offset < frames; offset += chunkFrames) {
        const int n = std::min(chunkFrames, frames - offset);
        ++chunks;

        // Mix: a single unity float32 stereo tap is its own mix.
        const float* mix = nullptr;
        if (inFormat == StreamSampleFormat::float32 && slots == 1 && slot0OwnsOneBuffer && firstChannels == 2 &&
            !localCaptureMixerPeaks && firstBuffer.data && !localSlotToneRunning[0] && !bgDuckRunning &&
            std::fabs(localCurrentGains[0] - 1.0f) <= 1e-5f && std::fabs(localTargetGains[0] - 1.0f) <= 1e-5f) {
            mix = static_cast<const float*>(firstBuffer.data) + 2 * offset;
        } else {
            mixSlots(in, start, slots, planarSingleSlot, inFormat, inBps, offset, n, localCaptureMixerPeaks);
            mix = mixScratch.data();
        }

        // Activity, including input that skips the mix.
        bool peakFinite = true;
        const float peak = maxMagnitude(mix, 2 * n, peakFinite);
        const bool probe = (bufferPassthrough || channelPassthrough) && (!peakFinite || peak < audibleActivity);
        const float probed = probe ? passthroughInputPeak(in, out, start, inFormat, outFormat, inBps, targets,
                                                          targetCount, touchedMask, offset, n, bufferPassthrough,
                                                          channelPassthrough)
                                   : 0.0f;
        const double activity = peakFinite ? std::max(probed, peak) : probed;
        activityMax = std::max(activityMax, activity);

        // Silence gate: after more than two seconds of digital silence, zeroes instead of the chain.
        if (fadePos >= fadeTotal && activity < silentActivity && silenceRunFrames > silenceGateFrames) {
            if (rebuildRequested) acknowledgeRebuild();
            zeroOutputFrames(out, offset, n, targets, targetCount, outBps);
            if (!didResetForSilence) {
                resetForSilence();
                snapDelayPathNext = true;
                didResetForSilence = true;
            }
            if (localCaptureSpectrum) telemetry_->markSpectrumSilent();
            silenceRunFrames += std::uint64_t(n);
            localSilentFramesCounter += std::uint64_t(n);
            ++gatedChunks;
            continue;
        }
        didResetForSilence = false;

        // Master gains.
        if (snapMasterGainNext) {
            currentSmoothedGainL = localGainL;
            currentSmoothedGainR = localGainR;
            snapMasterGainNext = false;
        }
        bool gainsSettled = false;
        if (std::fabs(currentSmoothedGainL - localGainL) <= 1e-5 &&
            std::fabs(currentSmoothedGainR - localGainR) <= 1e-5) {
            currentSmoothedGainL = localGainL;
            currentSmoothedGainR = localGainR;
            gainsSettled = true;
        }
        if (snapSWMasterGainNext) {
            currentSmoothedSWMasterGain = swTarget;
            snapSWMasterGainNext = false;
        }
        bool swSettled = false;
        if (std::fabs(currentSmoothedSWMasterGain - swTarget) <= 1e-5) {
            currentSmoothedSWMasterGain = swTarget;
            swSettled = true;
        }

        // Whether the limiter is wanted and the look-ahead delay belongs in the path. A boosted
        // slot keeps the limiter even in bypass.
        bool limiterWanted = false;
        for (int i = 0; i < localSlotCount && !limiterWanted; ++i) {
            limiterWanted = localTargetGains[i] > 1.005f || localCurrentGains[i] > 1.005f || localSlotToneHasBoost[i];
        }
        limiterWanted = limiterWanted || (localLimiter && !localBypass);
        const bool stagesIdle = activeSlotMask == 0 && !localQuickEQRunning && !localLoudnessRunning;
        const bool delayWanted = localBypass && bypassEQParked && stagesIdle ? bassMagic.isRunning || limiterWanted : true;
        if (snapDelayPathNext) {
            delayPathActive = delayWanted;
            snapDelayPathNext = false;
        } else if (!delayPathActive && fadePos < fadeTotal && delayWanted) {
            // Only while the start-up fade hides the change of latency.
            delayPathActive = true;
        }

        const bool parked = localBypass && bypassEQParked && bypassPhase <= 0;
        if (parked && !delayPathActive && !limiterWanted && limiterMixCurrent <= 1e-6 && fadePos >= fadeTotal &&
            !rebuildRequested && swSettled && std::fabs(currentSmoothedSWMasterGain - 1) <= 1e-6 && directFloatOK) {
            // Direct output: the mix through the plain soft clip straight into float32 buffers.
            for (int j = 0; j < 2 * n; ++j) work[j] = LookaheadLimiter::softClip(finiteOrZero(double(mix[j])), clip);
            if (localCaptureSpectrum) {
                localFFTWriteCursor = telemetry_->storeSpectrumFrames(localFFTWriteCursor, work, std::size_t(n));
                spectrumCaptured = true;
            }
            for (int j = 0; j < n; ++j) {
                peaks.left = std::max(peaks.left, static_cast<float>(std::fabs(work[2 * j])));
                peaks.right = std::max(peaks.right, static_cast<float>(std::fabs(work[2 * j + 1])));
            }
            peaks.out = std::max({peaks.out, peaks.left, peaks.right});
            float* first = static_cast<float*>(out.buffers[targets[0].primaryBufferIndex].data) + 2 * offset;
            for (int j = 0; j < 2 * n; ++j) first[j] = static_cast<float>(work[j]);
            for (int i = 1; i < targetCount; ++i) {
                float* dst = static_cast<float*>(out.buffers[targets[i].primaryBufferIndex].data) + 2 * offset;
                if (dst != first) std::memcpy(dst, first, std::size_t(2 * n) * sizeof(float));
            }
            countSilence(activity, n);
            continue;
        }

        if (parked) {
            // The chain is out of the path: the mix as it is, without the master gains.
            if (inFormat == StreamSampleFormat::float64 && slots == 1 && slot0OwnsOneBuffer && firstBuffer.data &&
                !localSlotToneRunning[0] && !bgDuckRunning && std::fabs(localCurrentGains[0] - 1.0f) <= 1e-5f &&
                std::fabs(localTargetGains[0] - 1.0f) <= 1e-5f) {
                // Straight from the Double input, without the detour through Float.
                const double* src = static_cast<const double*>(firstBuffer.data) + long(offset) * firstChannels;
                const int right = firstChannels > 1 ? 1 : 0;
                for (int j = 0; j < n; ++j) {
                    work[2 * j] = finiteOrZero(src[long(j) * firstChannels]);
                    work[2 * j + 1] = finiteOrZero(src[long(j) * firstChannels + right]);
                }
            } else {
                for (int j = 0; j < 2 * n; ++j) work[j] = finiteOrZero(static_cast<double>(mix[j]));
            }
        } else {
            // Input stage: master gains, the dry copy, and a tiny offset of alternating sign
            // that keeps running filters out of the denormal range.
            const bool chainActive =
                activeSlotMask != 0 || localQuickEQRunning || localLoudnessRunning || bassMagic.isRunning;
            const double antiDenormal = chainActive ? antiDenormalSign * 1e-25 : 0.0;
            antiDenormalSign = -antiDenormalSign;
            const double bypassTarget = localBypass ? 0.0 : 1.0;
            const bool needDry = bypassPhase != bypassTarget || bypassPhase < 1 || bassMagic.isRunning;
            for (int j = 0; j < n; ++j) {
                if (!gainsSettled) {
                    currentSmoothedGainL += (localGainL - currentSmoothedGainL) * masterGainRampCoeff;
                    currentSmoothedGainR += (localGainR - currentSmoothedGainR) * masterGainRampCoeff;
                }
                const double l = finiteOrZero(static_cast<double>(mix[2 * j]));
                const double r = finiteOrZero(static_cast<double>(mix[2 * j + 1]));
                if (needDry) {
                    dry[2 * j] = l;
                    dry[2 * j + 1] = r;
                }
                work[2 * j] = l * currentSmoothedGainL + antiDenormal;
                work[2 * j + 1] = r * currentSmoothedGainR + antiDenormal;
            }
            if (!gainsSettled) {
                if (std::fabs(currentSmoothedGainL - localGainL) <= 1e-5) currentSmoothedGainL = localGainL;
                if (std::fabs(currentSmoothedGainR - localGainR) <= 1e-5) currentSmoothedGainR = localGainR;
            }

            // The chain, each stage only while it runs.
            if (activeSlotMask != 0) processBandCascade(n);
            processQuickEQ(n);
            processLoudness(n);
            if (bassMagic.isRunning) bassMagic.process(work, dry, slotToneWorkBuf.data(), n, bassActivity);
            processCrossfeed(n);

            // Bypass crossfade with the weight w(p) = 0.5 - 0.5 cos(pi p) of the processed signal.
            if (bypassPhase != bypassTarget || bypassPhase < 1) {
                double p = bypassPhase;
                const auto blend = [&](int j) noexcept TAVRIX_NONBLOCKING {
                    const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * p);
                    work[2 * j] = std::fma(w, work[2 * j] - dry[2 * j], dry[2 * j]);
                    work[2 * j + 1] = std::fma(w, work[2 * j + 1] - dry[2 * j + 1], dry[2 * j + 1]);
                };
                if (bypassTarget > 0) {
                    for (int j = 0; j < n && p < 1; ++j) {
                        p = std::min(p + bypassRampStep, 1.0);
                        if (p < 1) blend(j);
                    }
                } else {
                    for (int j = 0; j < n; ++j) {
                        p = std::max(p - bypassRampStep, 0.0);
                        if (p <= 0) {
                            std::copy(dry + 2 * j, dry + 2 * n, work + 2 * j);
                            break;
                        }
                        blend(j);
                    }
                }
                bypassPhase = p;
                if (bypassPhase <= 0 && localBypass) parkAfterBypass();
            }
        }

        // Start-up fade.
        for (int j = 0; j < n && fadePos < fadeTotal; ++j, ++fadePos) {
            const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * fadePos / fadeTotal);
            work[2 * j] *= w;
            work[2 * j + 1] *= w;
        }

        limitChunk(limiter, work, n, delayPathActive, limiterWanted, limiterMixCurrent, limiterCrossfadeStep, levels,
                   minGain, clip);

        // Spectrum, before the software master gain so it does not follow the volume.
        if (localCaptureSpectrum) {
            if (localSoftwareMasterMuted) {
                spectrumMarkedSilent = true;
            } else if (!(swSettled && currentSmoothedSWMasterGain <= 1e-6)) {
                localFFTWriteCursor = telemetry_->storeSpectrumFrames(localFFTWriteCursor, work, std::size_t(n));
                spectrumCaptured = true;
            }
        }

        // Software master gain.
        if (swSettled) {
            const double g = currentSmoothedSWMasterGain;
            if (g <= 1e-6) {
                std::fill_n(work, 2 * n, 0.0);
            } else if (std::fabs(g - 1) > 1e-6) {
                for (int j = 0; j < 2 * n; ++j) work[j] *= g;
            }
        } else {
            for (int j = 0; j < n; ++j) {
                currentSmoothedSWMasterGain += (swTarget - currentSmoothedSWMasterGain) * masterGainRampCoeff;
                work[2 * j] *= currentSmoothedSWMasterGain;
                work[2 * j + 1] *= currentSmoothedSWMasterGain;
            }
            if (std::fabs(currentSmoothedSWMasterGain - swTarget) <= 1e-5) currentSmoothedSWMasterGain = swTarget;
        }

        // Rebuild fade-out: to zero over rebuildFadeOutTotal frames, then zero while requested.
        if (rebuildRequested) {
            int j = 0;
            for (; j < n && rebuildFadeOutPos < rebuildFadeOutTotal; ++j, ++rebuildFadeOutPos) {
                const double w =
                    0.5 + 0.5 * std::cos(std::numbers::pi * rebuildFadeOutPos / std::max(1, rebuildFadeOutTotal));
                work[2 * j] *= w;
                work[2 * j + 1] *= w;
            }
            std::fill(work + 2 * j, work + 2 * n, 0.0);
            if (rebuildFadeOutPos >= rebuildFadeOutTotal) acknowledgeRebuild();
        }

        writeOutputs(passthroughSource, out, targets, targetCount, currentSmoothedSWMasterGain, work, offset, n, peaks,
                     ditherRNGState);
        countSilence(activity, n);
    }

    // End of the cycle.
    if (spectrumCaptured) {
        telemetry_->publishSpectrumCursor(localFFTWriteCursor);
    } else if (spectrumMarkedSilent) {
        telemetry_->markSpectrumSilent();
    }

    // Extra output buffers receive the input buffer of the same index.
    const bool allGated = gatedChunks == chunks;
    if (!allGated) {
        const bool swHeldAtZero = swStart <= 1e-6 && swTarget <= 1e-6;
        const bool swSettledAtStart = std::fabs(swStart - swTarget) <= 1e-5;
        const bool plainCopy = swSettledAtStart && std::fabs(swStart - 1) <= 1e-6 && fadeStart >= fadeTotal;
        for (int i = 0; i < outputCount; ++i) {
            if (usedByTarget(i)) continue;
            AudioBuffer& o = out.buffers[i];
            if (!o.data || o.dataByteSize == 0) continue;
            const long j = long(start) + i;
            const AudioBuffer* src = j < inputCount ? &in.buffers[j] : nullptr;
            if (!bufferPassthrough || swHeldAtZero || !src || !src->data || inFormat != outFormat ||
                src->numberChannels != o.numberChannels) {
                std::memset(o.data, 0, o.dataByteSize);
                continue;
            }
            const int copyFrames =
                std::min({bufferFrameCapacity(o, outBps), bufferFrameCapacity(*src, inBps), maxInFrames});
            const int channels = std::max(1, static_cast<int>(o.numberChannels));
            const std::size_t copied = std::size_t(copyFrames) * std::size_t(channels) * std::size_t(outBps);
            if (plainCopy) {
                std::memcpy(o.data, src->data, copied);
            } else {
                const PassthroughGain gain{swSettledAtStart, swStart,   swTarget,
                                           masterGainRampCoeff, fadeStart, fadeTotal};
                copyPassthroughBuffer(static_cast<unsigned char*>(o.data), static_cast<const unsigned char*>(src->data),
                                      outFormat, copyFrames, channels, gain, ditherRNGState);
            }
            std::memset(static_cast<unsigned char*>(o.data) + copied, 0, o.dataByteSize - copied);
        }
    }

    // Nothing past the frames written keeps what the buffer held before (buffers filled by the
    // passthrough step above have had their tail cleared there).
    for (int i = 0; i < outputCount; ++i) {
        if (!allGated && !usedByTarget(i)) continue;
        zeroBufferFrames(out.buffers[i], frames, LONG_MAX, outputBufferBytesPerSample(i, targets, targetCount, outBps));
    }

    // Counters and the look-ahead report.
    ++localTotalCallbacksCounter;
    const bool heardSignal = activityMax > 0 && std::isfinite(activityMax);
    if (heardSignal) {
        ++localNonZeroInputCallbacks;
    } else {
        ++localExactZeroInputCallbacks;
    }
    const int lookahead = delayPathActive ? std::max(0, limiter.lookaheadSamples) : 0;
    atomicLookaheadSamples.store(static_cast<std::uint32_t>(lookahead), std::memory_order_relaxed);
    atomicLookaheadLatencyBits.store(
        std::bit_cast<std::uint64_t>(double(lookahead) / std::max(sampleRateCache, 8000.0) * 1000),
        std::memory_order_relaxed);
    atomicSilentFrames.store(localSilentFramesCounter, std::memory_order_relaxed);

    if (activityMax >= audibleActivity) signalSoftStandbyWakeIfArmed();

    atomicTotalCallbacks.store(localTotalCallbacksCounter, std::memory_order_relaxed);
    atomicNonZeroInputCallbacks.store(localNonZeroInputCallbacks, std::memory_order_relaxed);
    atomicExactZeroInputCallbacks.store(localExactZeroInputCallbacks, std::memory_order_relaxed);
    if (heardSignal) mergeMaximumFloatBits(atomicMaxPeakBits, static_cast<float>(activityMax));

    // Meters.
    telemetry_->raiseOutputPeaks(peaks.left, peaks.right);
    telemetry_->raiseBassMagicActivity(bassActivity);
    publishDynamicBandDeltas(dynamicActiveMask == 0 || bypassEQParked || allGated);
    const double cycleMinGain = std::isfinite(minGain) ? std::clamp(minGain, 0.0, 1.0) : 1.0;
    if (cycleMinGain < 1) telemetry_->lowerMinGain(static_cast<float>(cycleMinGain));
    if (clip) telemetry_->markClipped();

    if (localCaptureMixerPeaks) {
        std::uint32_t peakMask = 0;
        for (int s = 0; s < slots; ++s) {
            telemetry_->raiseSlotPeak(s, localSlotPeaks[s]);
            if (localSlotPeaks[s] > 0.005f) peakMask |= std::uint32_t(1) << s;
        }
        if ((peakMask & ~atomicCoreRecentPeakSlotMask.load(std::memory_order_relaxed)) != 0) {
            atomicCoreRecentPeakSlotMask.fetch_or(peakMask, std::memory_order_relaxed);
        }
    }
}

void DSPProcessor::resetForSilence() noexcept TAVRIX_NONBLOCKING {
    limiter.reset();
    quickLowState = quickMidState = quickHighState = {};
    loudnessLowState = loudnessHighState = {};
    for (int s = 0; s < maxAppSlots; ++s) {
        if (!localSlotToneRunning[s]) continue;
        for (int f = 3 * s; f < 3 * s + 3; ++f) localSlotToneStates[f] = {};
    }
    cfLPState = {};
    cfWriteIdx = 0;
    cfRing.fill({});
    bgDuckLPState = {};
    for (std::uint64_t pending = activeSlotMask; pending != 0; pending &= pending - 1) {
        const int s = std::countr_zero(pending);
        svfStates[s] = {};
        if ((dynamicActiveMask >> s) & 1u) {
            DynamicBandRTState& rt = svfDynamicStates[s];
            const DynamicBandSpec spec = rt.spec;
            rt = {};
            rt.spec = spec;
        }
    }
    bassMagic.reset();
    clearPublishedDynamicBandDeltas();
}

void DSPProcessor::parkAfterBypass() noexcept TAVRIX_NONBLOCKING {
    bypassEQParked = true;
    releaseAllBandSlots();
    clearPublishedDynamicBandDeltas();
    stopBassProcessor();
    resetQuickEQAndLoudness();
    resetCrossfeed();
}

void DSPProcessor::publishDynamicBandDeltas(bool clear) noexcept TAVRIX_NONBLOCKING {
    if (clear) {
        clearPublishedDynamicBandDeltas();
        return;
    }
    std::uint32_t published = 0;
    for (std::uint64_t pending = dynamicActiveMask & targetActiveMask; pending != 0; pending &= pending - 1) {
        const int s = std::countr_zero(pending);
        const int index = svfDynamicStates[s].spec.presetBandIndex;
        if (index > 31) continue;
        const float delta = finiteOrZero(svfDynamicStates[s].lastPublishedDeltaDB);
        telemetry_->storeDynamicBandDelta(std::clamp(delta, -24.0f, 24.0f), index);
        published |= std::uint32_t(1) << index;
    }
    for (std::uint32_t stale = lastPublishedDynamicBandMask & ~published; stale != 0; stale &= stale - 1) {
        telemetry_->storeDynamicBandDelta(0, std::countr_zero(stale));
    }
    lastPublishedDynamicBandMask = published;
}

} // namespace tavrix
