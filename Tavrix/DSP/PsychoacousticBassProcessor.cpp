// The bass processor's design and life cycle (rate, cutoff, reset) and its call: the choice of
// build, then the state hygiene and the amount after the blocks. The passes themselves are in
// BassBlockPasses.hpp and the headers it includes.

#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"

#include "Tavrix/DSP/BassKernelBuilds.hpp"
#include "Tavrix/DSP/CPUFeatures.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace tavrix {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double sqrt2 = 1.4142135623730951;

// Step of a one-pole smoother that covers about 63 percent of a jump in tauSec. For 5 ms at 48 kHz
// the time constant is 240 samples and the step about 0.00416.
inline double smoothingAlpha(double tauSec, double fs) { return 1 - std::exp(-1 / (tauSec * fs)); }

// These values feed back into themselves, so a NaN would never leave, and a long decay would end
// in slow denormal numbers.
inline void flushDetector(double& v) noexcept {
    if (!std::isfinite(v) || std::fabs(v) < 1e-22) v = 0;
}

inline void applyPairHygiene(DoublePair& a, DoublePair& b) noexcept { applyStateHygiene(a[0], a[1], b[0], b[1]); }

} // namespace

// The rate call also designs the filters for the default cutoff, so coefficients are ready before
// any other call.
PsychoacousticBassProcessor::PsychoacousticBassProcessor() noexcept { setSampleRate(48000); }

void PsychoacousticBassProcessor::setSampleRate(double fs) noexcept TAVRIX_NONBLOCKING {
    sampleRate = std::isfinite(fs) ? std::clamp(fs, 8000.0, 384000.0) : 48000.0;
    const double r = sampleRate;
    bandAttAlpha = smoothingAlpha(0.005, r);
    bandRelAlpha = smoothingAlpha(0.055, r);
    dryAttAlpha = smoothingAlpha(0.002, r);
    dryRelAlpha = smoothingAlpha(0.080, r);
    wetVCAAttAlpha = smoothingAlpha(0.0015, r);
    wetVCARelAlpha = smoothingAlpha(0.060, r);
    amountRampAlpha = smoothingAlpha(0.012, r);
    meanAlpha = smoothingAlpha(0.026, r);
    beatAttAlpha = smoothingAlpha(0.016, r);
    beatRelMonoAlpha = smoothingAlpha(0.018, r);
    beatRelPolyAlpha = smoothingAlpha(0.120, r);
    cohAlpha = smoothingAlpha(0.042, r);
    kickAttAlpha = smoothingAlpha(0.0015, r);
    kickRelAlpha = smoothingAlpha(0.010, r);
    kickPolyRelAlpha = smoothingAlpha(0.004, r);
    polyAttAlpha = smoothingAlpha(0.008, r);
    polyRelAlpha = smoothingAlpha(0.035, r);
    // The filters depend on the rate as well, so they are redesigned last, once sampleRate holds
    // the new value.
    setCutoff(currentCutoffHz);
}

