#include "Tavrix/DSP/LookaheadLimiter.hpp"

#include <algorithm>
#include <numeric>

namespace tavrix {

namespace {

constexpr double unitySnap = 0.999999;

inline bool isFiniteFrame(StereoFrame x) noexcept { return std::isfinite(x.left) && std::isfinite(x.right); }

// Half-band interpolation of the point halfway between h2 and h3 from the six surrounding
// samples: catches peaks between samples that a sample-peak detector would miss.
inline double midpoint(double x, double h1, double h2, double h3, double h4, double h5) noexcept {
    return 0.6035533905932738 * (h2 + h3) - 0.1240800858899107 * (h1 + h4) + 0.0205266952966369 * (x + h5);
}

} // namespace

LookaheadLimiter::LookaheadLimiter()
    : delayBuf(ringSize), dequeSampleIdx(ringSize, 0), dequePeakVal(ringSize, 0), s1Ring(ringSize, 1.0),
      s2Ring(ringSize, 1.0) {
    configure(48000, true);
}

void LookaheadLimiter::configure(double sampleRate, bool force) noexcept TAVRIX_NONBLOCKING {
    const double rate = std::isfinite(sampleRate) ? std::clamp(sampleRate, 8000.0, 384000.0) : 48000.0;
    if (!force && std::fabs(rate - configuredSampleRate) <= 0.5) return;
    configuredSampleRate = rate;
    lookaheadSamples = std::clamp(static_cast<int>(std::round(0.0018 * rate)), 20, 1020);
    m1Len = (lookaheadSamples - 3) / 2;
    m2Len = std::max(lookaheadSamples - m1Len - 3, 8);
    smootherLen = m1Len + m2Len;
    invM1 = 1.0 / m1Len;
    invM2 = 1.0 / m2Len;
    relFastCoeff = 1 - std::exp(-1 / (0.045 * rate));
    relSlowCoeff = 1 - std::exp(-1 / (0.22 * rate));
    slowChargeCoeff = 1 - std::exp(-1 / (0.015 * rate));
    slowHoldSamples = std::max(static_cast<int>(std::round(0.01 * rate)), 64);
    reset();
}

void LookaheadLimiter::reset() noexcept TAVRIX_NONBLOCKING {
    std::fill(delayBuf.begin(), delayBuf.end(), StereoFrame{});
    std::fill(s1Ring.begin(), s1Ring.end(), 1.0);
    std::fill(s2Ring.begin(), s2Ring.end(), 1.0);
    delayWritePos = 0;
    dequeHead = 0;
    dequeTail = 0;
    sampleCounter = 0;
    s1Idx = 0;
    s2Idx = 0;
    slowHoldRemaining = 0;
    tpH1 = tpH2 = tpH3 = tpH4 = tpH5 = StereoFrame{};
    envFast = 1;
    envSlow = 1;
    s1Sum = m1Len;
    s2Sum = m2Len;
    // Starts bypassed: no smoothing until a reduction happens.
    unityRunCount = ringSize;
}

StereoFrame LookaheadLimiter::interSamplePeakStep(StereoFrame x) noexcept TAVRIX_NONBLOCKING {
    const StereoFrame mid{midpoint(x.left, tpH1.left, tpH2.left, tpH3.left, tpH4.left, tpH5.left),
                          midpoint(x.right, tpH1.right, tpH2.right, tpH3.right, tpH4.right, tpH5.right)};
    tpH5 = tpH4;
    tpH4 = tpH3;
    tpH3 = tpH2;
    tpH2 = tpH1;
    tpH1 = x;
    return mid;
}

double LookaheadLimiter::envelopeGain(double target) noexcept TAVRIX_NONBLOCKING {
    // Instant attack; the slow envelope only matters for sustained reduction, where it holds
    // 10 ms and then releases over 220 ms instead of pumping with the 45 ms fast release.
    if (target < envFast) {
        envFast = target;
    } else {
        envFast += (target - envFast) * relFastCoeff;
        if (envFast > unitySnap) envFast = 1.0;
    }

    if (target < envSlow) {
        envSlow += (target - envSlow) * slowChargeCoeff;
        slowHoldRemaining = slowHoldSamples;
    } else if (slowHoldRemaining < 1) {
        envSlow += (target - envSlow) * relSlowCoeff;
        if (envSlow > unitySnap) envSlow = 1.0;
    } else if (target < 0.9999) {
        slowHoldRemaining = slowHoldSamples;
    } else {
        slowHoldRemaining -= 1;
    }

    const double g = std::min(envFast, envSlow);
    return g >= unitySnap ? 1.0 : g;
}

LookaheadLimiter::DetectorOutput LookaheadLimiter::detectorStep(StereoFrame x, double threshold) noexcept
    TAVRIX_NONBLOCKING {
    if (!isFiniteFrame(x)) x = StereoFrame{};

    const std::uint64_t i = sampleCounter;
    sampleCounter += 1;

    const int L = lookaheadSamples;
    const StereoFrame delayed = delayBuf[(delayWritePos - L) & ringMask];
    delayBuf[delayWritePos] = x;
    delayWritePos = (delayWritePos + 1) & ringMask;

    const StereoFrame mid = interSamplePeakStep(x);
    const double p = std::max({std::fabs(x.left), std::fabs(x.right), std::fabs(mid.left), std::fabs(mid.right)});

    // Sliding maximum over sample indices i - L ... i, amortised constant time.
    while (dequeTail != dequeHead && dequePeakVal[(dequeTail - 1) & ringMask] <= p) dequeTail = (dequeTail - 1) & ringMask;
    dequeSampleIdx[dequeTail] = i;
    dequePeakVal[dequeTail] = p;
    dequeTail = (dequeTail + 1) & ringMask;
    while (i - dequeSampleIdx[dequeHead] > static_cast<std::uint64_t>(L)) dequeHead = (dequeHead + 1) & ringMask;
    const double P = dequePeakVal[dequeHead];

    const double target = P > threshold ? threshold / P : 1.0;
    const double g = envelopeGain(target);

    if (g == 1.0 && unityRunCount >= smootherLen) return {delayed, 1.0};
    unityRunCount = g == 1.0 ? unityRunCount + 1 : 0;

    // Two boxcars, together L - 3 frames long, turn the instant attack into a ramp that is
    // complete before the peak leaves the delay line.
    const double oldest1 = s1Ring[s1Idx];
    s1Ring[s1Idx] = g;
    s1Sum += g - oldest1;
    s1Idx = s1Idx + 1 == m1Len ? 0 : s1Idx + 1;
    // The running sums drift by rounding; an exact sum every 4,096 frames bounds the drift.
    if ((i & 4095) == 0) s1Sum = std::accumulate(s1Ring.begin(), s1Ring.begin() + m1Len, 0.0);
    const double a1 = std::clamp(s1Sum * invM1, 0.0, 1.0);

    const double oldest2 = s2Ring[s2Idx];
    s2Ring[s2Idx] = a1;
    s2Sum += a1 - oldest2;
    s2Idx = s2Idx + 1 == m2Len ? 0 : s2Idx + 1;
    if ((i & 4095) == 0) s2Sum = std::accumulate(s2Ring.begin(), s2Ring.begin() + m2Len, 0.0);
    const double a2 = std::clamp(s2Sum * invM2, 0.0, 1.0);

    if (unityRunCount >= smootherLen) {
        std::fill(s1Ring.begin(), s1Ring.begin() + m1Len, 1.0);
        std::fill(s2Ring.begin(), s2Ring.begin() + m2Len, 1.0);
        s1Sum = m1Len;
        s2Sum = m2Len;
        return {delayed, 1.0};
    }
    return {delayed, a2};
}

StereoFrame LookaheadLimiter::blendedOutput(StereoFrame x, double G, double mix, double& minGain, bool& clip,
                                            double kneeStart, double ceiling) noexcept TAVRIX_NONBLOCKING {
    const bool full = mix >= unitySnap;
    const bool off = mix <= 1e-6;
    const double gain = full ? G : (off ? 1.0 : 1 + (G - 1) * mix);
    if (!off) minGain = std::min(minGain, gain);
    const StereoFrame y{x.left * gain, x.right * gain};
    if (off) return {softClip(y.left, clip), softClip(y.right, clip)};
    const double k = full ? kneeStart : 0.99 + mix * (kneeStart - 0.99);
    const double c = full ? ceiling : 1 + mix * (ceiling - 1);
    return {softKnee(y.left, k, c, clip), softKnee(y.right, k, c, clip)};
}

void LookaheadLimiter::processBlock(double* buffer, int frameCount, double& minGain, bool& clip, double threshold,
                                    double kneeStart, double ceiling) noexcept TAVRIX_NONBLOCKING {
    for (int n = 0; n < frameCount; ++n) {
        double* frame = buffer + 2 * n;
        const DetectorOutput d = detectorStep({frame[0], frame[1]}, threshold);
        minGain = std::min(minGain, d.gain);
        frame[0] = softKnee(d.delayed.left * d.gain, kneeStart, ceiling, clip);
        frame[1] = softKnee(d.delayed.right * d.gain, kneeStart, ceiling, clip);
    }
}

void LookaheadLimiter::processDelayOnly(double* buffer, int frameCount, bool& clip, double threshold) noexcept
    TAVRIX_NONBLOCKING {
    for (int n = 0; n < frameCount; ++n) {
        double* frame = buffer + 2 * n;
        const DetectorOutput d = detectorStep({frame[0], frame[1]}, threshold);
        frame[0] = softClip(d.delayed.left, clip);
        frame[1] = softClip(d.delayed.right, clip);
    }
}

StereoFrame LookaheadLimiter::processSampleBlended(StereoFrame x, double mix, double& minGain, bool& clip,
                                                   double threshold, double kneeStart, double ceiling) noexcept
    TAVRIX_NONBLOCKING {
    const DetectorOutput d = detectorStep(x, threshold);
    return blendedOutput(d.delayed, d.gain, mix, minGain, clip, kneeStart, ceiling);
}

StereoFrame LookaheadLimiter::processSampleNoDelay(StereoFrame x, double mix, double& minGain, bool& clip,
                                                   double threshold, double kneeStart, double ceiling) noexcept
    TAVRIX_NONBLOCKING {
    if (!isFiniteFrame(x)) x = StereoFrame{};
    const StereoFrame mid = interSamplePeakStep(x);
    const double p = std::max({std::fabs(x.left), std::fabs(x.right), std::fabs(mid.left), std::fabs(mid.right)});
    const double target = p > threshold ? threshold / p : 1.0;
    const double g = envelopeGain(target);
    return blendedOutput(x, g, mix, minGain, clip, kneeStart, ceiling);
}

} // namespace tavrix
