#pragma once
// The analysis stage of the bass processor: the low band as an analytic signal (mono sum,
// high-pass, low-pass and the Hilbert pair), then split into its three sub-bands.

#include "Tavrix/DSP/BassBlock.hpp"

#include <cstddef>

namespace tavrix::bass {

/// The analysis filters of one call: mono sum, 20 Hz high-pass, eighth-order low-pass at T,
/// then the Hilbert pair (I and Q side by side).
///
/// Frame after frame, each filter would wait for the one before it. Here stage k works on
/// frame t - k at step t, so the stages of a step depend only on the step before and run side
/// by side: stages 0 to 4 are the five low-band filters, two to a register (the last one in
/// both lanes), stages 5 to 8 the Hilbert allpasses. The pipeline runs across the blocks of a
/// call and drains at its end; a stage without a frame at a step keeps its state.
class AnalysisPipeline {
public:
    static constexpr int depth = 9;

    AnalysisPipeline(const PsychoacousticBassProcessor& p, const double* in, int frameCount) noexcept
        : in_(in), frames_(frameCount), cA_(SVFLanes::of(p.subHPCoeffs, p.topLP1Coeffs)),
          cB_(SVFLanes::of(p.topLP2Coeffs, p.topLP1Coeffs)), cC_(SVFLanes::of(p.topLP2Coeffs, p.topLP2Coeffs)) {
        const Allpass1State* const I[4] = {&p.hI1, &p.hI2, &p.hI3, &p.hI4};
        const Allpass1State* const Q[4] = {&p.hQ1, &p.hQ2, &p.hQ3, &p.hQ4};
        const double cI[4] = {p.hAI1, p.hAI2, p.hAI3, p.hAI4};
        const double cQ[4] = {p.hAQ1, p.hAQ2, p.hAQ3, p.hAQ4};
        for (int k = 0; k < 4; ++k) {
            cH_[k] = F64x2::of(cI[k], cQ[k]);
            s_.x1[k] = F64x2::of(I[k]->x1, Q[k]->x1);
            s_.y1[k] = F64x2::of(I[k]->y1, Q[k]->y1);
        }
        s_.ic1A = F64x2::of(p.subHP.ic1, p.top1.ic1);
        s_.ic2A = F64x2::of(p.subHP.ic2, p.top1.ic2);
        s_.ic1B = F64x2::of(p.top2.ic1, p.top3.ic1);
        s_.ic2B = F64x2::of(p.top2.ic2, p.top3.ic2);
        s_.ic1C = F64x2::splat(p.top4.ic1);
        s_.ic2C = F64x2::splat(p.top4.ic2);
        s_.yA = s_.yB = s_.yC = F64x2::splat(0);
        for (int t = 0; t < depth - 1; ++t) step<true>(s_, t, nullptr, 0);
    }

    /// Completes frames [start, start + n) into zW (indexed from start).
    void run(double* zW, int start, int n) noexcept {
        const int end = start + n + depth - 1;
        int t = start + depth - 1;
        State s = s_;
        for (const int steady = std::min(end, frames_); t < steady; ++t) step<false>(s, t, zW, start);
        for (; t < end; ++t) step<true>(s, t, zW, start);
        s_ = s;
    }

    /// After the last frame: the filter states back into the processor.
    void saveTo(PsychoacousticBassProcessor& p) const noexcept {
        p.subHP = {s_.ic1A.lane0(), s_.ic2A.lane0()};
        p.top1 = {s_.ic1A.lane1(), s_.ic2A.lane1()};
        p.top2 = {s_.ic1B.lane0(), s_.ic2B.lane0()};
        p.top3 = {s_.ic1B.lane1(), s_.ic2B.lane1()};
        p.top4 = {s_.ic1C.lane0(), s_.ic2C.lane0()};
        Allpass1State* const I[4] = {&p.hI1, &p.hI2, &p.hI3, &p.hI4};
        Allpass1State* const Q[4] = {&p.hQ1, &p.hQ2, &p.hQ3, &p.hQ4};
        for (int k = 0; k < 4; ++k) {
            *I[k] = {s_.x1[k].lane0(), s_.y1[k].lane0()};
            *Q[k] = {s_.x1[k].lane1(), s_.y1[k].lane1()};
        }
    }

private:
    struct State {
        F64x2 ic1A, ic2A, ic1B, ic2B, ic1C, ic2C;
        F64x2 x1[4], y1[4];
        // Filter outputs of the last step (the allpasses' are their y1).
        F64x2 yA, yB, yC;
    };

    bool stageHasFrame(int stage, int t) const noexcept { return t - stage >= 0 && t - stage < frames_; }

