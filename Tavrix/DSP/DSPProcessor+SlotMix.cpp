// The first stage of every render chunk: the application taps summed into one stereo mix, each
// slot with its gliding gain and optional tone filter, ducked slots through the warm-ducking
// low-pass. Audio thread only.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SVFCascadeKernel.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix {

namespace {

/// Where one slot's left and right samples are: one interleaved buffer (channel 0 twice when
/// it is mono) or two buffers whose channel 0 is left and right.
struct SlotSource {
    const unsigned char* left = nullptr;
    const unsigned char* right = nullptr;
    // Strides are in bytes from one frame to the next, so they cover the channels that are not
    // read.
    long leftStride = 0;
    long rightStride = 0;
    // Can be smaller than the chunk, and zero or negative when the buffer ends at or before the
    // chunk's offset; mixSlots then skips the slot.
    int frames = 0;
};

/// The plain float32 stereo case the vector path takes: no ramp, no tone.
void addSettledFloatPairs(float* dst, const float* src, int frames, float g, bool capturePeaks, float& peak) noexcept
    TAVRIX_NONBLOCKING {
    if (capturePeaks) {
        float m = 0;
        for (int i = 0; i < 2 * frames; ++i) m = std::max(m, std::fabs(src[i]));
        // Scaling once after the scan is enough because the gain is constant and positive here:
        // mixSlots has already skipped settled gains below 1e-5.
        peak = std::max(peak, m * g);
    }
    if (std::fabs(g - 1.0f) < 1e-5f) {
        for (int i = 0; i < 2 * frames; ++i) dst[i] += src[i];
    } else {
        for (int i = 0; i < 2 * frames; ++i) dst[i] += src[i] * g;
    }
}

/// finiteOrZero(src * g) into a slot's tone buffer, float32 stereo with no ramp.
void loadSettledFloatPairs(double* tone, const float* src, int frames, float g) noexcept TAVRIX_NONBLOCKING {
    // The check follows the multiplication, so a product that overflows is zeroed too and cannot
    // enter the filter's state.
    for (int i = 0; i < 2 * frames; ++i) tone[i] = finiteOrZero(src[i] * g);
}

/// A slot's filtered tone buffer added to the mix as float, non-finite samples skipped; raises
/// peak to the largest magnitude added. Every candidate is finite and at least +0, so the
/// maximum does not depend on the order, which lets it run in independent lanes.
void addToneOutput(float* dst, const double* tone, int frames, float& peak) noexcept TAVRIX_NONBLOCKING {
    constexpr int lanes = 8;
    constexpr float largest = std::numeric_limits<float>::max();
    float m[lanes] = {};
    const int samples = 2 * frames;
    int i = 0;
    // Whole blocks of eight go through the lanes and the rest through the loop below: 441 frames
    // are 882 samples, 110 blocks and 2 left over.
    for (; i + lanes <= samples; i += lanes) {
        for (int k = 0; k < lanes; ++k) {
            const auto v = static_cast<float>(tone[i + k]);
            // A NaN fails this comparison and an infinity exceeds the limit, so one test rejects
            // both.
            const bool finite = std::fabs(v) <= largest;
            dst[i + k] = finite ? dst[i + k] + v : dst[i + k];
            m[k] = std::max(m[k], finite ? std::fabs(v) : 0.0f);
        }
    }
    for (; i < samples; ++i) {
        const auto v = static_cast<float>(tone[i]);
        const bool finite = std::fabs(v) <= largest;
        dst[i] = finite ? dst[i] + v : dst[i];
        m[0] = std::max(m[0], finite ? std::fabs(v) : 0.0f);
    }
    for (const float lane : m) peak = std::max(peak, lane);
}

// One NaN or infinity makes the whole sum non-finite. Large finite samples can overflow it as
// well, which merely sends the slot down the per-sample path.
bool finiteSum(const float* src, int samples) noexcept TAVRIX_NONBLOCKING {
    float sum = 0;
    for (int i = 0; i < samples; ++i) sum += src[i];
    return std::isfinite(sum);
}

} // namespace

