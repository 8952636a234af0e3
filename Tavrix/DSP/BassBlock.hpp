#pragma once
// What every pass of the psychoacoustic bass processor shares: two-lane steps of its filters
// and followers, and the block buffers carved from the caller's scratch.
//
// process runs the per-frame work as passes over blocks of 64 frames. What does not depend on
// a loop-carried envelope (magnitudes, harmonics, coherence and excess terms, gains) is
// computed two frames at a time; the recursions run frame by frame, independent ones side by
// side in one register, and the long serial chains are skewed into pipelines so that no step
// waits on another of the same iteration. Every value is computed by the same operations in
// the same order as in a single per-frame loop, so the output is bit for bit that loop's; it
// takes less than half that loop's time (bench_DSPKernels, BM_Bass*).
//
// Included only by the files that build the passes (BassBlockPasses.hpp); audio thread only.

#include "Tavrix/DSP/F64x2.hpp"
#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"

#include <initializer_list>
#include <iterator>

namespace tavrix::bass {

inline F64x2 loadPair(const DoublePair& p) noexcept { return F64x2::load(p.data()); }
inline void storePair(DoublePair& p, F64x2 v) noexcept { v.store(p.data()); }

/// y = c (y1 - x) + x1
inline F64x2 allpass1(F64x2 c, F64x2 x, F64x2& x1, F64x2& y1) noexcept {
    const F64x2 y = c * (y1 - x) + x1;
    x1 = x;
    y1 = y;
    return y;
}

/// svfStep's integrators on two lanes (see SVFCoeffs.hpp): advances ic1 and ic2, gives bp and lp.
inline void integrate(F64x2 a1, F64x2 a2, F64x2 a3, F64x2 x, F64x2& ic1, F64x2& ic2, F64x2& bp, F64x2& lp) noexcept {
    const F64x2 e = x - ic2;
    bp = a1 * ic1 + a2 * e;
    lp = ic2 + a2 * ic1 + a3 * e;
    ic1 = 2.0 * bp - ic1;
    ic2 = 2.0 * lp - ic2;
}

/// svfStep on two lanes, each with coefficients of its own.
struct SVFLanes {
    F64x2 a1, a2, a3, m0, m1, m2;
    static SVFLanes of(const SVFCoeffs& c0, const SVFCoeffs& c1) noexcept {
        return {F64x2::of(c0.a1, c1.a1), F64x2::of(c0.a2, c1.a2), F64x2::of(c0.a3, c1.a3),
                F64x2::of(c0.m0, c1.m0), F64x2::of(c0.m1, c1.m1), F64x2::of(c0.m2, c1.m2)};
    }
};

inline F64x2 svfStep(const SVFLanes& c, F64x2 x, F64x2& ic1, F64x2& ic2) noexcept {
    F64x2 bp, lp;
    integrate(c.a1, c.a2, c.a3, x, ic1, ic2, bp, lp);
    return c.m0 * x + c.m1 * bp + c.m2 * lp;
}

/// What the SVF's band-pass turned allpass reads of its coefficients, 2 k premultiplied as its
/// step does.
struct AllpassSection {
    F64x2 a1, a2, a3, twoK;
    static AllpassSection of(const SVFCoeffs& c) noexcept {
        return {F64x2::splat(c.a1), F64x2::splat(c.a2), F64x2::splat(c.a3), F64x2::splat(2 * c.k)};
    }
};

/// y = x - 2 k bp
inline F64x2 allpass2(const AllpassSection& c, F64x2 x, F64x2& ic1, F64x2& ic2) noexcept {
    F64x2 bp, lp;
    integrate(c.a1, c.a2, c.a3, x, ic1, ic2, bp, lp);
    return x - c.twoK * bp;
}

/// One-pole follower with separate rising and falling coefficients: env + (x - env) c.
inline F64x2 follow(F64x2 env, F64x2 x, F64x2 rise, F64x2 fall) noexcept {
    return env + (x - env) * select(x > env, rise, fall);
}

/// The same step with the coefficient first: env + c (x - env).
inline F64x2 smooth(F64x2 env, F64x2 x, F64x2 rise, F64x2 fall) noexcept {
    return env + select(x > env, rise, fall) * (x - env);
}

/// Lane 0 holds a, lane 1 the lane 0 of b.
inline F64x2 join(double a, F64x2 b) noexcept { return lows(F64x2::splat(a), b); }

/// Both lanes hold std::max of the lanes of v.
inline F64x2 laneMax(F64x2 v) noexcept { return max(lows(v, v), highs(v, v)); }

/// In a pipeline where stage k works on frame t - k at step t: whether the stage of each lane
/// has a frame at this step. A stage without one keeps its state.
inline Mask64x2 hasFrame(F64x2 stage, int t, int frames) noexcept {
    return (stage <= F64x2::splat(t)) & (stage > F64x2::splat(t - frames));
}

/// The real and imaginary parts of frames i and i + 1 of an interleaved analytic signal.
inline void loadParts(const double* z, F64x2& re, F64x2& im) noexcept {
    const F64x2 f0 = F64x2::load(z);
    const F64x2 f1 = F64x2::load(z + 2);
    re = lows(f0, f1);
    im = highs(f0, f1);
}

/// Frames i and i + 1 of a buffer of pairs from their first and second values.
inline void storePairs(double* z, F64x2 first, F64x2 second) noexcept {
    lows(first, second).store(z);
    highs(first, second).store(z + 2);
}

inline F64x2 magnitude(F64x2 re, F64x2 im) noexcept { return sqrt(re * re + im * im); }

/// e cos 2phi of z = (re, im) with magnitude e.
inline F64x2 harmonic2(F64x2 re, F64x2 im, F64x2 e) noexcept { return (re * re - im * im) / (e + 1e-7); }

/// e cos 3phi.
inline F64x2 harmonic3(F64x2 re, F64x2 im, F64x2 e) noexcept {
    return re * (re * re - 3.0 * im * im) / (e * e + 1e-14);
}

/// What the output stages read of a block.
struct OutputBuffers {
    double* wet; // before the band limits
    double* gD;
    double* rr;
    double* relief; // the sub-relief low-pass, (left, right)
};

/// A block waiting for the output stages.
struct OutputJob {
    OutputBuffers buf;
    double* x;
    int frames;
};

/// The block's buffers, carved from the caller's scratch; pairs are interleaved per frame.
struct BassBlock {
    // Analytic signals of the whole band and of sub-bands 1 (lowest) to 3.
    double* zW;
    double* z1;
    double* z2;
    double* z3;
    // Coherence products (den12, den23), (re12, im12), (re23, im23), then their smoothed sums.
    double* cohDen;
    double* coh12;
    double* coh23;
    double* beatIn; // (pos, neg) of the beat envelopes
    double* eW;
    double* e1;
    double* e2;
    double* e3;
    double* h2W;    // the whole band's second harmonic
    double* bandH2; // the sub-bands' second harmonics combined, before the level match
    double* bandH3; // the sub-bands' third harmonics combined
    double* h3In;   // the whole band's third harmonic, then low-passed
    double* kick;   // the transient measure s, then the kick guard
    double* rootP2;
    double* sumP; // P2 + 2 e1 e3
    double* sumE; // e1 + e2 + e3 + 1e-7
    double* amount;
    double* rFastMean;
    double* dryPeak;
    double* reliefEnv;
    double* inc12; // incoherence of sub-bands 1 and 2
    double* inc23;
    double* q; // (1 - kick guard) times the excess term of the polyphony measure
    double* polyRel;
    double* meanDen; // rFastMean + 1e-6
    double* U;
    double* bandH2U; // bandH2 matched to the level U
    double* gain;    // 2.55 a
    double* dryDen;  // 2.8 max(dry peak - 0.42, 0) + 1
    double* V;
    double* gate;
    OutputBuffers out[2];
};

inline constexpr double* BassBlock::*pairBuffers[] = {&BassBlock::zW,    &BassBlock::z1,     &BassBlock::z2,
                                               &BassBlock::z3,    &BassBlock::cohDen, &BassBlock::coh12,
                                               &BassBlock::coh23, &BassBlock::beatIn};
inline constexpr double* BassBlock::*singleBuffers[] = {
    &BassBlock::eW,        &BassBlock::e1,      &BassBlock::e2,        &BassBlock::e3,     &BassBlock::h2W,
    &BassBlock::bandH2,    &BassBlock::bandH3,  &BassBlock::h3In,      &BassBlock::kick,   &BassBlock::rootP2,
    &BassBlock::sumP,      &BassBlock::sumE,    &BassBlock::amount,    &BassBlock::rFastMean, &BassBlock::dryPeak,
    &BassBlock::reliefEnv, &BassBlock::q,       &BassBlock::polyRel,   &BassBlock::meanDen, &BassBlock::U,
    &BassBlock::bandH2U,   &BassBlock::gain,    &BassBlock::dryDen,    &BassBlock::V,      &BassBlock::gate,
    &BassBlock::inc12,     &BassBlock::inc23};
inline constexpr double* OutputBuffers::*outputSingles[] = {&OutputBuffers::wet, &OutputBuffers::gD,
                                                            &OutputBuffers::rr};
static_assert(PsychoacousticBassProcessor::scratchDoubles ==
              (2 * std::size(pairBuffers) + std::size(singleBuffers) + 2 * (std::size(outputSingles) + 2)) *
                  PsychoacousticBassProcessor::blockFrames);

inline BassBlock carve(double* scratch) noexcept {
    constexpr int B = PsychoacousticBassProcessor::blockFrames;
    BassBlock b;
    double* next = scratch;
    for (double* BassBlock::*pair : pairBuffers) {
        b.*pair = next;
        next += 2 * B;
    }
    for (double* BassBlock::*single : singleBuffers) {
        b.*single = next;
        next += B;
    }
    for (OutputBuffers& out : b.out) {
        for (double* OutputBuffers::*single : outputSingles) {
            out.*single = next;
            next += B;
        }
        out.relief = next;
        next += 2 * B;
    }
    return b;
}

/// Frame n of each buffer, which the two-frame passes read when n is odd, becomes a defined 0.
inline void padOddFrame(int n, std::initializer_list<double*> singles, std::initializer_list<double*> pairs) noexcept {
    if (n % 2 == 0) return;
    for (double* b : singles) b[n] = 0;
    for (double* b : pairs) b[2 * n] = b[2 * n + 1] = 0;
}

} // namespace tavrix::bass
