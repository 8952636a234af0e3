#include "TavrixUI/Store/SpectrumFFT.hpp"

#include <kiss_fftr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrix {

namespace {

constexpr int complexCount = SpectrumFFT::size / 2;
/// The library's factors of 2,048 with the length below each: radix 4 five times, then 2.
constexpr int factors[] = {4, 512, 4, 128, 4, 32, 4, 8, 4, 2, 2, 1};
constexpr int radix4Lengths[] = {2, 8, 32, 128, 512};

void destroySetup(kiss_fftr_state* setup) { kiss_fftr_free(setup); }

kiss_fftr_state* createSetup() {
    kiss_fftr_state* setup = kiss_fftr_alloc(SpectrumFFT::size, 0, nullptr, nullptr);
    if (!setup) {
        std::fputs("SpectrumFFT: no memory for the FFT setup\n", stderr);
        std::abort();
    }
    return setup;
}

// The library's recursion: p sub-transforms of length m, the q-th on every p-th input from q.
void fillLeafOrder(int* out, int first, int stride, const int* factor) {
    const int p = factor[0], m = factor[1];
    for (int q = 0; q < p; ++q) {
        if (m == 1) out[q] = first + q * stride;
        else fillLeafOrder(out + q * m, first + q * stride, stride * p, factor + 2);
    }
}

// The library's tables, worked out as it works them out.
double twiddlePhase(int i) { return -2 * std::numbers::pi * i / complexCount; }
double splitPhase(int i) { return -std::numbers::pi * ((double)(i + 1) / complexCount + .5); }

void powersFromSpectrum(const kiss_fft_cpx* spectrum, std::span<float> powers) {
    const float dc = spectrum[0].r, nyquist = spectrum[complexCount].r;
    powers[0] = 4 * (dc * dc + nyquist * nyquist);
    for (int k = 1; k < complexCount; ++k)
        powers[k] = 4 * (spectrum[k].r * spectrum[k].r + spectrum[k].i * spectrum[k].i);
}

#if defined(__SSE2__)
struct Lanes {
    __m128 r, i;
};

inline Lanes load(const float* re, const float* im, int at) { return {_mm_loadu_ps(re + at), _mm_loadu_ps(im + at)}; }
inline void store(float* re, float* im, int at, Lanes v) {
    _mm_storeu_ps(re + at, v.r);
    _mm_storeu_ps(im + at, v.i);
}
// The library is built to let the compiler regroup its sums; these are the groupings its build
// chose, term for term, so that every rounding falls where it falls there. (The vector type's
// own + − · are the lane-wise single-precision operations.)

// Radix 2: a and y into a + y·w and a − y·w.
inline void butterfly2(Lanes& a, Lanes& y, __m128 wr, __m128 wi) {
    const __m128 p = y.r * wr, q = y.i * wi, t = y.r * wi + wr * y.i;
    const Lanes first = {p + a.r - q, t + a.i};
    y = {q + a.r - p, a.i - t};
    a = first;
}

// Radix 4 over f0...f3 with the slot's three twiddles t = {w1r, w1i, w2r, w2i, w3r, w3i}; the
// same steps four or eight lanes wide.
template <class L, class V = decltype(L::r)>
[[gnu::always_inline]] inline void butterfly4(L& f0, L& f1, L& f2, L& f3, const V (&t)[6]) {
    const V b5 = f1.r * t[0], b8 = f1.i * t[1], s0r = b5 - b8, s0i = f1.r * t[1] + t[0] * f1.i;
    const V c17 = f2.r * t[2], c20 = f2.i * t[3], s1i = f2.r * t[3] + t[2] * f2.i;
    const V d29 = f3.r * t[4], d32 = f3.i * t[5], s2i = f3.r * t[5] + t[4] * f3.i;
    const V e88 = s0r - d32;
    const V s5r = c20 + f0.r - c17, s5i = f0.i - s1i;
    const V g41 = c17 + f0.r - c20, g42 = s1i + f0.i;
    const V s3r = d29 + e88, s3i = s0i + s2i;
    const V s4r = d32 + (s0r - d29);
    f2 = {g41 - s3r, g42 - s3i};
    f0 = {s3r + g41, s3i + g42};
    const V out1r = s5r + (s0i - s2i), out3r = s5r + (s2i - s0i);
    f1 = {out1r, s5i - s4r};
    f3 = {out3r, s5i + s4r};
}

// Eight single-precision lanes: one AVX register where the processor has them, two SSE ones
// where not; the lane-wise operations round alike either way.
using Wide = float __attribute__((vector_size(32)));
struct WideLanes {
    Wide r, i;
};

// Radix 4 over blocks of 4m for m = 8...512: eight neighbouring slots at a time, so that with
// AVX each step is one instruction where SSE takes two.
__attribute__((target_clones("avx", "default"))) void wideRadix4Stages(float* re, float* im,
                                                                       const std::vector<float>* stageTwiddles,
                                                                       const int* lengths, int stageCount) {
    const auto get = [](Wide& v, const float* p) { std::memcpy(&v, p, sizeof v); };
    const auto put = [](float* p, const Wide& v) { std::memcpy(p, &v, sizeof v); };
    for (int s = 0; s < stageCount; ++s) {
        const int m = lengths[s];
        const float* rows = stageTwiddles[s].data();
        for (int b = 0; b < complexCount; b += 4 * m)
            for (int k = 0; k < m; k += 8) {
                const float* row = rows + k;
                Wide t[6];
                for (int r = 0; r < 6; ++r) get(t[r], row + r * m);
                const int j0 = b + k, j1 = j0 + m, j2 = j1 + m, j3 = j2 + m;
                WideLanes f0, f1, f2, f3;
                get(f0.r, re + j0), get(f0.i, im + j0), get(f1.r, re + j1), get(f1.i, im + j1);
                get(f2.r, re + j2), get(f2.i, im + j2), get(f3.r, re + j3), get(f3.i, im + j3);
                butterfly4(f0, f1, f2, f3, t);
                put(re + j0, f0.r), put(im + j0, f0.i), put(re + j1, f1.r), put(im + j1, f1.i);
                put(re + j2, f2.r), put(im + j2, f2.i), put(re + j3, f3.r), put(im + j3, f3.i);
            }
    }
}

inline __m128 reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
#endif

} // namespace

