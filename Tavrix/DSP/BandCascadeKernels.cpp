#include "Tavrix/DSP/BandCascadeKernels.hpp"

#include "Tavrix/DSP/SVFGlide.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

/// The filter a fading slot decays with: its own g and k, raised so the tail dies quickly.
SVFCoeffs ringDownCoeffs(const SVFCoeffs& c) noexcept TAVRIX_NONBLOCKING {
    SVFCoeffs d = c;
    d.g = std::max(c.g, 0.08);
    d.k = std::max(c.k, 0.7071067811865476);
    d.a1 = 1 / ((d.g + d.k) * d.g + 1);
    d.a2 = d.g * d.a1;
    d.a3 = d.g * d.a2;
    return d;
}

void ringDown(const SVFCoeffs& c, int frames, SVFStereoState& s) noexcept TAVRIX_NONBLOCKING {
    const SVFCoeffs d = ringDownCoeffs(c);
    for (int i = 0; i < frames; ++i) {
        (void)svfStep(d, 0.0, s.ic1[0], s.ic2[0]);
        (void)svfStep(d, 0.0, s.ic1[1], s.ic2[1]);
    }
}

bool rungDown(const SVFStereoState& s) noexcept TAVRIX_NONBLOCKING {
    return std::max({std::fabs(s.ic1[0]), std::fabs(s.ic1[1]), std::fabs(s.ic2[0]), std::fabs(s.ic2[1])}) < 1e-7;
}

void filterBlock(const SVFCoeffs& c, double* buffer, int frames, SVFStereoState& s) noexcept TAVRIX_NONBLOCKING {
    for (int i = 0; i < frames; ++i) svfStepFrame(c, buffer + 2 * i, s);
}

bool differsFrom(const SVFCoeffs& a, const SVFCoeffs& b) noexcept TAVRIX_NONBLOCKING {
    return std::fabs(a.g - b.g) >= 1e-12 || std::fabs(a.k - b.k) >= 1e-12 || std::fabs(a.m0 - b.m0) >= 1e-12 ||
           std::fabs(a.m1 - b.m1) >= 1e-12 || std::fabs(a.m2 - b.m2) >= 1e-12;
}

} // namespace

bool processStaticBandSlot(double* buffer, int frameCount, bool wanted, SVFStereoState& state, SVFCoeffs& current,
                           const SVFCoeffs& target, int& rampRemaining) noexcept TAVRIX_NONBLOCKING {
    const int n = std::max(frameCount, 0);
    bool rang = false;
    if (rampRemaining < 1) {
        if (wanted) {
            filterBlock(current, buffer, n, state);
        } else {
            ringDown(current, n, state);
            rang = true;
        }
    } else {
        const int R = rampRemaining;
        const int glided = std::min(R, n);
        SVFGlide glide(current, target, R);
        for (int i = 0; i < glided; ++i) svfStepFrame(glide.step(), buffer + 2 * i, state);
        rampRemaining = R - glided;
        if (rampRemaining == 0) {
            current = target;
            if (wanted) {
                filterBlock(target, buffer + 2 * glided, n - glided, state);
            } else {
                ringDown(target, n - glided, state);
                rang = true;
            }
        } else {
            current = glide.stored();
        }
    }
    applyStateHygiene(state);
    return rang && rungDown(state);
}