    /// zW holds the frames from `start` on.
    template <bool Edge> void step(State& s, int t, double* zW, int start) const noexcept {
        const State before = s;
        const double m = !Edge || t < frames_ ? (in_[2 * t] + in_[2 * t + 1]) / 2 : 0.0;
        // Every input is an output of the step before.
        const F64x2 xA = lows(F64x2::splat(m), s.yA);
        const F64x2 xB = crossed(s.yA, s.yB);
        const F64x2 xC = highs(s.yB, s.yB);
        const F64x2 h[4] = {lows(s.yC, s.yC), s.y1[0], s.y1[1], s.y1[2]};
        s.yA = svfStep(cA_, xA, s.ic1A, s.ic2A);
        s.yB = svfStep(cB_, xB, s.ic1B, s.ic2B);
        s.yC = svfStep(cC_, xC, s.ic1C, s.ic2C);
        for (int k = 0; k < 4; ++k) allpass1(cH_[k], h[k], s.x1[k], s.y1[k]);

        if constexpr (Edge) {
            const Mask64x2 a = hasFrame(F64x2::of(0, 1), t, frames_);
            const Mask64x2 b = hasFrame(F64x2::of(2, 3), t, frames_);
            s.ic1A = select(a, s.ic1A, before.ic1A);
            s.ic2A = select(a, s.ic2A, before.ic2A);
            s.ic1B = select(b, s.ic1B, before.ic1B);
            s.ic2B = select(b, s.ic2B, before.ic2B);
            if (!stageHasFrame(4, t)) {
                s.ic1C = before.ic1C;
                s.ic2C = before.ic2C;
            }
            for (int k = 0; k < 4; ++k) {
                if (!stageHasFrame(5 + k, t)) {
                    s.x1[k] = before.x1[k];
                    s.y1[k] = before.y1[k];
                }
            }
            if (zW == nullptr || !stageHasFrame(depth - 1, t)) return;
        }
        s.y1[3].store(zW + 2 * (t - (depth - 1) - start));
    }

    const double* in_;
    int frames_;
    SVFLanes cA_, cB_, cC_;
    F64x2 cH_[4];
    State s_;
};

/// Block 1 takes the low part of the split at S, then the band M...S; block 3 below M; block 2
/// (S...T) is aligned with them by the first-order allpass of the split at M. Real and
/// imaginary parts side by side.
inline void splitBands(PsychoacousticBassProcessor& p, const BassBlock b, int n) noexcept {
    const F64x2 cS1 = F64x2::splat(p.ellipA0_1Coeff);
    const AllpassSection cS2 = AllpassSection::of(p.ellipA0_2Coeffs), cS3 = AllpassSection::of(p.ellipA1_2Coeffs);
    const F64x2 cM1 = F64x2::splat(p.childAP1Coeff);
    const AllpassSection cM2 = AllpassSection::of(p.childA1_2Coeffs);
    Ellip5SplitState& e5 = p.ellip5;
    Ellip3AndAlignState& e3 = p.ellip3;
    DoublePair* const states[] = {&e5.a0_1x1, &e5.a0_1y1, &e5.a0_2ic1, &e5.a0_2ic2, &e5.a1_2ic1, &e5.a1_2ic2,
                                  &e3.cA0x1,  &e3.cA0y1,  &e3.cS1_1,   &e3.cS1_2,   &e3.hAx1,    &e3.hAy1};
    F64x2 s[std::size(states)];
    for (size_t k = 0; k < std::size(states); ++k) s[k] = loadPair(*states[k]);
    F64x2 &s1x1 = s[0], &s1y1 = s[1], &s2ic1 = s[2], &s2ic2 = s[3], &s3ic1 = s[4], &s3ic2 = s[5];
    F64x2 &m1x1 = s[6], &m1y1 = s[7], &m2ic1 = s[8], &m2ic2 = s[9], &alignX1 = s[10], &alignY1 = s[11];
    for (int i = 0; i < n; ++i) {
        // Fifth-order split at S.
        const F64x2 x = F64x2::load(b.zW + 2 * i);
        const F64x2 A0 = allpass2(cS2, allpass1(cS1, x, s1x1, s1y1), s2ic1, s2ic2);
        const F64x2 A1 = allpass2(cS3, x, s3ic1, s3ic2);
        const F64x2 low = (A0 + A1) * 0.5;
        const F64x2 high = (A0 - A1) * 0.5;
        // Third-order split of the low part at M.
        const F64x2 B0 = allpass1(cM1, low, m1x1, m1y1);
        const F64x2 B1 = allpass2(cM2, low, m2ic1, m2ic2);
        ((B0 + B1) * 0.5).store(b.z1 + 2 * i);
        ((B0 - B1) * 0.5).store(b.z2 + 2 * i);
        allpass1(cM1, high, alignX1, alignY1).store(b.z3 + 2 * i);
    }
    for (size_t k = 0; k < std::size(states); ++k) storePair(*states[k], s[k]);
}

} // namespace tavrix::bass