SpectrumFFT::SpectrumFFT()
    : setup_(createSetup(), destroySetup), windowed_(size), spectrum_(2 * (complexCount + 1)), leafOrder_(complexCount),
      re_(complexCount), im_(complexCount), splitRe_(complexCount / 2), splitIm_(complexCount / 2) {
    fillLeafOrder(leafOrder_.data(), 0, 1, factors);
    std::vector<float> twRe(complexCount), twIm(complexCount);
    for (int i = 0; i < complexCount; ++i) {
        twRe[i] = static_cast<float>(std::cos(twiddlePhase(i)));
        twIm[i] = static_cast<float>(std::sin(twiddlePhase(i)));
    }
    firstTwiddleRe_ = twRe[0];
    firstTwiddleIm_ = twIm[0];
    for (int m : radix4Lengths) {
        const int stride = complexCount / (4 * m);
        std::vector<float> rows(6 * m);
        for (int k = 0; k < m; ++k)
            for (int j = 1; j <= 3; ++j) {
                rows[(2 * j - 2) * m + k] = twRe[j * k * stride];
                rows[(2 * j - 1) * m + k] = twIm[j * k * stride];
            }
        stageTwiddles_.push_back(std::move(rows));
    }
    for (int i = 0; i < complexCount / 2; ++i) {
        splitRe_[i] = static_cast<float>(std::cos(splitPhase(i)));
        splitIm_[i] = static_cast<float>(std::sin(splitPhase(i)));
    }
#if defined(__SSE2__)
    // A probe block of many magnitudes and both signs decides whether the stages are the library's.
    std::vector<float> probe(size), flat(size, 1.0f), split(powerCount), library(powerCount);
    uint32_t state = 12345;
    for (float& x : probe) {
        state = state * 1664525u + 1013904223u;
        x = static_cast<float>(int32_t(state)) * std::ldexp(1.0f, int(state % 9) - 34);
    }
    libraryPowers(probe, flat, library);
    splitStages_ = splitPowers(probe, flat, split) && std::memcmp(split.data(), library.data(), split.size() * sizeof(float)) == 0;
#endif
}

