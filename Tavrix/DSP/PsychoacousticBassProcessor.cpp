#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"

#include <algorithm>
#include <numbers>

namespace tavrix {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double sqrt2 = 1.4142135623730951;

inline double smoothingAlpha(double tauSec, double fs) { return 1 - std::exp(-1 / (tauSec * fs)); }

/// y = c (y1 - x) + x1
inline double allpass1(double c, double x, double& x1, double& y1) noexcept TAVRIX_NONBLOCKING {
    const double y = c * (y1 - x) + x1;
    x1 = x;
    y1 = y;
    return y;
}

/// The SVF's band-pass turned allpass: y = x - 2 k bp; only g, k and a1..a3 are used.
inline double allpass2(const SVFCoeffs& c, double x, double& ic1, double& ic2) noexcept TAVRIX_NONBLOCKING {
    const double e = x - ic2;
    const double bp = c.a1 * ic1 + c.a2 * e;
    const double lp = ic2 + c.a2 * ic1 + c.a3 * e;
    ic1 = 2 * bp - ic1;
    ic2 = 2 * lp - ic2;
    return x - 2 * c.k * bp;
}

inline double magnitude(double re, double im) noexcept { return std::sqrt(re * re + im * im); }

/// e cos 2phi of z = (re, im) with magnitude e.
inline double harmonic2(double re, double im, double e) noexcept { return (re * re - im * im) / (e + 1e-7); }

/// e cos 3phi.
inline double harmonic3(double re, double im, double e) noexcept {
    return re * (re * re - 3 * im * im) / (e * e + 1e-14);
}

/// One-pole follower with separate rising and falling coefficients.
inline void follow(double& env, double x, double rise, double fall) noexcept {
    env += (x - env) * (x > env ? rise : fall);
}

inline void flushDetector(double& v) noexcept {
    if (!std::isfinite(v) || std::fabs(v) < 1e-22) v = 0;
}

inline void applyPairHygiene(DoublePair& a, DoublePair& b) noexcept { applyStateHygiene(a[0], a[1], b[0], b[1]); }

} // namespace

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
    setCutoff(currentCutoffHz);
}

