#include "Tavrix/DSP/BandCascadeKernels.hpp"

#include "Tavrix/DSP/F64x2.hpp"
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

namespace {

// The dynamic band runs three chains side by side. Each is a long dependent chain on its own
// (the detector filter, the coefficient glide with its division per frame, the band's filter),
// but the detector only needs the band's input and the glide only the gain law's decision, so
// while the band filters control block j, the glide makes the coefficients of block j + 1 and
// the detector measures block j + 2. Every value is computed with the same operations in the
// same order as block by block; only the interleaving differs.

/// One frame's filter coefficients as the glide leaves them for the filter, each in both lanes.
struct FrameCoeffs {
    F64x2 a1, a2, a3, m0, m1, m2;

    static FrameCoeffs of(const SVFCoeffs& c) noexcept TAVRIX_NONBLOCKING {
        return {F64x2::splat(c.a1), F64x2::splat(c.a2), F64x2::splat(c.a3),
                F64x2::splat(c.m0), F64x2::splat(c.m1), F64x2::splat(c.m2)};
    }
};

/// SVFGlide::step with every value in both lanes, so that its coefficients come out ready for
/// the two-lane filter without a shuffle.
struct LaneGlide {
    F64x2 g, k, m0, m1, m2;
    F64x2 r, kStep, m0Step, m1Step, m2Step;
    F64x2 minK = F64x2::splat(SVFCoeffs::minK);

    static LaneGlide of(const SVFGlide& glide) noexcept TAVRIX_NONBLOCKING {
        const SVFCoeffs& c = glide.at();
        const SVFGlide::Rates s = glide.rates();
        return {F64x2::splat(c.g),  F64x2::splat(c.k), F64x2::splat(c.m0), F64x2::splat(c.m1),
                F64x2::splat(c.m2), F64x2::splat(s.g), F64x2::splat(s.k),  F64x2::splat(s.m0),
                F64x2::splat(s.m1), F64x2::splat(s.m2)};
    }

    void step(FrameCoeffs& out) noexcept TAVRIX_NONBLOCKING {
        g = g * r;
        k = max(k + kStep, minK);
        out.a1 = 1.0 / ((g + k) * g + 1.0);
        out.a2 = g * out.a1;
        out.a3 = g * out.a2;
        m0 = m0 + m0Step;
        m1 = m1 + m1Step;
        m2 = m2 + m2Step;
        out.m0 = m0;
        out.m1 = m1;
        out.m2 = m2;
    }

    /// Hands the values reached back to the glide they came from.
    void resume(SVFGlide& glide) const noexcept TAVRIX_NONBLOCKING {
        SVFCoeffs c = glide.at();
        c.g = g.lane0();
        c.k = k.lane0();
        c.m0 = m0.lane0();
        c.m1 = m1.lane0();
        c.m2 = m2.lane0();
        glide.resume(c);
    }
};

constexpr int maxControlFrames = 64;

/// What the gain law decided for one control block: glide from the current filter to the
/// block's design, or keep the current filter.
struct BlockPlan {
    int frames = 0;
    bool glides = false;
    bool ramped = false;
    int rampFrames = 0;
    SVFGlide glide;
    SVFCoeffs design;
    FrameCoeffs fixed{};
};

/// The detector's output over one control block: the sum of squares and the peak.
struct Measure {
    double sumSq = 0;
    double peak = 0;
};

/// The gain law: the envelopes and the smoothed change, once per control block, and the
/// bookkeeping of the current filter and the take-step ramp.
class GainLaw {
public:
    GainLaw(DynamicBandRTState& rt, SVFCoeffs& current, int& rampRemaining, double Ts, int B) noexcept
        TAVRIX_NONBLOCKING : rt_(rt),
                             spec_(rt.spec),
                             current_(current),
                             rampRemaining_(rampRemaining),
                             Ts_(Ts),
                             B_(B),
                             range_(spec_.dynamicRangeDB),
                             absRange_(std::fabs(range_)),
                             absRangeD_(std::max(absRange_, 0.05)),
                             usable_(std::isfinite(spec_.thresholdDB) && std::isfinite(range_) && absRange_ >= 0.05),
                             full_(decays(B * Ts)) {}

