#include "Tavrix/DSP/SVFCascadeKernel.hpp"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIX_CASCADE_X86 1
#endif

namespace tavrix {

namespace {

#ifdef TAVRIX_CASCADE_X86

constexpr int laneCount = 2 * cascadeGroupBands;

// One group of bands laid out lane by lane (lane 2 b + c is band b, channel c), so a vector
// step loads whole registers. Lanes past the group hold a resting identity filter. Lives on
// the caller's stack.
struct CascadeLanes {
    alignas(32) double a1[laneCount];
    alignas(32) double a2[laneCount];
    alignas(32) double a3[laneCount];
    alignas(32) double m0[laneCount];
    alignas(32) double m1[laneCount];
    alignas(32) double m2[laneCount];
    alignas(32) double ic1[laneCount];
    alignas(32) double ic2[laneCount];
    alignas(32) double y[laneCount];    // each band's latest output, the next band's next input
    alignas(32) double band[laneCount]; // band index of the lane, for the edge masks
};

void setLane(CascadeLanes& lanes, int lane, const SVFCoeffs& c, double ic1, double ic2) noexcept TAVRIX_NONBLOCKING {
    lanes.a1[lane] = c.a1;
    lanes.a2[lane] = c.a2;
    lanes.a3[lane] = c.a3;
    lanes.m0[lane] = c.m0;
    lanes.m1[lane] = c.m1;
    lanes.m2[lane] = c.m2;
    lanes.ic1[lane] = ic1;
    lanes.ic2[lane] = ic2;
    lanes.y[lane] = 0;
    lanes.band[lane] = lane / 2;
}

/// Takes up to a group of slots off `pending`, lowest first; returns how many.
int gatherGroup(std::uint64_t& pending, const SVFCoeffs* coeffs, const SVFStereoState* states, CascadeLanes& lanes,
                int* slots) noexcept TAVRIX_NONBLOCKING {
    int bands = 0;
    for (; pending != 0 && bands < cascadeGroupBands; pending &= pending - 1, ++bands) {
        const int s = std::countr_zero(pending);
        slots[bands] = s;
        for (int ch = 0; ch < 2; ++ch) setLane(lanes, 2 * bands + ch, coeffs[s], states[s].ic1[ch], states[s].ic2[ch]);
    }
    for (int lane = 2 * bands; lane < laneCount; ++lane) setLane(lanes, lane, SVFCoeffs::identity, 0, 0);
    return bands;
}

void scatterGroup(const CascadeLanes& lanes, const int* slots, int bands, SVFStereoState* states) noexcept
    TAVRIX_NONBLOCKING {
    for (int b = 0; b < bands; ++b) {
        SVFStereoState& s = states[slots[b]];
        for (int ch = 0; ch < 2; ++ch) {
            s.ic1[ch] = lanes.ic1[2 * b + ch];
            s.ic2[ch] = lanes.ic2[2 * b + ch];
        }
        applyStateHygiene(s);
    }
}

// The schedule shared by both paths: n + bands - 1 steps; at step t band b filters frame
// t - b when that frame exists, and the last band's output of frame t - (bands - 1) is written
// back. Frames are read before they are overwritten because writes trail reads.

/// One band (both channels) per register; a step visits only the bands that have a frame.
void runPortable(double* buffer, int n, CascadeLanes& L, int bands) noexcept TAVRIX_NONBLOCKING {
    const __m128d two = _mm_set1_pd(2);
    const int steps = n + bands - 1;
    for (int t = 0; t < steps; ++t) {
        const int first = std::max(t - n + 1, 0);
        const int last = std::min(t, bands - 1);
        __m128d before = first == 0 ? _mm_loadu_pd(buffer + 2 * t) : _mm_load_pd(L.y + 2 * (first - 1));
        for (int b = first; b <= last; ++b) {
            const int l = 2 * b;
            const __m128d old = _mm_load_pd(L.y + l);
            const __m128d x = before;
            const __m128d ic1 = _mm_load_pd(L.ic1 + l);
            const __m128d ic2 = _mm_load_pd(L.ic2 + l);
            const __m128d a2 = _mm_load_pd(L.a2 + l);
            const __m128d e = _mm_sub_pd(x, ic2);
            const __m128d bp = _mm_add_pd(_mm_mul_pd(_mm_load_pd(L.a1 + l), ic1), _mm_mul_pd(a2, e));
            const __m128d lp =
                _mm_add_pd(_mm_add_pd(ic2, _mm_mul_pd(a2, ic1)), _mm_mul_pd(_mm_load_pd(L.a3 + l), e));
            _mm_store_pd(L.ic1 + l, _mm_sub_pd(_mm_mul_pd(two, bp), ic1));
            _mm_store_pd(L.ic2 + l, _mm_sub_pd(_mm_mul_pd(two, lp), ic2));
            const __m128d y = _mm_add_pd(
                _mm_add_pd(_mm_mul_pd(_mm_load_pd(L.m0 + l), x), _mm_mul_pd(_mm_load_pd(L.m1 + l), bp)),
                _mm_mul_pd(_mm_load_pd(L.m2 + l), lp));
            _mm_store_pd(L.y + l, y);
            before = old;
        }
        if (t >= bands - 1) _mm_storeu_pd(buffer + 2 * (t - bands + 1), _mm_load_pd(L.y + 2 * (bands - 1)));
    }
}

/// Two bands per register. On the edges of the wavefront (the first and last bands - 1
/// steps) lanes without a frame keep their state; their outputs are never read.
template <bool Edge>
__attribute__((target("avx2"))) inline void avx2Step(CascadeLanes& L, int pairs, __m128d in, int t,
                                                     int n) noexcept TAVRIX_NONBLOCKING {
    const __m256d two = _mm256_set1_pd(2);
    const __m256d upper = _mm256_set1_pd(t);
    const __m256d lower = _mm256_set1_pd(t - n);
    __m256d before = _mm256_set_m128d(in, in);
    for (int p = 0; p < pairs; ++p) {
        const int l = 4 * p;
        const __m256d old = _mm256_load_pd(L.y + l);
        const __m256d x = _mm256_permute2f128_pd(before, old, 0x21);
        const __m256d ic1 = _mm256_load_pd(L.ic1 + l);
        const __m256d ic2 = _mm256_load_pd(L.ic2 + l);
        const __m256d a2 = _mm256_load_pd(L.a2 + l);
        const __m256d e = _mm256_sub_pd(x, ic2);
        const __m256d bp = _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(L.a1 + l), ic1), _mm256_mul_pd(a2, e));
        const __m256d lp =
            _mm256_add_pd(_mm256_add_pd(ic2, _mm256_mul_pd(a2, ic1)), _mm256_mul_pd(_mm256_load_pd(L.a3 + l), e));
        __m256d nextIc1 = _mm256_sub_pd(_mm256_mul_pd(two, bp), ic1);
        __m256d nextIc2 = _mm256_sub_pd(_mm256_mul_pd(two, lp), ic2);
        const __m256d y = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(L.m0 + l), x), _mm256_mul_pd(_mm256_load_pd(L.m1 + l), bp)),
            _mm256_mul_pd(_mm256_load_pd(L.m2 + l), lp));
        if constexpr (Edge) {
            const __m256d band = _mm256_load_pd(L.band + l);
            const __m256d live =
                _mm256_and_pd(_mm256_cmp_pd(band, upper, _CMP_LE_OQ), _mm256_cmp_pd(band, lower, _CMP_GT_OQ));
            nextIc1 = _mm256_blendv_pd(ic1, nextIc1, live);
            nextIc2 = _mm256_blendv_pd(ic2, nextIc2, live);
        }
        _mm256_store_pd(L.ic1 + l, nextIc1);
        _mm256_store_pd(L.ic2 + l, nextIc2);
        _mm256_store_pd(L.y + l, y);
        before = old;
    }
}