void PsychoacousticBassProcessor::setCutoff(double cutoffHz) noexcept TAVRIX_NONBLOCKING {
    const double fc = std::clamp(std::isfinite(cutoffHz) ? cutoffHz : 96.0, 55.0, 130.0);
    currentCutoffHz = fc;
    const double r = std::max(sampleRate, 8000.0);
    // Corner frequencies stop at 0.45 of the rate, 21600 Hz at 48 kHz, because the tangent used in
    // the designs runs to infinity at half the rate.
    const double top = sampleRate < 8000 ? 3600.0 : 0.45 * sampleRate;

    const auto section = [&](double f, double k, double m0, double m1, double m2) {
        return makeClampedSVFCoeffs(std::tan(pi * std::min(f, top) / r), k, m0, m1, m2);
    };
    const auto lowpass = [&](double f, double k) { return section(f, k, 0, 0, 1); };
    // The last three arguments weigh the input, band and low outputs: the highpass is the input
    // minus the scaled band and the low part, where the lowpass takes the low output alone.
    const auto highpass = [&](double f) { return section(f, sqrt2, 1, -sqrt2, -1); };
    const auto allpassSection = [&](double f, double k) { return section(f, k, 1, 0, 0); };
    const auto allpassCoeff = [&](double f) {
        const double t = std::tan(pi * std::min(f, top) / r);
        // Falls from near 1 at very low frequencies to 0 at a quarter of the rate, where t is 1.
        return (1 - t) / (1 + t);
    };

    // The corners must rise from M to S to T. A cutoff of 96 Hz gives 48, 67.2 and 119.04 Hz; at
    // 55 Hz the floor lifts M from 27.5 to 28.
    const double M = std::min(std::max(0.5 * fc, 28.0), top);
    const double S = std::min(std::max(1.35 * M, 0.7 * fc), top);
    const double T = std::min(std::max(1.55 * S, 1.24 * fc), top);

    subHPCoeffs = highpass(20);
    // Two sections of a fourth-order Butterworth, run twice for eighth order.
    topLP1Coeffs = lowpass(T, 1.8477590650225735);
    topLP2Coeffs = lowpass(T, 0.7653668647301796);
    ellipA0_1Coeff = allpassCoeff(S);
    ellipA0_2Coeffs = allpassSection(S, 0.235254);
    ellipA1_2Coeffs = allpassSection(S, 1.041932);
    childAP1Coeff = allpassCoeff(M);
    childA1_2Coeffs = allpassSection(M, 0.45);
    // The harmonic filters follow the cutoff only within limits. At 96 Hz these three corners are
    // 161.28, 81.6 and 244.8 Hz; at 130 Hz all three sit at their upper limits of 195, 108 and 275
    // Hz.
    h3LPCoeffs = lowpass(std::clamp(1.68 * fc, 100.0, 195.0), sqrt2);
    outHPCoeffs = highpass(std::clamp(0.85 * fc, 65.0, 108.0));
    outLPCoeffs = lowpass(std::clamp(2.55 * fc, 190.0, 275.0), sqrt2);
    subReliefLPAlpha = 1 - std::exp(-2 * pi * std::min(std::clamp(0.56 * fc, 35.0, 68.0), top) / r);

    // Two chains of four first-order allpasses whose phases stay about 90 degrees apart across
    // the bass band around h.
    const double h = std::clamp(0.71 * fc, 45.0, 95.0);
    const auto hilbert = [&](double f) { return allpassCoeff(std::max(f, 0.5)); };
    // The two chains mirror each other around h: each factor in one appears as its reciprocal in
    // the other, so changing one constant means changing its partner. At a low rate the highest
    // corner is cut by top: with a 130 Hz cutoff at 8 kHz, h / 0.0196 is about 4709 Hz and is held
    // at 3600.
    hAI1 = hilbert(std::max(0.0196 * h, 0.5));
    hAI2 = hilbert(0.3204 * h);
    hAI3 = hilbert(h / 0.6946);
    hAI4 = hilbert(h / 0.115);
    hAQ1 = hilbert(0.115 * h);
    hAQ2 = hilbert(0.6946 * h);
    hAQ3 = hilbert(h / 0.3204);
    hAQ4 = hilbert(h / 0.0196);
}

void PsychoacousticBassProcessor::reset() noexcept TAVRIX_NONBLOCKING {
    subHP = top1 = top2 = top3 = top4 = ScalarSVFState{};
    hI1 = hI2 = hI3 = hI4 = hQ1 = hQ2 = hQ3 = hQ4 = Allpass1State{};
    ellip5 = Ellip5SplitState{};
    ellip3 = Ellip3AndAlignState{};
    h3LP1 = h3LP2 = outHP1 = outHP2 = outLP1 = outLP2 = ScalarSVFState{};
    gateEnv = dryPeakEnv = subReliefEnv = wetPeakEnv = 0;
    subReliefLPState = {};
    rFastMean = beatPosEnv = beatNegEnv = kickGuard = polyMix = 0;
    coh12Vec = {};
    coh12Den = 0;
    coh23Vec = {};
    coh23Den = 0;
}

bool PsychoacousticBassProcessor::isPathAvailable(BassKernelPath path) noexcept TAVRIX_NONBLOCKING {
    return path == BassKernelPath::portable || hasAVX2();
}

void PsychoacousticBassProcessor::process(double* work, const double* dry, double* scratch, int frameCount,
                                          float& activity) noexcept TAVRIX_NONBLOCKING {
    processOn(hasAVX2() ? BassKernelPath::avx2 : BassKernelPath::portable, work, dry, scratch, frameCount, activity);
}