    /// Steps 2 to 9 for a block of n frames, and the glide it asks for.
    void plan(int n, Measure m, BlockPlan& p) noexcept TAVRIX_NONBLOCKING {
        const double T = n * Ts_;
        const Decay d = n == B_ ? full_ : decays(T);

        // 2.-3. Envelopes.
        rt_.rmsSqEnv += (m.sumSq / n - rt_.rmsSqEnv) * (1 - d.rms);
        if (!(rt_.rmsSqEnv >= 1e-22) || !std::isfinite(rt_.rmsSqEnv)) rt_.rmsSqEnv = 0;
        const double peakCoeff = rt_.peakEnv < m.peak ? d.attack : d.release;
        rt_.peakEnv += (m.peak - rt_.peakEnv) * (1 - peakCoeff);
        if (!(rt_.peakEnv >= 1e-12) || !std::isfinite(rt_.peakEnv)) rt_.peakEnv = 0;

        // 4. Level.
        const double L = std::max(std::sqrt(rt_.rmsSqEnv), 0.7071067811865476 * rt_.peakEnv);
        const double levelDB = L > 1e-9 ? 20 * std::log10(L) : -180;

        // 5. 2:1 above the threshold with a 6 dB soft knee, limited to the range.
        double target = 0;
        if (usable_ && std::isfinite(levelDB)) {
            const double over = levelDB - spec_.thresholdDB;
            const double knee = over <= -3 ? 0 : (over < 3 ? (over + 3) * (over + 3) / 12 : over);
            target = std::min(0.5 * knee, absRange_);
            if (range_ < 0) target = -target;
        }

        // 6. Sustain memory: how much of the range has been in use lately.
        const double ratio = std::min(std::fabs(target) / absRangeD_, 1.0);
        const double sustainCoeff = ratio > rt_.sustainMemory ? d.sustainUp : d.sustainDown;
        rt_.sustainMemory += (ratio - rt_.sustainMemory) * (1 - sustainCoeff);

        // 7. Fast away from zero, slower (and slower still after sustained action) back.
        const bool opening = rt_.smoothedDeltaDB * target >= 0 && std::fabs(rt_.smoothedDeltaDB) < std::fabs(target);
        const double tau = opening ? 0.012 - 0.004 * ratio : 0.085 + 0.05 * rt_.sustainMemory;
        rt_.smoothedDeltaDB += (target - rt_.smoothedDeltaDB) * (1 - std::exp(-T / tau));

        // 8. Limits.
        if (rt_.smoothedDeltaDB >= 24) {
            rt_.smoothedDeltaDB = 24;
        } else if (rt_.smoothedDeltaDB < -24) {
            rt_.smoothedDeltaDB = -24;
        } else if (std::fabs(rt_.smoothedDeltaDB) < 1e-4 && target == 0) {
            rt_.smoothedDeltaDB = 0;
        }
        const double V = std::clamp(spec_.staticGainDB + rt_.smoothedDeltaDB, -24.0, 24.0);

        // 9. Redesign; the glide across the block is left to the coefficient pass.
        p.frames = n;
        p.design = makeDynamicGainSVFCoeffs(spec_, V);
        p.ramped = rampRemaining_ >= 1;
        if (p.ramped) {
            p.rampFrames = rampRemaining_;
            p.glides = true;
            p.glide = SVFGlide(current_, p.design, std::max(n, p.rampFrames));
        } else if (differsFrom(p.design, current_)) {
            p.glides = true;
            p.glide = SVFGlide(current_, p.design, n);
        } else {
            p.glides = false;
            p.fixed = FrameCoeffs::of(current_);
        }
    }

    /// 10. Once the block's coefficients are made: where the filter and the ramp stand.
    void finish(const BlockPlan& p) noexcept TAVRIX_NONBLOCKING {
        if (!p.ramped) {
            if (p.glides) current_ = p.design;
            return;
        }
        rampRemaining_ = p.rampFrames - p.frames;
        if (rampRemaining_ <= 0) {
            current_ = p.design;
            rampRemaining_ = 0;
        } else {
            current_ = p.glide.stored();
        }
    }

private:
    struct Decay {
        double rms, attack, release, sustainUp, sustainDown;
    };
    Decay decays(double T) const noexcept TAVRIX_NONBLOCKING {
        return Decay{std::exp(-T / spec_.rmsTauSec), std::exp(-T / 0.0015), std::exp(-T / 0.03), std::exp(-T / 0.05),
                     std::exp(-T / 0.18)};
    }