__attribute__((target("avx2"))) void runAVX2(double* buffer, int n, CascadeLanes& L, int bands) noexcept
    TAVRIX_NONBLOCKING {
    const int pairs = (bands + 1) / 2;
    const int steps = n + bands - 1;
    const double* lastOut = L.y + 2 * (bands - 1);
    int t = 0;
    for (const int head = std::min(bands - 1, steps); t < head; ++t) {
        const __m128d in = t < n ? _mm_loadu_pd(buffer + 2 * t) : _mm_setzero_pd();
        avx2Step<true>(L, pairs, in, t, n);
    }
    for (; t < n; ++t) {
        avx2Step<false>(L, pairs, _mm_loadu_pd(buffer + 2 * t), t, n);
        _mm_storeu_pd(buffer + 2 * (t - bands + 1), _mm_load_pd(lastOut));
    }
    for (; t < steps; ++t) {
        avx2Step<true>(L, pairs, _mm_setzero_pd(), t, n);
        _mm_storeu_pd(buffer + 2 * (t - bands + 1), _mm_load_pd(lastOut));
    }
}

bool hasAVX2() noexcept TAVRIX_NONBLOCKING {
    return __builtin_cpu_supports("avx2");
}

#else

bool hasAVX2() noexcept TAVRIX_NONBLOCKING {
    return false;
}