void PsychoacousticBassProcessor::processOn(BassKernelPath path, double* work, const double* dry, double* scratch,
                                            int frameCount, float& activity) noexcept TAVRIX_NONBLOCKING {
    // A stopped processor leaves work, activity and its own state untouched.
    if (frameCount <= 0 || !isRunning) return;

    // The cutoff moves a quarter of the remaining distance per call, whatever the frame count, so
    // the filters change in small steps: from 96 towards 120 Hz it goes to 102, then 106.5. The
    // last 0.1 Hz is jumped, which ends the redesigns. A NaN target fails the comparison and is
    // ignored.
    if (std::fabs(targetCutoffHz - currentCutoffHz) > 0.05) {
        const double c = currentCutoffHz + 0.25 * (targetCutoffHz - currentCutoffHz);
        setCutoff(std::fabs(targetCutoffHz - c) < 0.1 ? targetCutoffHz : c);
    }

    double a = currentAmount;
    // Written as a negated comparison so that a NaN amount counts as ramping.
    const bool amountRamps = !(std::fabs(a - targetAmount) < 1e-6);
    if (!amountRamps) a = targetAmount;

#if defined(__x86_64__)
    // The processor check is repeated here because a caller may request AVX2 directly, and running
    // it without support would fault.
    const double wetPeak = path == BassKernelPath::avx2 && hasAVX2()
                               ? bass::runBlocksAVX2(*this, work, dry, scratch, frameCount, a, amountRamps)
                               : bass::runBlocksPortable(*this, work, dry, scratch, frameCount, a, amountRamps);
#else
    (void)path;
    const double wetPeak = bass::runBlocksPortable(*this, work, dry, scratch, frameCount, a, amountRamps);
#endif

    // The states carry over to the next call, so they are cleaned once after all blocks and not
    // per sample.
    for (ScalarSVFState* st : {&subHP, &top1, &top2, &top3, &top4, &h3LP1, &h3LP2, &outHP1, &outHP2, &outLP1, &outLP2}) {
        applyStateHygiene(*st);
    }
    for (Allpass1State* st : {&hI1, &hI2, &hI3, &hI4, &hQ1, &hQ2, &hQ3, &hQ4}) applyStateHygiene(st->x1, st->y1);
    applyPairHygiene(ellip5.a0_1x1, ellip5.a0_1y1);
    applyPairHygiene(ellip5.a0_2ic1, ellip5.a0_2ic2);
    applyPairHygiene(ellip5.a1_2ic1, ellip5.a1_2ic2);
    applyPairHygiene(ellip3.cA0x1, ellip3.cA0y1);
    applyPairHygiene(ellip3.cS1_1, ellip3.cS1_2);
    applyPairHygiene(ellip3.hAx1, ellip3.hAy1);
    for (double* v : {&gateEnv, &dryPeakEnv, &subReliefEnv, &wetPeakEnv, &subReliefLPState[0], &subReliefLPState[1],
                      &rFastMean, &beatPosEnv, &beatNegEnv, &kickGuard, &polyMix, &coh12Vec[0], &coh12Vec[1],
                      &coh12Den, &coh23Vec[0], &coh23Vec[1], &coh23Den}) {
        flushDetector(*v);
    }
    kickGuard = std::min(kickGuard, 1.0);
    polyMix = std::min(polyMix, 1.0);
    // Snapping ends the ramp exactly, so the next call takes the steady path and a fade to 0
    // satisfies the stop test below.
    currentAmount = std::fabs(a - targetAmount) < 1e-6 ? targetAmount : a;

    // A wet peak of 0.1 reports 0.38, and anything above about 0.263 reports 1. Peaks up to 1e-4
    // count as no activity.
    const double level = wetPeak > 1e-4 ? std::min(3.8 * wetPeak, 1.0) : 0.0;
    if (std::isfinite(level) && level > activity) activity = static_cast<float>(level);

    // Clearing targetActive does not stop processing at once; the amount must first have faded to
    // 1e-6, which avoids a click. The reset keeps old filter tails out of the next start, while
    // rate, cutoff and coefficients remain usable.
    if (!targetActive && currentAmount <= 1e-6) {
        reset();
        targetAmount = 0;
        currentAmount = 0;
        isRunning = false;
        targetActive = false;
    }
}

} // namespace tavrix