    DynamicBandRTState& rt_;
    const DynamicBandSpec& spec_;
    SVFCoeffs& current_;
    int& rampRemaining_;
    const double Ts_;
    const int B_;
    const double range_;
    const double absRange_;
    const double absRangeD_;
    const bool usable_;
    const Decay full_;
};

/// Both channels of one filter's state, one lane each.
struct Lanes {
    F64x2 ic1, ic2;
};

/// The detector's coefficients, in both lanes.
struct Detector {
    F64x2 a1, a2, a3, m0, m1, m2;
};

/// svfStep's state update on both lanes, in its order, leaving bp and lp for the mix.
[[gnu::always_inline]] inline void stepLanes(F64x2 a1, F64x2 a2, F64x2 a3, F64x2 x, Lanes& s, F64x2& bp,
                                             F64x2& lp) noexcept TAVRIX_NONBLOCKING {
    const F64x2 e = x - s.ic2;
    bp = a1 * s.ic1 + a2 * e;
    lp = s.ic2 + a2 * s.ic1 + a3 * e;
    s.ic1 = 2 * bp - s.ic1;
    s.ic2 = 2 * lp - s.ic2;
}

/// The coefficients of the block being glided to: from its glide, or fixed.
struct GlideSource {
    bool glides;
    LaneGlide glide;
    FrameCoeffs fixed;
};

/// Frames [from, to) of the passes present: the band's filter over `filtered` with the
/// coefficients in `coeffs`, the next block's coefficients into `coeffs` behind the filter's
/// reads, and the detector over `measured`. The band-pass detector's mix is (0, m1, 0): only
/// its band-pass output is needed.
template <bool BandPass, bool Filter, bool Glide, bool Detect>
[[gnu::always_inline]] inline void runPasses(int from, int to, double* filtered, Lanes& band, FrameCoeffs* coeffs,
                                             GlideSource& next, const double* measured, Lanes& det,
                                             const Detector& dc, Measure& m) noexcept TAVRIX_NONBLOCKING {
    for (int i = from; i < to; ++i) {
        if constexpr (Filter) {
            const FrameCoeffs& c = coeffs[i];
            const F64x2 x = F64x2::load(filtered + 2 * i);
            F64x2 bp, lp;
            stepLanes(c.a1, c.a2, c.a3, x, band, bp, lp);
            (c.m0 * x + c.m1 * bp + c.m2 * lp).store(filtered + 2 * i);
        }
        if constexpr (Glide) {
            if (next.glides) {
                next.glide.step(coeffs[i]);
            } else {
                coeffs[i] = next.fixed;
            }
        }
        if constexpr (Detect) {
            const F64x2 x = F64x2::load(measured + 2 * i);
            F64x2 bp, lp;
            stepLanes(dc.a1, dc.a2, dc.a3, x, det, bp, lp);
            const F64x2 y = BandPass ? dc.m1 * bp : dc.m0 * x + dc.m1 * bp + dc.m2 * lp;
            const F64x2 sq = y * y;
            // The factor 2 makes a sine of amplitude A read A.
            m.sumSq += 2 * std::max(sq.lane0(), sq.lane1());
            // std::max({peak, |y0|, |y1|}), folded left to right as it does.
            const F64x2 a = fabs(y);
            m.peak = std::max(std::max(m.peak, a.lane0()), a.lane1());
        }
    }
}

/// The schedule over a whole call. The filter states, the glide and the measurement live in
/// locals here, so the compiler keeps them in registers across the buffer's stores.
template <bool BandPass>
void runDynamicBand(double* buffer, int frameCount, int B, GainLaw& law, SVFStereoState& bandState,
                    SVFStereoState& detState, const Detector& detector) noexcept TAVRIX_NONBLOCKING {
    const int blocks = (frameCount + B - 1) / B;
    const auto frames = [&](int k) noexcept TAVRIX_NONBLOCKING {
        return k < blocks ? std::min(B, frameCount - k * B) : 0;
    };
    const auto at = [&](int k) noexcept TAVRIX_NONBLOCKING {
        return k < blocks ? buffer + 2 * std::size_t(k) * std::size_t(B) : nullptr;
    };
    const Detector dc = detector;
    Lanes band{F64x2::load(bandState.ic1.data()), F64x2::load(bandState.ic2.data())};
    Lanes det{F64x2::load(detState.ic1.data()), F64x2::load(detState.ic2.data())};
    FrameCoeffs coeffs[maxControlFrames]; // 6 KB
    BlockPlan plan;
    GlideSource next{};
    const auto take = [&]() noexcept TAVRIX_NONBLOCKING {
        next = {plan.glides, LaneGlide::of(plan.glide), plan.fixed};
    };
    const auto finish = [&]() noexcept TAVRIX_NONBLOCKING {
        next.glide.resume(plan.glide);
        law.finish(plan);
    };
    Measure m;

    // Block 0 measured alone, then its coefficients beside the measurement of block 1.
    const int n0 = frames(0);
    const int n1 = frames(1);
    runPasses<BandPass, false, false, true>(0, n0, nullptr, band, coeffs, next, at(0), det, dc, m);
    law.plan(n0, m, plan);
    take();
    m = {};
    runPasses<BandPass, false, true, true>(0, n1, nullptr, band, coeffs, next, at(1), det, dc, m);
    runPasses<BandPass, false, true, false>(n1, n0, nullptr, band, coeffs, next, nullptr, det, dc, m);
    finish();
    if (n1 > 0) {
        law.plan(n1, m, plan);
        take();
    }

    for (int j = 0; j < blocks; ++j) {
        const int nf = frames(j);
        const int nc = frames(j + 1);
        const int nd = frames(j + 2);
        double* filtered = at(j);
        const double* measured = at(j + 2);
        m = {};
        runPasses<BandPass, true, true, true>(0, nd, filtered, band, coeffs, next, measured, det, dc, m);
        runPasses<BandPass, true, true, false>(nd, nc, filtered, band, coeffs, next, nullptr, det, dc, m);
        runPasses<BandPass, true, false, false>(nc, nf, filtered, band, coeffs, next, nullptr, det, dc, m);
        if (nc > 0) finish();
        if (nd > 0) {
            law.plan(nd, m, plan);
            take();
        }
    }
    band.ic1.store(bandState.ic1.data());
    band.ic2.store(bandState.ic2.data());
    det.ic1.store(detState.ic1.data());
    det.ic2.store(detState.ic2.data());
}

} // namespace