void processDynamicBand(double* buffer, int frameCount, DynamicBandRTState& rt, SVFStereoState& state,
                        SVFCoeffs& current, int& rampRemaining, double sampleRate) noexcept TAVRIX_NONBLOCKING {
    const DynamicBandSpec& spec = rt.spec;
    if (frameCount <= 0 || !spec.active) return;

    const double fs = sampleRate;
    const double Ts = fs < 8000 || !std::isfinite(fs) ? 1.0 / 8000 : 1.0 / fs;
    const int B = fs > 64000 ? 64 : 32;
    const double range = spec.dynamicRangeDB;
    const double absRange = std::fabs(range);
    const double absRangeD = std::max(absRange, 0.05);
    const bool usable = std::isfinite(spec.thresholdDB) && std::isfinite(range) && absRange >= 0.05;

    struct Decay {
        double rms, attack, release, sustainUp, sustainDown;
    };
    const auto decays = [&](double T) noexcept TAVRIX_NONBLOCKING {
        return Decay{std::exp(-T / spec.rmsTauSec), std::exp(-T / 0.0015), std::exp(-T / 0.03), std::exp(-T / 0.05),
                     std::exp(-T / 0.18)};
    };
    const Decay full = decays(B * Ts);

    const SVFCoeffs& sc = spec.sidechainCoeffs;
    // The band-pass detector's mix is (0, m1, 0): only its band-pass output is needed.
    const bool bandPassDetector = sc.m0 == 0 && sc.m2 == 0;
    SVFStereoState& det = rt.sidechainState;

    for (int blockStart = 0; blockStart < frameCount; blockStart += B) {
        const int n = std::min(B, frameCount - blockStart);
        double* block = buffer + 2 * blockStart;
        const double T = n * Ts;
        const Decay d = n == B ? full : decays(T);

        // 1. Detector over the block's input.
        double sumSq = 0;
        double blockPeak = 0;
        for (int i = 0; i < n; ++i) {
            double y[2];
            for (int ch = 0; ch < 2; ++ch) {
                const double x = block[2 * i + ch];
                if (bandPassDetector) {
                    const double e = x - det.ic2[ch];
                    const double bp = sc.a1 * det.ic1[ch] + sc.a2 * e;
                    const double lp = det.ic2[ch] + sc.a2 * det.ic1[ch] + sc.a3 * e;
                    det.ic1[ch] = 2 * bp - det.ic1[ch];
                    det.ic2[ch] = 2 * lp - det.ic2[ch];
                    y[ch] = sc.m1 * bp;
                } else {
                    y[ch] = svfStep(sc, x, det.ic1[ch], det.ic2[ch]);
                }
            }
            // The factor 2 makes a sine of amplitude A read A.
            sumSq += 2 * std::max(y[0] * y[0], y[1] * y[1]);
            blockPeak = std::max({blockPeak, std::fabs(y[0]), std::fabs(y[1])});
        }

        // 2.-3. Envelopes.
        rt.rmsSqEnv += (sumSq / n - rt.rmsSqEnv) * (1 - d.rms);
        if (!(rt.rmsSqEnv >= 1e-22) || !std::isfinite(rt.rmsSqEnv)) rt.rmsSqEnv = 0;
        const double peakCoeff = rt.peakEnv < blockPeak ? d.attack : d.release;
        rt.peakEnv += (blockPeak - rt.peakEnv) * (1 - peakCoeff);
        if (!(rt.peakEnv >= 1e-12) || !std::isfinite(rt.peakEnv)) rt.peakEnv = 0;

        // 4. Level.
        const double L = std::max(std::sqrt(rt.rmsSqEnv), 0.7071067811865476 * rt.peakEnv);
        const double levelDB = L > 1e-9 ? 20 * std::log10(L) : -180;

        // 5. 2:1 above the threshold with a 6 dB soft knee, limited to the range.
        double target = 0;
        if (usable && std::isfinite(levelDB)) {
            const double over = levelDB - spec.thresholdDB;
            const double knee = over <= -3 ? 0 : (over < 3 ? (over + 3) * (over + 3) / 12 : over);
            target = std::min(0.5 * knee, absRange);
            if (range < 0) target = -target;
        }

        // 6. Sustain memory: how much of the range has been in use lately.
        const double ratio = std::min(std::fabs(target) / absRangeD, 1.0);
        const double sustainCoeff = ratio > rt.sustainMemory ? d.sustainUp : d.sustainDown;
        rt.sustainMemory += (ratio - rt.sustainMemory) * (1 - sustainCoeff);

        // 7. Fast away from zero, slower (and slower still after sustained action) back.
        const bool opening = rt.smoothedDeltaDB * target >= 0 && std::fabs(rt.smoothedDeltaDB) < std::fabs(target);
        const double tau = opening ? 0.012 - 0.004 * ratio : 0.085 + 0.05 * rt.sustainMemory;
        rt.smoothedDeltaDB += (target - rt.smoothedDeltaDB) * (1 - std::exp(-T / tau));

        // 8. Limits.
        if (rt.smoothedDeltaDB >= 24) {
            rt.smoothedDeltaDB = 24;
        } else if (rt.smoothedDeltaDB < -24) {
            rt.smoothedDeltaDB = -24;
        } else if (std::fabs(rt.smoothedDeltaDB) < 1e-4 && target == 0) {
            rt.smoothedDeltaDB = 0;
        }
        const double V = std::clamp(spec.staticGainDB + rt.smoothedDeltaDB, -24.0, 24.0);

        // 9.-10. Redesign and glide across the block.
        const SVFCoeffs N = makeDynamicGainSVFCoeffs(spec, V);
        if (rampRemaining < 1) {
            if (differsFrom(N, current)) {
                SVFGlide glide(current, N, n);
                for (int i = 0; i < n; ++i) svfStepFrame(glide.step(), block + 2 * i, state);
                current = N;
            } else {
                filterBlock(current, block, n, state);
            }
        } else {
            const int R = rampRemaining;
            SVFGlide glide(current, N, std::max(n, R));
            for (int i = 0; i < n; ++i) svfStepFrame(glide.step(), block + 2 * i, state);
            rampRemaining = R - n;
            if (rampRemaining <= 0) {
                current = N;
                rampRemaining = 0;
            } else {
                current = glide.stored();
            }
        }
    }

    // 11.
    applyStateHygiene(det);
    applyStateHygiene(state);
    if (!(rt.sustainMemory >= 1e-9) || !std::isfinite(rt.sustainMemory)) rt.sustainMemory = 0;
    rt.lastPublishedDeltaDB = static_cast<float>(rt.smoothedDeltaDB);
}

} // namespace tavrix
