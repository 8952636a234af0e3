#include "Tavrix/DSP/SVFCascadeKernel.hpp"

#include "Tavrix/DSP/CPUFeatures.hpp"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVRIX_CASCADE_X86 1
#endif

namespace tavrix {

namespace {

#ifdef TAVRIX_CASCADE_X86

// The schedule every path shares. The filters run in groups of a few bands held in registers
// for the whole block; a group reads the block in place and writes it back before the next
// group starts. Within a group of K bands, step t (0 ... n + K - 2) has band b filter frame
// t - b when that frame exists, so the band steps of one schedule step are independent and
// the states never leave the registers. The last band's output of frame t - (K - 1) is
// written back at step t, behind the reads.

// The arithmetic of svfStep on two lanes, in its order. 2 x is written x + x, which is exact
// either way; keeping one of the two doublings a multiply splits the work more evenly between
// processors' adders and multipliers.
#define TAVRIX_SVF_LANES(PD, x, ic1, ic2, a1, a2, a3, m0, m1, m2, two, y, nextIc1, nextIc2)                    \
    do {                                                                                                       \
        const auto e_ = PD##sub_pd(x, ic2);                                                                    \
        const auto bp_ = PD##add_pd(PD##mul_pd(a1, ic1), PD##mul_pd(a2, e_));                                  \
        const auto lp_ = PD##add_pd(PD##add_pd(ic2, PD##mul_pd(a2, ic1)), PD##mul_pd(a3, e_));                 \
        nextIc1 = PD##sub_pd(PD##add_pd(bp_, bp_), ic1);                                                       \
        nextIc2 = PD##sub_pd(PD##mul_pd(two, lp_), ic2);                                                       \
        y = PD##add_pd(PD##add_pd(PD##mul_pd(m0, x), PD##mul_pd(m1, bp_)), PD##mul_pd(m2, lp_));               \
    } while (false)

// Narrow: one band (both channels) per 128-bit register, up to four bands per group.

constexpr int narrowGroupBands = 4;

struct NarrowBand {
    __m128d a1, a2, a3, m0, m1, m2;
};

template <int K, bool Edge>
[[gnu::always_inline]] inline __m128d narrowStep(const NarrowBand* c, __m128d (&ic1)[K], __m128d (&ic2)[K],
                                                 __m128d (&y)[K], __m128d in, __m128d two, int t,
                                                 int n) noexcept TAVRIX_NONBLOCKING {
    __m128d x = in;
#pragma GCC unroll 8
    for (int b = 0; b < K; ++b) {
        const __m128d old = y[b];
        __m128d nextIc1, nextIc2;
        TAVRIX_SVF_LANES(_mm_, x, ic1[b], ic2[b], c[b].a1, c[b].a2, c[b].a3, c[b].m0, c[b].m1, c[b].m2, two, y[b],
                         nextIc1, nextIc2);
        // On the edges of the schedule a band without a frame keeps its state; its output is
        // never read.
        if (!Edge || (b <= t && b > t - n)) {
            ic1[b] = nextIc1;
            ic2[b] = nextIc2;
        }
        x = old;
    }
    return y[K - 1];
}

template <int K>
[[gnu::always_inline]] inline void narrowGroup(double* buffer, int n, const SVFCoeffs* const* coeffs,
                                               SVFStereoState* const* states) noexcept TAVRIX_NONBLOCKING {
    NarrowBand c[K];
    __m128d ic1[K], ic2[K], y[K];
    for (int b = 0; b < K; ++b) {
        const SVFCoeffs& k = *coeffs[b];
        c[b] = {_mm_set1_pd(k.a1), _mm_set1_pd(k.a2), _mm_set1_pd(k.a3),
                _mm_set1_pd(k.m0), _mm_set1_pd(k.m1), _mm_set1_pd(k.m2)};
        ic1[b] = _mm_loadu_pd(states[b]->ic1.data());
        ic2[b] = _mm_loadu_pd(states[b]->ic2.data());
        y[b] = _mm_setzero_pd();
    }
    // Hidden from the compiler, so the doubling stays a multiply.
    __m128d two = _mm_set1_pd(2);
    asm("" : "+x"(two));
    const int steps = n + K - 1;
    int t = 0;
    for (const int head = std::min(K - 1, steps); t < head; ++t) {
        narrowStep<K, true>(c, ic1, ic2, y, t < n ? _mm_loadu_pd(buffer + 2 * t) : _mm_setzero_pd(), two, t, n);
    }
    for (; t < n; ++t) {
        const __m128d out = narrowStep<K, false>(c, ic1, ic2, y, _mm_loadu_pd(buffer + 2 * t), two, t, n);
        _mm_storeu_pd(buffer + 2 * (t - K + 1), out);
    }
    for (; t < steps; ++t) {
        const __m128d out = narrowStep<K, true>(c, ic1, ic2, y, _mm_setzero_pd(), two, t, n);
        _mm_storeu_pd(buffer + 2 * (t - K + 1), out);
    }
    for (int b = 0; b < K; ++b) {
        _mm_storeu_pd(states[b]->ic1.data(), ic1[b]);
        _mm_storeu_pd(states[b]->ic2.data(), ic2[b]);
    }
}

/// One group of 1 ... 4 bands; inlined into each caller, so each instruction set gets its own
/// encoding of the same code.
[[gnu::always_inline]] inline void narrowGroupOf(int bands, double* buffer, int n, const SVFCoeffs* const* coeffs,
                                                 SVFStereoState* const* states) noexcept TAVRIX_NONBLOCKING {
    switch (bands) {
    case 1: narrowGroup<1>(buffer, n, coeffs, states); break;
    case 2: narrowGroup<2>(buffer, n, coeffs, states); break;
    case 3: narrowGroup<3>(buffer, n, coeffs, states); break;
    default: narrowGroup<4>(buffer, n, coeffs, states); break;
    }
}

void narrowGroupSSE2(int bands, double* buffer, int n, const SVFCoeffs* const* coeffs,
                     SVFStereoState* const* states) noexcept TAVRIX_NONBLOCKING {
    narrowGroupOf(bands, buffer, n, coeffs, states);
}

__attribute__((target("avx2"))) void narrowGroupAVX(int bands, double* buffer, int n, const SVFCoeffs* const* coeffs,
                                                    SVFStereoState* const* states) noexcept TAVRIX_NONBLOCKING {
    narrowGroupOf(bands, buffer, n, coeffs, states);
}

// Wide: two bands per 256-bit register, up to six bands per group. Register p of a group
// of P registers holds bands p and p + P, so band b's input, band b - 1's output, is the whole
// previous register, and only the first register needs a shuffle (the frame beside band
// P - 1's output).

constexpr int wideGroupBands = 6;

struct alignas(32) WideBands {
    __m256d a1, a2, a3, m0, m1, m2, band;
};

template <int P, bool Edge>
__attribute__((target("avx2"), always_inline)) inline void
wideStep(const WideBands* c, __m256d (&ic1)[P], __m256d (&ic2)[P], __m256d (&y)[P], __m128d in, __m256d two, int t,
         int n) noexcept TAVRIX_NONBLOCKING {
    __m256d x = _mm256_insertf128_pd(_mm256_castpd128_pd256(in), _mm256_castpd256_pd128(y[P - 1]), 1);
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) {
        const __m256d old = y[p];
        __m256d nextIc1, nextIc2;
        TAVRIX_SVF_LANES(_mm256_, x, ic1[p], ic2[p], c[p].a1, c[p].a2, c[p].a3, c[p].m0, c[p].m1, c[p].m2, two, y[p],
                         nextIc1, nextIc2);
        if constexpr (Edge) {
            const __m256d live = _mm256_and_pd(_mm256_cmp_pd(c[p].band, _mm256_set1_pd(t), _CMP_LE_OQ),
                                               _mm256_cmp_pd(c[p].band, _mm256_set1_pd(t - n), _CMP_GT_OQ));
            nextIc1 = _mm256_blendv_pd(ic1[p], nextIc1, live);
            nextIc2 = _mm256_blendv_pd(ic2[p], nextIc2, live);
        }
        ic1[p] = nextIc1;
        ic2[p] = nextIc2;
        x = old;
    }
}

/// A group of K (2 ... 6) bands. With an odd K the top lane of the last register is a resting
/// filler whose output feeds nothing.
template <int K>
__attribute__((target("avx2"))) void wideGroup(double* buffer, int n, const SVFCoeffs* const* coeffs,
                                               SVFStereoState* const* states) noexcept TAVRIX_NONBLOCKING {
    constexpr int P = (K + 1) / 2;
    constexpr int lanes = 4 * P;
    alignas(32) double lane[7][lanes];
    alignas(32) double s1[lanes];
    alignas(32) double s2[lanes];
    for (int p = 0; p < P; ++p) {
        for (int half = 0; half < 2; ++half) {
            const int b = p + half * P;
            const SVFCoeffs& k = b < K ? *coeffs[b] : SVFCoeffs::identity;
            for (int ch = 0; ch < 2; ++ch) {
                const int l = 4 * p + 2 * half + ch;
                lane[0][l] = k.a1;
                lane[1][l] = k.a2;
                lane[2][l] = k.a3;
                lane[3][l] = k.m0;
                lane[4][l] = k.m1;
                lane[5][l] = k.m2;
                lane[6][l] = b;
                s1[l] = b < K ? states[b]->ic1[ch] : 0;
                s2[l] = b < K ? states[b]->ic2[ch] : 0;
            }
        }
    }
    WideBands c[P];
    __m256d ic1[P], ic2[P], y[P];
    for (int p = 0; p < P; ++p) {
        const int l = 4 * p;
        c[p] = {_mm256_load_pd(lane[0] + l), _mm256_load_pd(lane[1] + l), _mm256_load_pd(lane[2] + l),
                _mm256_load_pd(lane[3] + l), _mm256_load_pd(lane[4] + l), _mm256_load_pd(lane[5] + l),
                _mm256_load_pd(lane[6] + l)};
        ic1[p] = _mm256_load_pd(s1 + l);
        ic2[p] = _mm256_load_pd(s2 + l);
        y[p] = _mm256_setzero_pd();
    }
    __m256d two = _mm256_set1_pd(2);
    asm("" : "+x"(two));
    // Band K - 1 lives in register (K - 1) % P, upper half when (K - 1) / P is 1.
    constexpr int outRegister = (K - 1) % P;
    constexpr bool outUpper = (K - 1) / P == 1;
    const int steps = n + K - 1;
    int t = 0;
    for (const int head = std::min(K - 1, steps); t < head; ++t) {
        wideStep<P, true>(c, ic1, ic2, y, t < n ? _mm_loadu_pd(buffer + 2 * t) : _mm_setzero_pd(), two, t, n);
    }
    for (; t < n; ++t) {
        wideStep<P, false>(c, ic1, ic2, y, _mm_loadu_pd(buffer + 2 * t), two, t, n);
        _mm_storeu_pd(buffer + 2 * (t - K + 1), outUpper ? _mm256_extractf128_pd(y[outRegister], 1)
                                                         : _mm256_castpd256_pd128(y[outRegister]));
    }
    for (; t < steps; ++t) {
        wideStep<P, true>(c, ic1, ic2, y, _mm_setzero_pd(), two, t, n);
        _mm_storeu_pd(buffer + 2 * (t - K + 1), outUpper ? _mm256_extractf128_pd(y[outRegister], 1)
                                                         : _mm256_castpd256_pd128(y[outRegister]));
    }
    for (int p = 0; p < P; ++p) {
        _mm256_store_pd(s1 + 4 * p, ic1[p]);
        _mm256_store_pd(s2 + 4 * p, ic2[p]);
    }
    for (int b = 0; b < K; ++b) {
        const int l = 4 * (b % P) + 2 * (b / P);
        for (int ch = 0; ch < 2; ++ch) {
            states[b]->ic1[ch] = s1[l + ch];
            states[b]->ic2[ch] = s2[l + ch];
        }
    }
}

void wideGroupOf(int bands, double* buffer, int n, const SVFCoeffs* const* coeffs,
                 SVFStereoState* const* states) noexcept TAVRIX_NONBLOCKING {
    switch (bands) {
    case 1: narrowGroupAVX(1, buffer, n, coeffs, states); break;
    case 2: wideGroup<2>(buffer, n, coeffs, states); break;
    case 3: wideGroup<3>(buffer, n, coeffs, states); break;
    case 4: wideGroup<4>(buffer, n, coeffs, states); break;
    case 5: wideGroup<5>(buffer, n, coeffs, states); break;
    default: wideGroup<6>(buffer, n, coeffs, states); break;
    }
}

#endif

/// Splits count filters into groups of at most `most`, never leaving a lone band at the end
/// when it can share (a one-band group waits on its own filter's latency every frame).
int nextGroupSize(int remaining, int most) noexcept TAVRIX_NONBLOCKING {
    if (remaining == most + 1 && most > 2) return most - 1;
    return std::min(remaining, most);
}

/// One band over the block, frame after frame: the straightforward form.
void runBand(double* buffer, int n, const SVFCoeffs& c, SVFStereoState& st) noexcept TAVRIX_NONBLOCKING {
    for (int i = 0; i < n; ++i) {
        buffer[2 * i] = svfStep(c, buffer[2 * i], st.ic1[0], st.ic2[0]);
        buffer[2 * i + 1] = svfStep(c, buffer[2 * i + 1], st.ic1[1], st.ic2[1]);
    }
}

void applyHygiene(SVFStereoState* const* states, int count) noexcept TAVRIX_NONBLOCKING {
    for (int i = 0; i < count; ++i) applyStateHygiene(*states[i]);
}

} // namespace