SpectrumFFT::~SpectrumFFT() = default;

void SpectrumFFT::libraryPowers(std::span<const float> samples, std::span<const float> window,
                                std::span<float> powers) {
    for (int n = 0; n < size; ++n) windowed_[n] = samples[n] * window[n];
    auto* spectrum = reinterpret_cast<kiss_fft_cpx*>(spectrum_.data());
    kiss_fftr(setup_.get(), windowed_.data(), spectrum);
    powersFromSpectrum(spectrum, powers);
}

void SpectrumFFT::powers(std::span<const float> samples, std::span<const float> window, std::span<float> powers) {
    // A NaN anywhere in the stages may carry another payload than the library's; it reaches the
    // powers, and the library's transform then gives them.
    if (!splitStages_ || !splitPowers(samples, window, powers)) libraryPowers(samples, window, powers);
}

bool SpectrumFFT::splitPowers(std::span<const float> samples, std::span<const float> window,
                              std::span<float> powers) {
#if defined(__SSE2__)
    float* re = re_.data();
    float* im = im_.data();
    float* windowed = windowed_.data();
    for (int n = 0; n < size; n += 4)
        _mm_storeu_ps(windowed + n, _mm_mul_ps(_mm_loadu_ps(samples.data() + n), _mm_loadu_ps(window.data() + n)));
    // Each slot's complex input is a neighbouring pair of windowed samples.
    const auto* pairs = reinterpret_cast<const __m64*>(windowed);
    for (int j = 0; j < complexCount; j += 4) {
        const __m128 lo = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pairs + leafOrder_[j]), pairs + leafOrder_[j + 1]);
        const __m128 hi = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pairs + leafOrder_[j + 2]), pairs + leafOrder_[j + 3]);
        _mm_storeu_ps(re + j, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(im + j, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    }

    // Radix 2 on neighbouring slots, four pairs at a time.
    const __m128 w0r = _mm_set1_ps(firstTwiddleRe_), w0i = _mm_set1_ps(firstTwiddleIm_);
    for (int b = 0; b < complexCount; b += 8) {
        const Lanes lo = load(re, im, b), hi = load(re, im, b + 4);
        Lanes first = {_mm_shuffle_ps(lo.r, hi.r, _MM_SHUFFLE(2, 0, 2, 0)),
                       _mm_shuffle_ps(lo.i, hi.i, _MM_SHUFFLE(2, 0, 2, 0))};
        Lanes second = {_mm_shuffle_ps(lo.r, hi.r, _MM_SHUFFLE(3, 1, 3, 1)),
                        _mm_shuffle_ps(lo.i, hi.i, _MM_SHUFFLE(3, 1, 3, 1))};
        butterfly2(first, second, w0r, w0i);
        store(re, im, b, {_mm_unpacklo_ps(first.r, second.r), _mm_unpacklo_ps(first.i, second.i)});
        store(re, im, b + 4, {_mm_unpackhi_ps(first.r, second.r), _mm_unpackhi_ps(first.i, second.i)});
    }

    // Radix 4 over blocks of 8 (m = 2): two blocks at a time, slots k = 0, 1 of each.
    {
        const std::vector<float>& rows = stageTwiddles_[0];
        __m128 t[6];
        for (int r = 0; r < 6; ++r) t[r] = _mm_setr_ps(rows[2 * r], rows[2 * r + 1], rows[2 * r], rows[2 * r + 1]);
        for (int b = 0; b < complexCount; b += 16) {
            const Lanes u0 = load(re, im, b), u1 = load(re, im, b + 4);
            const Lanes v0 = load(re, im, b + 8), v1 = load(re, im, b + 12);
            auto low = [](Lanes x, Lanes y) {
                return Lanes{_mm_shuffle_ps(x.r, y.r, _MM_SHUFFLE(1, 0, 1, 0)), _mm_shuffle_ps(x.i, y.i, _MM_SHUFFLE(1, 0, 1, 0))};
            };
            auto high = [](Lanes x, Lanes y) {
                return Lanes{_mm_shuffle_ps(x.r, y.r, _MM_SHUFFLE(3, 2, 3, 2)), _mm_shuffle_ps(x.i, y.i, _MM_SHUFFLE(3, 2, 3, 2))};
            };
            Lanes f0 = low(u0, v0), f1 = high(u0, v0), f2 = low(u1, v1), f3 = high(u1, v1);
            butterfly4(f0, f1, f2, f3, t);
            store(re, im, b, low(f0, f1));
            store(re, im, b + 4, low(f2, f3));
            store(re, im, b + 8, high(f0, f1));
            store(re, im, b + 12, high(f2, f3));
        }
    }

    wideRadix4Stages(re, im, stageTwiddles_.data() + 1, radix4Lengths + 1, int(std::size(radix4Lengths)) - 1);

    // The real-signal split: bins k and 2048 − k from slots k and 2048 − k, then their powers.
    const __m128 half = _mm_set1_ps(.5f), four = _mm_set1_ps(4);
    auto power = [four](__m128 r, __m128 i) { return _mm_mul_ps(four, _mm_add_ps(_mm_mul_ps(r, r), _mm_mul_ps(i, i))); };
    __m128 nan = _mm_setzero_ps();
    float* out = powers.data();
    const int n = complexCount;
    int k = 1;
    for (; k + 3 < n / 2; k += 4) {
        const Lanes x = load(re, im, k);
        const Lanes mirror = load(re, im, n - k - 3);
        const __m128 qr = reversed(mirror.r), qi = reversed(mirror.i);
        const __m128 sr = _mm_loadu_ps(splitRe_.data() + k - 1), si = _mm_loadu_ps(splitIm_.data() + k - 1);
        const __m128 f1r = qr + x.r, f1i = x.i - qi, f2r = x.r - qr, f2i = qi + x.i;
        const __m128 a = f2r * sr, b = f2i * si, twI = f2r * si + f2i * sr;
        const __m128 lower = power((f1r + a - b) * half, (twI + f1i) * half);
        const __m128 upper = power((f1r + b - a) * half, ((qi - x.i) + twI) * half);
        nan = _mm_or_ps(nan, _mm_or_ps(_mm_cmpunord_ps(lower, lower), _mm_cmpunord_ps(upper, upper)));
        _mm_storeu_ps(out + k, lower);
        _mm_storeu_ps(out + n - k - 3, reversed(upper));
    }
    bool anyNaN = _mm_movemask_ps(nan) != 0;
    for (; k <= n / 2; ++k) {
        const float xr = re[k], xi = im[k], qr = re[n - k], qi = im[n - k];
        const float sr = splitRe_[k - 1], si = splitIm_[k - 1];
        const float f1r = qr + xr, f1i = xi - qi, f2r = xr - qr, f2i = qi + xi;
        const float a = f2r * sr, b = f2i * si, twI = f2r * si + f2i * sr;
        // At k = 1024 both bins are the same one, and the library's second write stays.
        if (k != n - k) {
            const float lr = (f1r + a - b) * .5f, li = (twI + f1i) * .5f;
            out[k] = 4 * (lr * lr + li * li);
        }
        const float ur = (f1r + b - a) * .5f, ui = ((qi - xi) + twI) * .5f;
        out[n - k] = 4 * (ur * ur + ui * ui);
        anyNaN = anyNaN || std::isnan(out[k]) || std::isnan(out[n - k]);
    }
    const float dc = re[0] + im[0], nyquist = re[0] - im[0];
    out[0] = 4 * (dc * dc + nyquist * nyquist);
    return !anyNaN && !std::isnan(out[0]);
#else
    (void)samples;
    (void)window;
    (void)powers;
    return false;
#endif
}

} // namespace tavrix
