#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"

#include "Tavrix/DSP/CPUFeatures.hpp"
#include "Tavrix/DSP/F64x2.hpp"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <numbers>

namespace tavrix {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double sqrt2 = 1.4142135623730951;

inline double smoothingAlpha(double tauSec, double fs) { return 1 - std::exp(-1 / (tauSec * fs)); }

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

namespace {

// process runs the per-frame work as passes over blocks of 64 frames. What does not depend on
// a loop-carried envelope (magnitudes, harmonics, coherence and excess terms, gains) is
// computed two frames at a time; the recursions run frame by frame, independent ones side by
// side in one register, and the long serial chains are skewed into pipelines so that no step
// waits on another of the same iteration. Every value is computed by the same operations in
// the same order as in a single per-frame loop, so the output is bit for bit that loop's; it
// takes less than half that loop's time (bench_DSPKernels, BM_Bass*).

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

constexpr double* BassBlock::*pairBuffers[] = {&BassBlock::zW,    &BassBlock::z1,     &BassBlock::z2,
                                               &BassBlock::z3,    &BassBlock::cohDen, &BassBlock::coh12,
                                               &BassBlock::coh23, &BassBlock::beatIn};
constexpr double* BassBlock::*singleBuffers[] = {
    &BassBlock::eW,        &BassBlock::e1,      &BassBlock::e2,        &BassBlock::e3,     &BassBlock::h2W,
    &BassBlock::bandH2,    &BassBlock::bandH3,  &BassBlock::h3In,      &BassBlock::kick,   &BassBlock::rootP2,
    &BassBlock::sumP,      &BassBlock::sumE,    &BassBlock::amount,    &BassBlock::rFastMean, &BassBlock::dryPeak,
    &BassBlock::reliefEnv, &BassBlock::q,       &BassBlock::polyRel,   &BassBlock::meanDen, &BassBlock::U,
    &BassBlock::bandH2U,   &BassBlock::gain,    &BassBlock::dryDen,    &BassBlock::V,      &BassBlock::gate,
    &BassBlock::inc12,     &BassBlock::inc23};
constexpr double* OutputBuffers::*outputSingles[] = {&OutputBuffers::wet, &OutputBuffers::gD, &OutputBuffers::rr};
static_assert(PsychoacousticBassProcessor::scratchDoubles ==
              (2 * std::size(pairBuffers) + std::size(singleBuffers) + 2 * (std::size(outputSingles) + 2)) *
                  PsychoacousticBassProcessor::blockFrames);

BassBlock carve(double* scratch) noexcept {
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
void padOddFrame(int n, std::initializer_list<double*> singles, std::initializer_list<double*> pairs) noexcept {
    if (n % 2 == 0) return;
    for (double* b : singles) b[n] = 0;
    for (double* b : pairs) b[2 * n] = b[2 * n + 1] = 0;
}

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
void splitBands(PsychoacousticBassProcessor& p, const BassBlock b, int n) noexcept {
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

/// Magnitudes, harmonics and the terms of the transient, coherence and excess measures.
void measureBands(const BassBlock b, int n) noexcept {
    const F64x2 zero = F64x2::splat(0), one = F64x2::splat(1);
    for (int i = 0; i < n; i += 2) {
        F64x2 reW, imW, re1, im1, re2, im2, re3, im3;
        loadParts(b.zW + 2 * i, reW, imW);
        loadParts(b.z1 + 2 * i, re1, im1);
        loadParts(b.z2 + 2 * i, re2, im2);
        loadParts(b.z3 + 2 * i, re3, im3);
        const F64x2 eW = magnitude(reW, imW);
        const F64x2 e1 = magnitude(re1, im1);
        const F64x2 e2 = magnitude(re2, im2);
        const F64x2 e3 = magnitude(re3, im3);
        eW.store(b.eW + i);
        e1.store(b.e1 + i);
        e2.store(b.e2 + i);
        e3.store(b.e3 + i);

        harmonic2(reW, imW, eW).store(b.h2W + i);
        (harmonic2(re3, im3, e3) + harmonic2(re1, im1, e1) - harmonic2(re2, im2, e2)).store(b.bandH2 + i);
        (0.08 * harmonic3(re3, im3, e3) + 0.25 * harmonic3(re2, im2, e2) + 0.48 * harmonic3(re1, im1, e1))
            .store(b.bandH3 + i);
        (0.5 * harmonic3(reW, imW, eW)).store(b.h3In + i);

        // The whole-band envelope running ahead of the sub-bands marks a transient (a kick).
        const F64x2 sum = e1 + e2 + e3;
        clamp(3.5 * (eW - 1.15 * sum) / (eW + 1e-5), zero, one).store(b.kick + i);
        (sum + 1e-7).store(b.sumE + i);

        storePairs(b.cohDen + 2 * i, e1 * e2, e2 * e3);
        storePairs(b.coh12 + 2 * i, re1 * re2 + im1 * im2, im1 * re2 - re1 * im2);
        storePairs(b.coh23 + 2 * i, re2 * re3 + im2 * im3, im2 * re3 - re2 * im3);

        const F64x2 P2 = e1 * e1 + e2 * e2 + e3 * e3;
        sqrt(P2).store(b.rootP2 + i);
        (P2 + 2.0 * e1 * e3).store(b.sumP + i);
    }
}

/// The recursions that need nothing of the polyphony detector: the amount ramp, the mean and
/// dry peak, the kick guard, the sub-relief low-pass and envelope and the coherence sums.
/// Returns the amount after the block.
double followDetectors(PsychoacousticBassProcessor& p, const BassBlock b, double* reliefOut, const double* x, int n,
                       double a, bool amountRamps) noexcept {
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
void prepareDetector(const PsychoacousticBassProcessor& p, const BassBlock b, const OutputBuffers out,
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

/// The harmonics mixed by the polyphony weight V, gated and level-limited: the wet signal
/// before the band limits.
void synthesize(const BassBlock b, const OutputBuffers out, int n) noexcept {
    const F64x2 zero = F64x2::splat(0);
    for (int i = 0; i < n; i += 2) {
        const F64x2 V = F64x2::load(b.V + i);
        const F64x2 gate = F64x2::load(b.gate + i);
        const F64x2 H2 = F64x2::load(b.bandH2U + i) * V + F64x2::load(b.h2W + i) * (1.0 - V);
        const F64x2 H3 = F64x2::load(b.bandH3 + i) * V + F64x2::load(b.h3In + i) * (1.0 - V);
        // Half gain at an envelope of 0.015: a steep gate that keeps noise out of the wet path.
        const F64x2 gq = min(gate, F64x2::splat(16));
        const F64x2 y = gq * gq * gq * gq;
        const F64x2 G = select(gate > F64x2::splat(1e-9), y / (y + 5.0625e-8), zero);
        (F64x2::load(b.gain + i) * G / (4.6 * gate + 1.0) / F64x2::load(b.dryDen + i) * (H2 + H3)).store(out.wet + i);
    }
}

/// Every block of a call: advances the amount `a` and gives the largest wet magnitude.
inline double runBlocks(PsychoacousticBassProcessor& p, double* work, const double* dry, double* scratch,
                        int frameCount, double& a, bool amountRamps) noexcept TAVRIX_NONBLOCKING {
    constexpr int blockFrames = PsychoacousticBassProcessor::blockFrames;
    const BassBlock b = carve(scratch);
    AnalysisPipeline analysis(p, dry != nullptr ? dry : work, frameCount);
    SerialTail tail(p);
    // The output stages of a block run with the next one; blocks alternate buffer sets.
    OutputJob pending{b.out[1], work, 0};

    for (int start = 0, set = 0; start < frameCount; start += blockFrames, set ^= 1) {
        const int n = std::min(blockFrames, frameCount - start);
        double* x = work + 2 * start;
        const OutputBuffers& out = b.out[set];

        analysis.run(b.zW, start, n);
        splitBands(p, b, n);
        padOddFrame(n, {}, {b.zW, b.z1, b.z2, b.z3});
        measureBands(b, n);
        a = followDetectors(p, b, out.relief, x, n, a, amountRamps);
        padOddFrame(n, {b.amount, b.rFastMean, b.dryPeak, b.reliefEnv}, {});
        prepareDetector(p, b, out, n);
        tail.run(b, n, pending);
        padOddFrame(n, {b.V, b.gate, b.h3In}, {});
        synthesize(b, out, n);
        pending = {out, x, n};
    }
    tail.drain(b, pending);
    analysis.saveTo(p);
    tail.saveTo(p);
    return tail.wetPeak();
}

// Two copies of the whole call, everything inlined: the one for AVX2 takes the three-operand
// encoding, which saves the register copies of the two-operand one (about 5 % in
// bench_DSPKernels).

__attribute__((flatten)) double runBlocksPortable(PsychoacousticBassProcessor& p, double* work, const double* dry,
                                                  double* scratch, int frameCount, double& a,
                                                  bool amountRamps) noexcept TAVRIX_NONBLOCKING {
    return runBlocks(p, work, dry, scratch, frameCount, a, amountRamps);
}

#if defined(__x86_64__)

__attribute__((target("avx2"), flatten)) double runBlocksAVX2(PsychoacousticBassProcessor& p, double* work,
                                                              const double* dry, double* scratch, int frameCount,
                                                              double& a, bool amountRamps) noexcept TAVRIX_NONBLOCKING {
    return runBlocks(p, work, dry, scratch, frameCount, a, amountRamps);
}

#endif

} // namespace

bool PsychoacousticBassProcessor::isPathAvailable(BassKernelPath path) noexcept TAVRIX_NONBLOCKING {
    return path == BassKernelPath::portable || hasAVX2();
}

void PsychoacousticBassProcessor::process(double* work, const double* dry, double* scratch, int frameCount,
                                          float& activity) noexcept TAVRIX_NONBLOCKING {
    processOn(hasAVX2() ? BassKernelPath::avx2 : BassKernelPath::portable, work, dry, scratch, frameCount, activity);
}

void PsychoacousticBassProcessor::processOn(BassKernelPath path, double* work, const double* dry, double* scratch,
                                            int frameCount, float& activity) noexcept TAVRIX_NONBLOCKING {
    if (frameCount <= 0 || !isRunning) return;

    if (std::fabs(targetCutoffHz - currentCutoffHz) > 0.05) {
        const double c = currentCutoffHz + 0.25 * (targetCutoffHz - currentCutoffHz);
        setCutoff(std::fabs(targetCutoffHz - c) < 0.1 ? targetCutoffHz : c);
    }

    double a = currentAmount;
    const bool amountRamps = !(std::fabs(a - targetAmount) < 1e-6);
    if (!amountRamps) a = targetAmount;

#if defined(__x86_64__)
    const double wetPeak = path == BassKernelPath::avx2 && hasAVX2()
                               ? runBlocksAVX2(*this, work, dry, scratch, frameCount, a, amountRamps)
                               : runBlocksPortable(*this, work, dry, scratch, frameCount, a, amountRamps);
#else
    (void)path;
    const double wetPeak = runBlocksPortable(*this, work, dry, scratch, frameCount, a, amountRamps);
#endif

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