void processStaticCascadeReference(double* buffer, int frameCount, std::uint64_t slotMask, const SVFCoeffs* coeffs,
                                   SVFStereoState* states) noexcept TAVRIX_NONBLOCKING {
    const int n = std::max(frameCount, 0);
    for (std::uint64_t pending = slotMask; pending != 0; pending &= pending - 1) {
        const int s = std::countr_zero(pending);
        runBand(buffer, n, coeffs[s], states[s]);
        applyStateHygiene(states[s]);
    }
}

bool isCascadeKernelPathAvailable(CascadeKernelPath path) noexcept TAVRIX_NONBLOCKING {
    return path == CascadeKernelPath::portable || hasAVX2();
}

CascadeKernelPath preferredCascadeKernelPath() noexcept TAVRIX_NONBLOCKING {
    if (!hasAVX2()) return CascadeKernelPath::portable;
    return prefersNarrowAVX() ? CascadeKernelPath::avx128 : CascadeKernelPath::avx256;
}

void processStaticCascadeOn(CascadeKernelPath path, double* buffer, int frameCount, const SVFCoeffs* const* coeffs,
                            SVFStereoState* const* states, int count) noexcept TAVRIX_NONBLOCKING {
    const int n = std::max(frameCount, 0);
    if (n > 0) {
#ifdef TAVRIX_CASCADE_X86
        if (!isCascadeKernelPathAvailable(path)) path = CascadeKernelPath::portable;
        const int most = path == CascadeKernelPath::avx256 ? wideGroupBands : narrowGroupBands;
        for (int i = 0; i < count;) {
            const int k = nextGroupSize(count - i, most);
            switch (path) {
            case CascadeKernelPath::portable: narrowGroupSSE2(k, buffer, n, coeffs + i, states + i); break;
            case CascadeKernelPath::avx128: narrowGroupAVX(k, buffer, n, coeffs + i, states + i); break;
            case CascadeKernelPath::avx256: wideGroupOf(k, buffer, n, coeffs + i, states + i); break;
            }
            i += k;
        }
#else
        (void)path;
        for (int i = 0; i < count; ++i) runBand(buffer, n, *coeffs[i], *states[i]);
#endif
    }
    applyHygiene(states, count);
}