// The offset counts frames into the input buffers, while the output is written from the start of
// the scratch buffers.
void DSPProcessor::mixSlots(const AudioBufferList& input, int start, int slots, bool planarSingleSlot,
                            StreamSampleFormat format, int bytesPerSample, int offset, int n,
                            bool capturePeaks) noexcept TAVRIX_NONBLOCKING {
    float* mix = rt_.mixScratch.data();
    float* duck = rt_.bgDuckScratch.data();
    std::fill_n(mix, 2 * n, 0.0f);
    if (rt_.bgDuckRunning) std::fill_n(duck, 2 * n, 0.0f);

    const int count = static_cast<int>(input.numberBuffers);
    int b = std::max(start, 0);
    for (int s = 0; s < slots && s < maxAppSlots && b < count; ++s) {
        // At least one buffer is consumed even when the stored count is 0. With counts 2 and 1
        // over three buffers, slot 0 reads buffers 0 and 1 and slot 1 reads buffer 2.
        const int owned = planarSingleSlot ? count - b : std::max(1, takenMixer().slotBufferCounts[s]);
        const bool planar = owned >= 2 && b + 1 < count;
        const AudioBuffer& first = input.buffers[b];
        const AudioBuffer* second = planar ? &input.buffers[b + 1] : nullptr;
        // Advancing before any of the skips below keeps later slots lined up with their own
        // buffers.
        b += owned;

        const float t = takenMixer().slotGains[s];
        float g = rt_.localCurrentGains[s];
        bool ramping = true;
        // A gain this close to its target is set exactly to it, which ends the glide and opens the
        // constant-gain paths.
        if (std::fabs(g - t) < 1e-4f) {
            g = t;
            rt_.localCurrentGains[s] = t;
            ramping = false;
        }
        // A settled, silent slot costs no mixing. Its tone filter memory is cleared once, so old
        // sound does not ring out when the slot returns, and the flag stops the clear from
        // repeating every chunk.
        if (!ramping && t < 1e-5f) {
            if (rt_.localSlotToneRunning[s] && !rt_.localSlotToneMutedReset[s]) {
                for (int f = 3 * s; f < 3 * s + 3; ++f) rt_.localSlotToneStates[f] = {};
                rt_.localSlotToneMutedReset[s] = true;
            }
            continue;
        }
        rt_.localSlotToneMutedReset[s] = false;

        float* dst = rt_.bgDuckRunning && ((rt_.bgDuckActiveSlotMask >> s) & 1u) ? duck : mix;

        if (!first.data || first.numberChannels == 0 || (second && (!second->data || second->numberChannels == 0))) {
            continue;
        }
        SlotSource src;
        // A buffer of 512 frames read at offset 480 for a chunk of 64 gives 32 frames; the rest of
        // the chunk gets nothing from this slot.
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
            // The right sample directly follows the left one; channels past the second are
            // ignored.
            src.right = first.numberChannels > 1 ? src.left + bytesPerSample : src.left;
            src.leftStride = src.rightStride = firstStride;
        }
        if (src.frames < 1) continue;

        const float coeff = rt_.slotGainRampCoeff;
        float peak = 0;
        if (rt_.localSlotToneRunning[s]) {
            double* tone = rt_.slotToneWorkBuf.data();
            if (!ramping && format == StreamSampleFormat::float32 && !second && first.numberChannels == 2) {
                loadSettledFloatPairs(tone, reinterpret_cast<const float*>(src.left), src.frames, g);
            } else {
                for (int i = 0; i < src.frames; ++i) {
                    // Each frame closes a fixed share of the remaining distance: from 0 towards 1
                    // with a coefficient of 0.01, the gain goes 0.01, then 0.0199. Both channels
                    // of a frame share one gain.
                    if (ramping) g += (t - g) * coeff;
                    tone[2 * i] = finiteOrZero(decodeSample(src.left + i * src.leftStride, format) * g);
                    tone[2 * i + 1] = finiteOrZero(decodeSample(src.right + i * src.rightStride, format) * g);
                }
            }
            // Filters the work buffer in place, so it must run between the loading above and the
            // adding below.
            processSlotTone(s, src.frames);
            addToneOutput(dst, tone, src.frames, peak);
        } else if (!ramping && format == StreamSampleFormat::float32 && !second && first.numberChannels == 2 &&
                   finiteSum(reinterpret_cast<const float*>(src.left), 2 * src.frames)) {
            // Reached only when finiteSum held, since this path does not check single samples;
            // otherwise the loop below zeroes the bad ones.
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

        // The glide carries over to the next chunk from here, or lands on the target once within
        // 1e-4.
        if (ramping) rt_.localCurrentGains[s] = std::fabs(g - t) < 1e-4f ? t : g;
        // Keeps the largest value over successive chunks. Peaks are taken after gain and tone, and
        // skipped slots leave theirs unchanged.
        if (capturePeaks) rt_.localSlotPeaks[s] = std::max(rt_.localSlotPeaks[s], peak);
    }

    // Waits until the loop has ended, when the ducking buffer holds every ducked slot.
    if (rt_.bgDuckRunning) processWarmDucking(n);
}

void DSPProcessor::processSlotTone(int slot, int frameCount) noexcept TAVRIX_NONBLOCKING {
    // Each slot owns three neighbouring filters: slot 2 uses indices 6 to 8.
    const int first = 3 * slot;
    SVFStereoState* const states[3] = {&rt_.localSlotToneStates[first], &rt_.localSlotToneStates[first + 1],
                                       &rt_.localSlotToneStates[first + 2]};
    SVFCoeffs* const current[3] = {&rt_.localSlotToneCur[first], &rt_.localSlotToneCur[first + 1], &rt_.localSlotToneCur[first + 2]};
    const SVFCoeffs* const target[3] = {&rt_.localSlotToneTgt[first], &rt_.localSlotToneTgt[first + 1],
                                        &rt_.localSlotToneTgt[first + 2]};
    // A reference, so the count returned by processFilterGroup is stored for the slot's next
    // chunk.
    int& r = rt_.localSlotToneRamp[slot];
    r = processFilterGroup(rt_.slotToneWorkBuf.data(), frameCount, r, current, target, states, 3);

    // A tone being switched off keeps running until its ramp has finished. Only then are its
    // filters cleared and the slot returned to the paths without tone, from the next chunk on.
    if (!rt_.localSlotToneTargetActive[slot] && r <= 0) {
        for (int band = 3 * slot; band < 3 * slot + 3; ++band) {
            rt_.localSlotToneStates[band] = {};
            rt_.localSlotToneCur[band] = SVFCoeffs::identity;
        }
        rt_.localSlotToneRunning[slot] = false;
    }
}

} // namespace tavrix
