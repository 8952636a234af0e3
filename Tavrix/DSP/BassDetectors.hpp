#pragma once
// The detectors of the bass processor: the envelopes and measures that decide how much of
// which harmonics to add (amount ramp, dry peak, kick guard, sub relief, coherence, polyphony,
// gate), and the serial tail that runs the polyphony detector beside the wet path's output
// stages.

#include "Tavrix/DSP/BassBlock.hpp"

#include <algorithm>

namespace tavrix::bass {

/// The recursions that need nothing of the polyphony detector: the amount ramp, the mean and
/// dry peak, the kick guard, the sub-relief low-pass and envelope and the coherence sums.
/// Returns the amount after the block.
inline double followDetectors(PsychoacousticBassProcessor& p, const BassBlock b, double* reliefOut, const double* x,
                              int n, double a, bool amountRamps) noexcept {
    const double targetAmount = p.targetAmount, rampAlpha = p.amountRampAlpha;
    F64x2 meanPeak = F64x2::of(p.rFastMean, p.dryPeakEnv);
    const F64x2 meanPeakRise = F64x2::of(p.meanAlpha, p.dryAttAlpha);
    const F64x2 meanPeakFall = F64x2::of(p.meanAlpha, p.dryRelAlpha);
    F64x2 kickRelief = F64x2::of(p.kickGuard, p.subReliefEnv);
    const F64x2 kickReliefRise = F64x2::of(p.kickAttAlpha, p.dryAttAlpha);
    const F64x2 kickReliefFall = F64x2::of(p.kickRelAlpha, p.dryRelAlpha);
    F64x2 relief = loadPair(p.subReliefLPState);
    const F64x2 reliefAlpha = F64x2::splat(p.subReliefLPAlpha);
    F64x2 cohDen = F64x2::of(p.coh12Den, p.coh23Den), coh12 = loadPair(p.coh12Vec), coh23 = loadPair(p.coh23Vec);
    const F64x2 cohAlpha = F64x2::splat(p.cohAlpha);

    for (int i = 0; i < n; ++i) {
        if (amountRamps) a += (targetAmount - a) * rampAlpha;
        b.amount[i] = a;

        const F64x2 xs = F64x2::load(x + 2 * i);
        meanPeak = smooth(meanPeak, join(b.eW[i], laneMax(fabs(xs))), meanPeakRise, meanPeakFall);
        b.rFastMean[i] = meanPeak.lane0();
        b.dryPeak[i] = meanPeak.lane1();

        relief = relief + reliefAlpha * (xs - relief);
        relief.store(reliefOut + 2 * i);
        kickRelief = follow(kickRelief, join(b.kick[i], laneMax(fabs(relief))), kickReliefRise, kickReliefFall);
        b.kick[i] = kickRelief.lane0();
        b.reliefEnv[i] = kickRelief.lane1();

        cohDen = cohDen + cohAlpha * (F64x2::load(b.cohDen + 2 * i) - cohDen);
        coh12 = coh12 + cohAlpha * (F64x2::load(b.coh12 + 2 * i) - coh12);
        coh23 = coh23 + cohAlpha * (F64x2::load(b.coh23 + 2 * i) - coh23);
        cohDen.store(b.cohDen + 2 * i);
        coh12.store(b.coh12 + 2 * i);
        coh23.store(b.coh23 + 2 * i);
    }

    p.rFastMean = meanPeak.lane0();
    p.dryPeakEnv = meanPeak.lane1();
    p.kickGuard = kickRelief.lane0();
    p.subReliefEnv = kickRelief.lane1();
    storePair(p.subReliefLPState, relief);
    p.coh12Den = cohDen.lane0();
    p.coh23Den = cohDen.lane1();
    storePair(p.coh12Vec, coh12);
    storePair(p.coh23Vec, coh23);
    return a;
}

/// Coherences, the incoherent sum U, every input of the polyphony detector that is known
/// before it runs, and the gains that do not depend on it.
inline void prepareDetector(const PsychoacousticBassProcessor& p, const BassBlock b, const OutputBuffers out,
                            int n) noexcept {
    const F64x2 zero = F64x2::splat(0), one = F64x2::splat(1);
    const F64x2 polyRel = F64x2::splat(p.polyRelAlpha);
    const F64x2 polyRelSpan = F64x2::splat(p.kickPolyRelAlpha - p.polyRelAlpha);
    // The coherences in a pass of their own: with them, an iteration's chain of square roots
    // and divisions would be too long for consecutive iterations to overlap.
    for (int i = 0; i < n; i += 2) {
        F64x2 den12, den23, re12, im12, re23, im23;
        loadParts(b.cohDen + 2 * i, den12, den23);
        loadParts(b.coh12 + 2 * i, re12, im12);
        loadParts(b.coh23 + 2 * i, re23, im23);
        const F64x2 c12 = magnitude(re12, im12) / (den12 + 1e-9);
        const F64x2 c23 = magnitude(re23, im23) / (den23 + 1e-9);
        select(c12 < one, 1.0 - c12, zero).store(b.inc12 + i);
        select(c23 < one, 1.0 - c23, zero).store(b.inc23 + i);
    }
    for (int i = 0; i < n; i += 2) {
        // Sub-bands that do not move together (several notes) add up to more than their
        // coherent sum.
        const F64x2 e1 = F64x2::load(b.e1 + i), e2 = F64x2::load(b.e2 + i), e3 = F64x2::load(b.e3 + i);
        const F64x2 inc12 = F64x2::load(b.inc12 + i), inc23 = F64x2::load(b.inc23 + i);
        const F64x2 U = sqrt(max(zero, F64x2::load(b.sumP + i) + 2.0 * inc12 * e1 * e2 + 2.0 * inc23 * e2 * e3));
        U.store(b.U + i);
        (F64x2::load(b.bandH2 + i) * U / F64x2::load(b.sumE + i)).store(b.bandH2U + i);

        const F64x2 rootP2 = F64x2::load(b.rootP2 + i);
        const F64x2 kickGuard = F64x2::load(b.kick + i);
        ((1.0 - kickGuard) * clamp(((U - rootP2) / (rootP2 + 1e-6) - 0.035) / 0.085, zero, one)).store(b.q + i);
        (polyRel + polyRelSpan * kickGuard).store(b.polyRel + i);

        const F64x2 rFastMean = F64x2::load(b.rFastMean + i);
        const F64x2 dev = F64x2::load(b.eW + i) - rFastMean;
        storePairs(b.beatIn + 2 * i, select(dev > zero, dev * (1.0 - kickGuard), zero), select(dev < zero, -dev, zero));
        (rFastMean + 1e-6).store(b.meanDen + i);

        // A hot signal leaves no room: ease the dry level and the deepest sub-bass the
        // harmonics stand in for.
        const F64x2 a = F64x2::load(b.amount + i);
        const F64x2 dryPeak = F64x2::load(b.dryPeak + i);
        const F64x2 reliefEnv = F64x2::load(b.reliefEnv + i);
        (2.55 * a).store(b.gain + i);
        (2.8 * max(dryPeak - 0.42, zero) + 1.0).store(b.dryDen + i);
        (1.0 - a * select(dryPeak >= F64x2::splat(0.58), min(0.38 * (dryPeak - 0.58), F64x2::splat(0.14)), zero))
            .store(out.gD + i);
        (a * select(reliefEnv >= F64x2::splat(0.22), min(0.75 * (reliefEnv - 0.22), F64x2::splat(0.4)), zero))
            .store(out.rr + i);
    }
}

/// The serial work after the detectors. The polyphony detector and the gate envelope feed
/// each other and run frame by frame at the pace of their chain of divisions, which leaves
/// most of the core idle. So the same loop runs the third-harmonic low-pass of the block and
/// the output stages of the block before: the wet path's high- and low-pass
/// sections, the wet peak limiter and the mix. Each runs skewed (stage k works on frame t - k
/// at step t, two filter sections to a register) so that no stage waits on another of the same
/// step; every stage drains with its block. Scalar values ride in both lanes.
class SerialTail {
public:
    explicit SerialTail(const PsychoacousticBassProcessor& p) noexcept
        : relMono_(F64x2::splat(p.beatRelMonoAlpha)),
          relSpan_(F64x2::splat(p.beatRelPolyAlpha - p.beatRelMonoAlpha)),
          beatAtt_(F64x2::splat(p.beatAttAlpha)),
          polyAtt_(F64x2::splat(p.polyAttAlpha)),
          bandAtt_(F64x2::splat(p.bandAttAlpha)),
          bandRel_(F64x2::splat(p.bandRelAlpha)),
          wetAtt_(F64x2::splat(p.wetVCAAttAlpha)),
          wetRel_(F64x2::splat(p.wetVCARelAlpha)),
          cH3_(SVFLanes::of(p.h3LPCoeffs, p.h3LPCoeffs)),
          cHP_(SVFLanes::of(p.outHPCoeffs, p.outHPCoeffs)),
          cLP_(SVFLanes::of(p.outLPCoeffs, p.outLPCoeffs)) {
        s_.beat = F64x2::of(p.beatPosEnv, p.beatNegEnv);
        s_.polyMix = F64x2::splat(p.polyMix);
        s_.gate = F64x2::splat(p.gateEnv);
        s_.wetPeakEnv = F64x2::splat(p.wetPeakEnv);
        s_.wetPeak = F64x2::splat(0);
        s_.h3ic1 = F64x2::of(p.h3LP1.ic1, p.h3LP2.ic1);
        s_.h3ic2 = F64x2::of(p.h3LP1.ic2, p.h3LP2.ic2);
        s_.hpic1 = F64x2::of(p.outHP1.ic1, p.outHP2.ic1);
        s_.hpic2 = F64x2::of(p.outHP1.ic2, p.outHP2.ic2);
        s_.lpic1 = F64x2::of(p.outLP1.ic1, p.outLP2.ic1);
        s_.lpic2 = F64x2::of(p.outLP1.ic2, p.outLP2.ic2);
        s_.yH3 = s_.yHP = s_.yLP = F64x2::splat(0);
    }

