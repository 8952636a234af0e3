// The first stage of every render chunk: the application taps summed into one stereo mix, each
// slot with its gliding gain and optional tone filter, ducked slots through the warm-ducking
// low-pass. Audio thread only.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

/// Where one slot's left and right samples are: one interleaved buffer (channel 0 twice when
/// it is mono) or two buffers whose channel 0 is left and right.
struct SlotSource {
    const unsigned char* left = nullptr;
    const unsigned char* right = nullptr;
    long leftStride = 0;
    long rightStride = 0;
    int frames = 0;
};

/// The plain float32 stereo case the vector path takes: no ramp, no tone.
void addSettledFloatPairs(float* dst, const float* src, int frames, float g, bool capturePeaks, float& peak) noexcept
    TAVRIX_NONBLOCKING {
    if (capturePeaks) {
        float m = 0;
        for (int i = 0; i < 2 * frames; ++i) m = std::max(m, std::fabs(src[i]));
        peak = std::max(peak, m * g);
    }
    if (std::fabs(g - 1.0f) < 1e-5f) {
        for (int i = 0; i < 2 * frames; ++i) dst[i] += src[i];
    } else {
        for (int i = 0; i < 2 * frames; ++i) dst[i] += src[i] * g;
    }
}

bool finiteSum(const float* src, int samples) noexcept TAVRIX_NONBLOCKING {
    float sum = 0;
    for (int i = 0; i < samples; ++i) sum += src[i];
    return std::isfinite(sum);
}

} // namespace

void DSPProcessor::mixSlots(const AudioBufferList& input, int start, int slots, bool planarSingleSlot,
                            StreamSampleFormat format, int bytesPerSample, int offset, int n,
                            bool capturePeaks) noexcept TAVRIX_NONBLOCKING {
    float* mix = mixScratch.data();
    float* duck = bgDuckScratch.data();
    std::fill_n(mix, 2 * n, 0.0f);
    if (bgDuckRunning) std::fill_n(duck, 2 * n, 0.0f);

    const int count = static_cast<int>(input.numberBuffers);
    int b = std::max(start, 0);
    for (int s = 0; s < slots && s < maxAppSlots && b < count; ++s) {
        const int owned = planarSingleSlot ? count - b : std::max(1, localSlotBufferCounts[s]);
        const bool planar = owned >= 2 && b + 1 < count;
        const AudioBuffer& first = input.buffers[b];
        const AudioBuffer* second = planar ? &input.buffers[b + 1] : nullptr;
        b += owned;

        const float t = localTargetGains[s];
        float g = localCurrentGains[s];
        bool ramping = true;
        if (std::fabs(g - t) < 1e-4f) {
            g = t;
            localCurrentGains[s] = t;
            ramping = false;
        }
        if (!ramping && t < 1e-5f) {
            if (localSlotToneRunning[s] && !localSlotToneMutedReset[s]) {
                for (int f = 3 * s; f < 3 * s + 3; ++f) localSlotToneStates[f] = {};
                localSlotToneMutedReset[s] = true;
            }
            continue;
        }
        localSlotToneMutedReset[s] = false;

        float* dst = bgDuckRunning && ((bgDuckActiveSlotMask >> s) & 1u) ? duck : mix;

        if (!first.data || first.numberChannels == 0 || (second && (!second->data || second->numberChannels == 0))) {
            continue;
        }
        SlotSource src;
        src.frames = std::min(n, bufferFrameCapacity(first, bytesPerSample) - offset);
        const auto* firstBytes = static_cast<const unsigned char*>(first.data);
        const long firstStride = long(first.numberChannels) * bytesPerSample;
        if (second) {
            src.frames = std::min(src.frames, bufferFrameCapacity(*second, bytesPerSample) - offset);
            src.left = firstBytes + offset * firstStride;
            src.leftStride = firstStride;
            src.rightStride = long(second->numberChannels) * bytesPerSample;
            src.right = static_cast<const unsigned char*>(second->data) + offset * src.rightStride;
        } else {
            src.left = firstBytes + offset * firstStride;
            src.right = first.numberChannels > 1 ? src.left + bytesPerSample : src.left;
            src.leftStride = src.rightStride = firstStride;
        }
        if (src.frames < 1) continue;

        const float coeff = slotGainRampCoeff;
        float peak = 0;
        if (localSlotToneRunning[s]) {
            double* tone = slotToneWorkBuf.data();
            for (int i = 0; i < src.frames; ++i) {
                if (ramping) g += (t - g) * coeff;
                tone[2 * i] = finiteOrZero(decodeSample(src.left + i * src.leftStride, format) * g);
                tone[2 * i + 1] = finiteOrZero(decodeSample(src.right + i * src.rightStride, format) * g);
            }
            processSlotTone(s, src.frames);
            for (int i = 0; i < src.frames; ++i) {
                const auto l = static_cast<float>(tone[2 * i]);
                const auto r = static_cast<float>(tone[2 * i + 1]);
                if (std::isfinite(l)) dst[2 * i] += l;
                if (std::isfinite(r)) dst[2 * i + 1] += r;
                peak = std::max({peak, std::fabs(finiteOrZero(l)), std::fabs(finiteOrZero(r))});
            }
        } else if (!ramping && format == StreamSampleFormat::float32 && !second && first.numberChannels == 2 &&
                   finiteSum(reinterpret_cast<const float*>(src.left), 2 * src.frames)) {
            addSettledFloatPairs(dst, reinterpret_cast<const float*>(src.left), src.frames, g, capturePeaks, peak);
        } else {
            for (int i = 0; i < src.frames; ++i) {
                if (ramping) g += (t - g) * coeff;
                const float l = finiteOrZero(decodeSample(src.left + i * src.leftStride, format)) * g;
                const float r = finiteOrZero(decodeSample(src.right + i * src.rightStride, format)) * g;
                dst[2 * i] += l;
                dst[2 * i + 1] += r;
                peak = std::max({peak, std::fabs(l), std::fabs(r)});
            }
        }

        if (ramping) localCurrentGains[s] = std::fabs(g - t) < 1e-4f ? t : g;
        if (capturePeaks) localSlotPeaks[s] = std::max(localSlotPeaks[s], peak);
    }

    if (bgDuckRunning) processWarmDucking(n);
}

void DSPProcessor::processSlotTone(int slot, int frameCount) noexcept TAVRIX_NONBLOCKING {
    double* buffer = slotToneWorkBuf.data();
    int& r = localSlotToneRamp[slot];
    for (int band = 3 * slot; band < 3 * slot + 3; ++band) {
        SVFStereoState& st = localSlotToneStates[band];
        SVFCoeffs& cur = localSlotToneCur[band];
        if (r >= 1) {
            processRampedSVF(buffer, frameCount, r, cur, localSlotToneTgt[band], st);
            continue;
        }
        if (cur.isIdentity()) continue;
        for (int i = 0; i < frameCount; ++i) {
            buffer[2 * i] = svfStep(cur, buffer[2 * i], st.ic1[0], st.ic2[0]);
            buffer[2 * i + 1] = svfStep(cur, buffer[2 * i + 1], st.ic1[1], st.ic2[1]);
        }
        applyStateHygiene(st);
    }
    if (r >= 1) r = std::max(0, r - std::min(r, frameCount));

    if (!localSlotToneTargetActive[slot] && r <= 0) {
        for (int band = 3 * slot; band < 3 * slot + 3; ++band) {
            localSlotToneStates[band] = {};
            localSlotToneCur[band] = SVFCoeffs::identity;
        }
        localSlotToneRunning[slot] = false;
    }
}

} // namespace tavrix