#endif

} // namespace

void processStaticCascadeReference(double* buffer, int frameCount, std::uint64_t slotMask, const SVFCoeffs* coeffs,
                                   SVFStereoState* states) noexcept TAVRIX_NONBLOCKING {
    const int n = std::max(frameCount, 0);
    for (std::uint64_t pending = slotMask; pending != 0; pending &= pending - 1) {
        const int s = std::countr_zero(pending);
        const SVFCoeffs& c = coeffs[s];
        SVFStereoState& st = states[s];
        for (int i = 0; i < n; ++i) {
            buffer[2 * i] = svfStep(c, buffer[2 * i], st.ic1[0], st.ic2[0]);
            buffer[2 * i + 1] = svfStep(c, buffer[2 * i + 1], st.ic1[1], st.ic2[1]);
        }
        applyStateHygiene(st);
    }
}

bool isCascadeKernelPathAvailable(CascadeKernelPath path) noexcept TAVRIX_NONBLOCKING {
    return path == CascadeKernelPath::portable || hasAVX2();
}

void processStaticCascadeOn(CascadeKernelPath path, double* buffer, int frameCount, std::uint64_t slotMask,
                            const SVFCoeffs* coeffs, SVFStereoState* states) noexcept TAVRIX_NONBLOCKING {
#ifdef TAVRIX_CASCADE_X86
    const bool wide = path == CascadeKernelPath::avx2 && hasAVX2();
    const int n = std::max(frameCount, 0);
    for (std::uint64_t pending = slotMask; pending != 0;) {
        CascadeLanes lanes;
        int slots[cascadeGroupBands];
        const int bands = gatherGroup(pending, coeffs, states, lanes, slots);
        if (n > 0) {
            if (wide) {
                runAVX2(buffer, n, lanes, bands);
            } else {
                runPortable(buffer, n, lanes, bands);
            }
        }
        scatterGroup(lanes, slots, bands, states);
    }
#else
    (void)path;
    processStaticCascadeReference(buffer, frameCount, slotMask, coeffs, states);
#endif
}

void processStaticCascade(double* buffer, int frameCount, std::uint64_t slotMask, const SVFCoeffs* coeffs,
                          SVFStereoState* states) noexcept TAVRIX_NONBLOCKING {
    processStaticCascadeOn(hasAVX2() ? CascadeKernelPath::avx2 : CascadeKernelPath::portable, buffer, frameCount,
                           slotMask, coeffs, states);
}

} // namespace tavrix