    /// The detector and third-harmonic stages over the block's n frames (into V and gate, and
    /// h3In low-passed in place) and the output stages over `out` (none when out.frames is 0).
    void run(const BassBlock b, int n, const OutputJob out) noexcept {
        State s = s_;
        const int m = out.frames;
        if (m == 0) {
            step<true, false, true>(s, 0, b, n, out);
            for (int t = 1; t < n; ++t) step<true, false, false>(s, t, b, n, out);
            step<true, false, true>(s, n, b, n, out);
        } else {
            // Frames of the detector stages at steps 0...n, of the output stages at 0...m + 3.
            const int steady = std::min(n, m);
            int t = 0;
            for (; t < outDepth - 1; ++t) step<true, true, true>(s, t, b, n, out);
            for (; t < steady; ++t) step<true, true, false>(s, t, b, n, out);
            for (; t < std::max(n + 1, m + outDepth - 1); ++t) step<true, true, true>(s, t, b, n, out);
        }
        s_ = s;
    }

    /// The output stages alone over `out`, after the last block.
    void drain(const BassBlock b, const OutputJob out) noexcept {
        State s = s_;
        int t = 0;
        for (; t < outDepth - 1; ++t) step<false, true, true>(s, t, b, 0, out);
        for (; t < out.frames; ++t) step<false, true, false>(s, t, b, 0, out);
        for (; t < out.frames + outDepth - 1; ++t) step<false, true, true>(s, t, b, 0, out);
        s_ = s;
    }