void PsychoacousticBassProcessor::setCutoff(double cutoffHz) noexcept TAVRIX_NONBLOCKING {
    const double fc = std::clamp(std::isfinite(cutoffHz) ? cutoffHz : 96.0, 55.0, 130.0);
    currentCutoffHz = fc;
    const double r = std::max(sampleRate, 8000.0);
    const double top = sampleRate < 8000 ? 3600.0 : 0.45 * sampleRate;

    const auto section = [&](double f, double k, double m0, double m1, double m2) {
        return makeClampedSVFCoeffs(std::tan(pi * std::min(f, top) / r), k, m0, m1, m2);
    };
    const auto lowpass = [&](double f, double k) { return section(f, k, 0, 0, 1); };
    const auto highpass = [&](double f) { return section(f, sqrt2, 1, -sqrt2, -1); };
    const auto allpassSection = [&](double f, double k) { return section(f, k, 1, 0, 0); };
    const auto allpassCoeff = [&](double f) {
        const double t = std::tan(pi * std::min(f, top) / r);
        return (1 - t) / (1 + t);
    };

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
    h3LPCoeffs = lowpass(std::clamp(1.68 * fc, 100.0, 195.0), sqrt2);
    outHPCoeffs = highpass(std::clamp(0.85 * fc, 65.0, 108.0));
    outLPCoeffs = lowpass(std::clamp(2.55 * fc, 190.0, 275.0), sqrt2);
    subReliefLPAlpha = 1 - std::exp(-2 * pi * std::min(std::clamp(0.56 * fc, 35.0, 68.0), top) / r);

    // Two chains of four first-order allpasses whose phases stay about 90 degrees apart across
    // the bass band around h.
    const double h = std::clamp(0.71 * fc, 45.0, 95.0);
    const auto hilbert = [&](double f) { return allpassCoeff(std::max(f, 0.5)); };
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

void PsychoacousticBassProcessor::ellipticSplit5(const double* in, double* low, double* high, int frameCount) noexcept
    TAVRIX_NONBLOCKING {
    Ellip5SplitState& s = ellip5;
    for (int n = 0; n < frameCount; ++n) {
        for (int lane = 0; lane < 2; ++lane) {
            const double x = in[2 * n + lane];
            const double A0 = allpass2(ellipA0_2Coeffs, allpass1(ellipA0_1Coeff, x, s.a0_1x1[lane], s.a0_1y1[lane]),
                                       s.a0_2ic1[lane], s.a0_2ic2[lane]);
            const double A1 = allpass2(ellipA1_2Coeffs, x, s.a1_2ic1[lane], s.a1_2ic2[lane]);
            low[2 * n + lane] = (A0 + A1) / 2;
            high[2 * n + lane] = (A0 - A1) / 2;
        }
    }
}

void PsychoacousticBassProcessor::ellipticSplit3AndAlign(const double* in, double* low, double* high, double* align,
                                                         int frameCount) noexcept TAVRIX_NONBLOCKING {
    Ellip3AndAlignState& s = ellip3;
    for (int n = 0; n < frameCount; ++n) {
        for (int lane = 0; lane < 2; ++lane) {
            const int i = 2 * n + lane;
            const double x = in[i];
            const double A0 = allpass1(childAP1Coeff, x, s.cA0x1[lane], s.cA0y1[lane]);
            const double A1 = allpass2(childA1_2Coeffs, x, s.cS1_1[lane], s.cS1_2[lane]);
            low[i] = (A0 + A1) / 2;
            high[i] = (A0 - A1) / 2;
            align[i] = allpass1(childAP1Coeff, align[i], s.hAx1[lane], s.hAy1[lane]);
        }
    }
}

void PsychoacousticBassProcessor::process(double* work, const double* dry, double* scratch, int frameCount,
                                          float& activity) noexcept TAVRIX_NONBLOCKING {
    if (frameCount <= 0 || !isRunning) return;

    if (std::fabs(targetCutoffHz - currentCutoffHz) > 0.05) {
        const double c = currentCutoffHz + 0.25 * (targetCutoffHz - currentCutoffHz);
        setCutoff(std::fabs(targetCutoffHz - c) < 0.1 ? targetCutoffHz : c);
    }

    double a = currentAmount;
    const bool amountRamps = !(std::fabs(a - targetAmount) < 1e-6);
    if (!amountRamps) a = targetAmount;

    const double* analysis = dry != nullptr ? dry : work;
    double* zW = scratch;
    double* z2 = scratch + 2 * blockFrames;
    double* z3 = scratch + 4 * blockFrames;
    double* z1 = scratch + 6 * blockFrames;
    double wetPeak = 0;

    for (int start = 0; start < frameCount; start += blockFrames) {
        const int n = std::min(blockFrames, frameCount - start);
        double* x = work + 2 * start;
        const double* in = analysis + 2 * start;

        // Analysis: mono sum, 20 Hz high-pass, eighth-order low-pass at T, then the Hilbert pair.
        for (int i = 0; i < n; ++i) {
            const double m = (in[2 * i] + in[2 * i + 1]) / 2;
            double b = svfStep(subHPCoeffs, m, subHP);
            b = svfStep(topLP1Coeffs, b, top1);
            b = svfStep(topLP2Coeffs, b, top2);
            b = svfStep(topLP1Coeffs, b, top3);
            b = svfStep(topLP2Coeffs, b, top4);
            double I = allpass1(hAI1, b, hI1.x1, hI1.y1);
            I = allpass1(hAI2, I, hI2.x1, hI2.y1);
            I = allpass1(hAI3, I, hI3.x1, hI3.y1);
            I = allpass1(hAI4, I, hI4.x1, hI4.y1);
            double Q = allpass1(hAQ1, b, hQ1.x1, hQ1.y1);
            Q = allpass1(hAQ2, Q, hQ2.x1, hQ2.y1);
            Q = allpass1(hAQ3, Q, hQ3.x1, hQ3.y1);
            Q = allpass1(hAQ4, Q, hQ4.x1, hQ4.y1);
            zW[2 * i] = I;
            zW[2 * i + 1] = Q;
        }
        // Block 1 takes the low part of the split at S, then the band M...S; block 3 below M;
        // block 2 (S...T) is aligned in place.
        ellipticSplit5(zW, z2, z3, n);
        ellipticSplit3AndAlign(z2, z1, z2, z3, n);

        for (int i = 0; i < n; ++i) {
            if (amountRamps) a += (targetAmount - a) * amountRampAlpha;
            const double xL = x[2 * i];
            const double xR = x[2 * i + 1];
            const double reW = zW[2 * i], imW = zW[2 * i + 1];
            const double re1 = z1[2 * i], im1 = z1[2 * i + 1];
            const double re2 = z2[2 * i], im2 = z2[2 * i + 1];
            const double re3 = z3[2 * i], im3 = z3[2 * i + 1];
            const double eW = magnitude(reW, imW);
            const double e1 = magnitude(re1, im1);
            const double e2 = magnitude(re2, im2);
            const double e3 = magnitude(re3, im3);

            const double pk = std::max(std::fabs(xL), std::fabs(xR));
            rFastMean += meanAlpha * (eW - rFastMean);
            dryPeakEnv += (pk > dryPeakEnv ? dryAttAlpha : dryRelAlpha) * (pk - dryPeakEnv);

            // The whole-band envelope running ahead of the sub-bands marks a transient (a kick).
            const double s = std::clamp(3.5 * (eW - 1.15 * (e1 + e2 + e3)) / (eW + 1e-5), 0.0, 1.0);
            kickGuard += (s - kickGuard) * (kickGuard < s ? kickAttAlpha : kickRelAlpha);

            coh12Den += cohAlpha * (e1 * e2 - coh12Den);
            coh23Den += cohAlpha * (e2 * e3 - coh23Den);
            coh12Vec[0] += cohAlpha * ((re1 * re2 + im1 * im2) - coh12Vec[0]);
            coh12Vec[1] += cohAlpha * ((im1 * re2 - re1 * im2) - coh12Vec[1]);
            coh23Vec[0] += cohAlpha * ((re2 * re3 + im2 * im3) - coh23Vec[0]);
            coh23Vec[1] += cohAlpha * ((im2 * re3 - re2 * im3) - coh23Vec[1]);
            const double c12 = magnitude(coh12Vec[0], coh12Vec[1]) / (coh12Den + 1e-9);
            const double c23 = magnitude(coh23Vec[0], coh23Vec[1]) / (coh23Den + 1e-9);

            const double dev = eW - rFastMean;
            const double pos = dev > 0 ? dev * (1 - kickGuard) : 0.0;
            const double neg = dev < 0 ? -dev : 0.0;
            const double beatRel = beatRelMonoAlpha + (beatRelPolyAlpha - beatRelMonoAlpha) * polyMix;
            follow(beatPosEnv, pos, beatAttAlpha, beatRel);
            follow(beatNegEnv, neg, beatAttAlpha, beatRel);

            // Sub-bands that do not move together (several notes) add up to more than their
            // coherent sum.
            const double P2 = e1 * e1 + e2 * e2 + e3 * e3;
            const double inc12 = c12 < 1 ? 1 - c12 : 0.0;
            const double inc23 = c23 < 1 ? 1 - c23 : 0.0;
            const double U = std::sqrt(std::max(0.0, P2 + 2 * e1 * e3 + 2 * inc12 * e1 * e2 + 2 * inc23 * e2 * e3));

            double p = 0;
            if (rFastMean > 0.01) {
                const double rootP2 = std::sqrt(P2);
                p = (1 - kickGuard) * std::clamp(((U - rootP2) / (rootP2 + 1e-6) - 0.035) / 0.085, 0.0, 1.0) *
                    std::clamp((std::min(beatPosEnv, beatNegEnv) / (rFastMean + 1e-6) - 0.024) / 0.03, 0.0, 1.0);
            }

            double w3 = svfStep(h3LPCoeffs, 0.5 * harmonic3(reW, imW, eW), h3LP1);
            w3 = svfStep(h3LPCoeffs, w3, h3LP2);

            polyMix += (p - polyMix) *
                       (polyMix < p ? polyAttAlpha : polyRelAlpha + (kickPolyRelAlpha - polyRelAlpha) * kickGuard);
            const double V = polyMix * polyMix * (3 - 2 * polyMix);

            const double E = V * U + (1 - V) * eW;
            gateEnv += (E - gateEnv) * (gateEnv < E ? bandAttAlpha : bandRelAlpha);

            const double H2 = (harmonic2(re3, im3, e3) + harmonic2(re1, im1, e1) - harmonic2(re2, im2, e2)) * U /
                                  (e1 + e2 + e3 + 1e-7) * V +
                              harmonic2(reW, imW, eW) * (1 - V);
            const double H3 =
                (0.08 * harmonic3(re3, im3, e3) + 0.25 * harmonic3(re2, im2, e2) + 0.48 * harmonic3(re1, im1, e1)) * V +
                w3 * (1 - V);

            // Half gain at an envelope of 0.015: a steep gate that keeps noise out of the wet path.
            const double gq = std::min(gateEnv, 16.0);
            const double y = gq * gq * gq * gq;
            const double G = gateEnv > 1e-9 ? y / (y + 5.0625e-8) : 0.0;

            double wet = 2.55 * a * G / (4.6 * gateEnv + 1) / (2.8 * std::max(dryPeakEnv - 0.42, 0.0) + 1) * (H2 + H3);
            wet = svfStep(outHPCoeffs, wet, outHP1);
            wet = svfStep(outHPCoeffs, wet, outHP2);
            wet = svfStep(outLPCoeffs, wet, outLP1);
            wet = svfStep(outLPCoeffs, wet, outLP2);

            subReliefLPState[0] += subReliefLPAlpha * (xL - subReliefLPState[0]);
            subReliefLPState[1] += subReliefLPAlpha * (xR - subReliefLPState[1]);
            follow(subReliefEnv, std::max(std::fabs(subReliefLPState[0]), std::fabs(subReliefLPState[1])), dryAttAlpha,
                   dryRelAlpha);
            follow(wetPeakEnv, std::fabs(wet), wetVCAAttAlpha, wetVCARelAlpha);

            if (wetPeakEnv > 0.3) wet *= 0.3 / wetPeakEnv;

            // A hot signal leaves no room: ease the dry level and the deepest sub-bass the
            // harmonics stand in for.
            const double gD = 1 - a * (dryPeakEnv >= 0.58 ? std::min(0.38 * (dryPeakEnv - 0.58), 0.14) : 0.0);
            const double rr = a * (subReliefEnv >= 0.22 ? std::min(0.75 * (subReliefEnv - 0.22), 0.4) : 0.0);

            x[2 * i] = wet + gD * (xL - rr * subReliefLPState[0]);
            x[2 * i + 1] = wet + gD * (xR - rr * subReliefLPState[1]);
            wetPeak = std::max(wetPeak, std::fabs(wet));
        }
    }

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
    currentAmount = std::fabs(a - targetAmount) < 1e-6 ? targetAmount : a;

    const double level = wetPeak > 1e-4 ? std::min(3.8 * wetPeak, 1.0) : 0.0;
    if (std::isfinite(level) && level > activity) activity = static_cast<float>(level);

    if (!targetActive && currentAmount <= 1e-6) {
        reset();
        targetAmount = 0;
        currentAmount = 0;
        isRunning = false;
        targetActive = false;
    }
}

} // namespace tavrix