void processDynamicBand(double* buffer, int frameCount, DynamicBandRTState& rt, SVFStereoState& state,
                        SVFCoeffs& current, int& rampRemaining, double sampleRate) noexcept TAVRIX_NONBLOCKING {
    if (frameCount <= 0 || !rt.spec.active) return;

    const double fs = sampleRate;
    const double Ts = fs < 8000 || !std::isfinite(fs) ? 1.0 / 8000 : 1.0 / fs;
    const int B = fs > 64000 ? 64 : 32;
    GainLaw law(rt, current, rampRemaining, Ts, B);

    const SVFCoeffs& sc = rt.spec.sidechainCoeffs;
    const Detector dc{F64x2::splat(sc.a1), F64x2::splat(sc.a2), F64x2::splat(sc.a3),
                      F64x2::splat(sc.m0), F64x2::splat(sc.m1), F64x2::splat(sc.m2)};
    SVFStereoState& detState = rt.sidechainState;
    if (sc.m0 == 0 && sc.m2 == 0) {
        runDynamicBand<true>(buffer, frameCount, B, law, state, detState, dc);
    } else {
        runDynamicBand<false>(buffer, frameCount, B, law, state, detState, dc);
    }

    // 11.
    applyStateHygiene(detState);
    applyStateHygiene(state);
    if (!(rt.sustainMemory >= 1e-9) || !std::isfinite(rt.sustainMemory)) rt.sustainMemory = 0;
    rt.lastPublishedDeltaDB = static_cast<float>(rt.smoothedDeltaDB);
}

} // namespace tavrix