    /// The largest wet magnitude so far.
    double wetPeak() const noexcept { return s_.wetPeak.lane0(); }

    void saveTo(PsychoacousticBassProcessor& p) const noexcept {
        p.beatPosEnv = s_.beat.lane0();
        p.beatNegEnv = s_.beat.lane1();
        p.polyMix = s_.polyMix.lane0();
        p.gateEnv = s_.gate.lane0();
        p.wetPeakEnv = s_.wetPeakEnv.lane0();
        p.h3LP1 = {s_.h3ic1.lane0(), s_.h3ic2.lane0()};
        p.h3LP2 = {s_.h3ic1.lane1(), s_.h3ic2.lane1()};
        p.outHP1 = {s_.hpic1.lane0(), s_.hpic2.lane0()};
        p.outHP2 = {s_.hpic1.lane1(), s_.hpic2.lane1()};
        p.outLP1 = {s_.lpic1.lane0(), s_.lpic2.lane0()};
        p.outLP2 = {s_.lpic1.lane1(), s_.lpic2.lane1()};
    }

private:
    // Output stages: 0 and 1 the high-pass sections, 2 and 3 the low-pass ones, 4 the limiter
    // and mix.
    static constexpr int outDepth = 5;

    struct State {
        F64x2 beat, polyMix, gate, wetPeakEnv, wetPeak;
        F64x2 h3ic1, h3ic2, hpic1, hpic2, lpic1, lpic2;
        // Filter outputs of the last step.
        F64x2 yH3, yHP, yLP;
    };

