// Headphone crossfeed, the last filter stage of the chain: each channel receives the other's
// low band, low-passed at 700 Hz and delayed by about 80 µs, while its own low band is lowered
// by as much, so hard-panned bass sounds less detached and the mono sum of the low band keeps
// its level. Audio thread.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/F64x2.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr int ringMask = DSPCapacity::crossfeedRingFrames - 1;
static_assert((DSPCapacity::crossfeedRingFrames & ringMask) == 0, "the delay ring is indexed with a mask");
static_assert(sizeof(StereoFrame) == 2 * sizeof(double), "the delay ring is read as pairs of doubles");

} // namespace

void DSPProcessor::processCrossfeed(int frameCount) noexcept TAVRIX_NONBLOCKING {
    if (!rt_.cfRunning) return;
    double* buffer = rt_.stereoWorkBuf.data();
    const double c = rt_.cfLPCoeff;
    double lpL = rt_.cfLPState.left, lpR = rt_.cfLPState.right;
    double HF = rt_.cfCurDirectHF, LF = rt_.cfCurDirectLF, B = rt_.cfCurBleed;

    // lp = c lp + (1 - c) x;  yL = HF xL + (LF - HF) lpL + B dR,  yR likewise with dL, where d
    // is lp of cfDelaySamples frames ago.
    const auto frame = [&](double* x) noexcept TAVRIX_NONBLOCKING {
        const double xL = x[0], xR = x[1];
        lpL = c * lpL + (1 - c) * xL;
        lpR = c * lpR + (1 - c) * xR;
        rt_.cfRing[rt_.cfWriteIdx] = {lpL, lpR};
        const StereoFrame d = rt_.cfRing[(rt_.cfWriteIdx - rt_.cfDelaySamples) & ringMask];
        x[0] = HF * xL + (LF - HF) * lpL + B * d.right;
        x[1] = HF * xR + (LF - HF) * lpR + B * d.left;
        rt_.cfWriteIdx = (rt_.cfWriteIdx + 1) & ringMask;
    };

    int first = 0;
    if (rt_.cfRampRemaining > 0) {
        const int R = rt_.cfRampRemaining;
        const int glided = std::min(R, frameCount);
        const double dHF = (rt_.cfTgtDirectHF - HF) / R, dLF = (rt_.cfTgtDirectLF - LF) / R, dB = (rt_.cfTgtBleed - B) / R;
        for (int i = 0; i < glided; ++i) {
            HF += dHF;
            LF += dLF;
            B += dB;
            frame(buffer + 2 * i);
        }
        if (R <= frameCount) {
            HF = rt_.cfTgtDirectHF;
            LF = rt_.cfTgtDirectLF;
            B = rt_.cfTgtBleed;
            rt_.cfRampRemaining = 0;
            // Ramped out to the off mix: the rest of the block passes as it is.
            first = rt_.cfTargetOff ? frameCount : glided;
        } else {
            rt_.cfRampRemaining = R - frameCount;
            first = frameCount;
        }
    }
    if (first < frameCount) {
        // The settled mix: both channels side by side, the same arithmetic lane by lane.
        const F64x2 cc = F64x2::splat(c), oneMinusC = F64x2::splat(1 - c);
        const F64x2 hf = F64x2::splat(HF), lowGain = F64x2::splat(LF - HF), bleed = F64x2::splat(B);
        F64x2 lp = F64x2::of(lpL, lpR);
        int w = rt_.cfWriteIdx;
        const int delay = rt_.cfDelaySamples;
        double* ring = &rt_.cfRing[0].left;
        for (int i = first; i < frameCount; ++i) {
            const F64x2 x = F64x2::load(buffer + 2 * i);
            lp = cc * lp + oneMinusC * x;
            lp.store(ring + 2 * w);
            const F64x2 d = swapped(F64x2::load(ring + 2 * ((w - delay) & ringMask)));
            (hf * x + lowGain * lp + bleed * d).store(buffer + 2 * i);
            w = (w + 1) & ringMask;
        }
        rt_.cfWriteIdx = w;
        lpL = lp.lane0();
        lpR = lp.lane1();
    }

    const auto clean = [](double v) noexcept TAVRIX_NONBLOCKING { return std::isfinite(v) && std::fabs(v) >= 1e-22 ? v : 0.0; };
    rt_.cfLPState = {clean(lpL), clean(lpR)};
    rt_.cfCurDirectHF = HF;
    rt_.cfCurDirectLF = LF;
    rt_.cfCurBleed = B;

    if (rt_.cfRampRemaining <= 0 && rt_.cfTargetOff) {
        resetCrossfeed(); // leaves cfTargetOff set
    }
}

} // namespace tavrix