void processStaticCascadeOn(CascadeKernelPath path, double* buffer, int frameCount, std::uint64_t slotMask,
                            const SVFCoeffs* coeffs, SVFStereoState* states) noexcept TAVRIX_NONBLOCKING {
    const SVFCoeffs* c[64];
    SVFStereoState* s[64];
    int count = 0;
    for (std::uint64_t pending = slotMask; pending != 0; pending &= pending - 1, ++count) {
        const int slot = std::countr_zero(pending);
        c[count] = coeffs + slot;
        s[count] = states + slot;
    }
    processStaticCascadeOn(path, buffer, frameCount, c, s, count);
}

void processStaticCascade(double* buffer, int frameCount, std::uint64_t slotMask, const SVFCoeffs* coeffs,
                          SVFStereoState* states) noexcept TAVRIX_NONBLOCKING {
    processStaticCascadeOn(preferredCascadeKernelPath(), buffer, frameCount, slotMask, coeffs, states);
}

void processStaticCascade(double* buffer, int frameCount, const SVFCoeffs* const* coeffs,
                          SVFStereoState* const* states, int count) noexcept TAVRIX_NONBLOCKING {
    processStaticCascadeOn(preferredCascadeKernelPath(), buffer, frameCount, coeffs, states, count);
}

int processFilterGroup(double* buffer, int frameCount, int rampRemaining, SVFCoeffs* const* current,
                       const SVFCoeffs* const* target, SVFStereoState* const* states, int count) noexcept
    TAVRIX_NONBLOCKING {
    if (rampRemaining >= 1) {
        // processRampedSVF applies the state hygiene itself.
        for (int f = 0; f < count; ++f) {
            processRampedSVF(buffer, frameCount, rampRemaining, *current[f], *target[f], *states[f]);
        }
        return std::max(rampRemaining - std::min(rampRemaining, frameCount), 0);
    }
    // The filters not at the identity, in order, a few at a time.
    constexpr int most = 8;
    const SVFCoeffs* coeffs[most];
    SVFStereoState* running[most];
    for (int f = 0; f < count;) {
        int n = 0;
        for (; f < count && n < most; ++f) {
            if (current[f]->isIdentity()) continue;
            coeffs[n] = current[f];
            running[n++] = states[f];
        }
        processStaticCascade(buffer, frameCount, coeffs, running, n);
    }
    return rampRemaining;
}

} // namespace tavrix