    template <bool Detect, bool Output, bool Edge>
    void step(State& s, int t, const BassBlock b, int n, const OutputJob out) const noexcept {
        const F64x2 zero = F64x2::splat(0), one = F64x2::splat(1);
        const State before = s;
        // Every input of a later stage is an output of the step before.
        const F64x2 h3In = lows(F64x2::splat(Detect && (!Edge || t < n) ? b.h3In[t] : 0.0), s.yH3);
        const F64x2 hpIn = lows(F64x2::splat(Output && (!Edge || t < out.frames) ? out.buf.wet[t] : 0.0), s.yHP);
        const F64x2 lpIn = crossed(s.yHP, s.yLP);
        F64x2 wet = highs(s.yLP, s.yLP);

        if (Detect && (!Edge || t < n)) {
            const F64x2 beatRel = relMono_ + relSpan_ * s.polyMix;
            s.beat = follow(s.beat, F64x2::load(b.beatIn + 2 * t), beatAtt_, beatRel);
            const F64x2 low = min(lows(s.beat, s.beat), highs(s.beat, s.beat));
            const F64x2 level = clamp((low / F64x2::splat(b.meanDen[t]) - 0.024) / 0.03, zero, one);
            const F64x2 poly =
                select(F64x2::splat(b.rFastMean[t]) > F64x2::splat(0.01), F64x2::splat(b.q[t]) * level, zero);
            s.polyMix = s.polyMix + (poly - s.polyMix) * select(s.polyMix < poly, polyAtt_, F64x2::splat(b.polyRel[t]));
            const F64x2 V = s.polyMix * s.polyMix * (3.0 - 2.0 * s.polyMix);
            const F64x2 E = V * F64x2::splat(b.U[t]) + (1.0 - V) * F64x2::splat(b.eW[t]);
            s.gate = s.gate + (E - s.gate) * select(s.gate < E, bandAtt_, bandRel_);
            b.V[t] = V.lane0();
            b.gate[t] = s.gate.lane0();
        }
        if constexpr (Detect) {
            s.yH3 = svfStep(cH3_, h3In, s.h3ic1, s.h3ic2);
            if (!Edge || (t >= 1 && t <= n)) b.h3In[t - 1] = s.yH3.lane1();
        }

        if constexpr (Output) {
            s.yHP = svfStep(cHP_, hpIn, s.hpic1, s.hpic2);
            s.yLP = svfStep(cLP_, lpIn, s.lpic1, s.lpic2);
            if (const int j = t - (outDepth - 1); !Edge || (j >= 0 && j < out.frames)) {
                s.wetPeakEnv = follow(s.wetPeakEnv, fabs(wet), wetAtt_, wetRel_);
                // A branch, not a select: the division is rarely needed and would compete with
                // the detector's.
                if (s.wetPeakEnv.lane0() > 0.3) wet = wet * (0.3 / s.wetPeakEnv);
                const F64x2 xs = F64x2::load(out.x + 2 * j);
                const F64x2 relief = F64x2::load(out.buf.relief + 2 * j);
                (wet + F64x2::splat(out.buf.gD[j]) * (xs - F64x2::splat(out.buf.rr[j]) * relief)).store(out.x + 2 * j);
                s.wetPeak = max(s.wetPeak, fabs(wet));
            }
        }

        if constexpr (Edge) {
            if constexpr (Detect) {
                const Mask64x2 h = hasFrame(F64x2::of(0, 1), t, n);
                s.h3ic1 = select(h, s.h3ic1, before.h3ic1);
                s.h3ic2 = select(h, s.h3ic2, before.h3ic2);
            }
            if constexpr (Output) {
                const Mask64x2 hp = hasFrame(F64x2::of(0, 1), t, out.frames);
                const Mask64x2 lp = hasFrame(F64x2::of(2, 3), t, out.frames);
                s.hpic1 = select(hp, s.hpic1, before.hpic1);
                s.hpic2 = select(hp, s.hpic2, before.hpic2);
                s.lpic1 = select(lp, s.lpic1, before.lpic1);
                s.lpic2 = select(lp, s.lpic2, before.lpic2);
            }
        }
    }

    F64x2 relMono_, relSpan_, beatAtt_, polyAtt_, bandAtt_, bandRel_, wetAtt_, wetRel_;
    SVFLanes cH3_, cHP_, cLP_;
    State s_;
};

} // namespace tavrix::bass
