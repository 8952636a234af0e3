/*
 * Evaluates biquad cascades in dB from φ = sin²(ω/2), which turns each section's squared magnitude
 * into a ratio of two quadratics. The constructor fills a Grid and moves it into const members, so
 * threads can read a finished table without locking; only the cache behind shared() needs its
 * lock. responseDB() and bandResponseDB() read the stored φ values, while responseDBAtFrequency()
 * works out its own φ for one frequency. All three use SectionTerms, so a change to its formula
 * moves all the curves together.
 */
#include "TavrixUI/Common/Model/EQCurveTrigLUT.hpp"

#include "Platform/Dispatch/UnfairLock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace tavrix {

namespace {

// These bounds keep the logarithm finite: 10·log10 of them gives -3000 and 3000 dB.
constexpr double ratioFloor = 1e-300;
constexpr double ratioCeiling = 1e300;
constexpr size_t stackSections = 21;

/*
 * |H(e^jω)|² of a section without its phase, with φ = sin²(ω/2):
 *   N = c0 + c1·φ + c2·φ²,  D = d0 + d1·φ + d2·φ²
 *   c0 = (b0+b1+b2)², c1 = −4·((b0+b2)(b0+b1+b2) − (b0−b2)²), c2 = 16·b0·b2
 *   d0 = (1+a1+a2)²,  d1 = −4·((1+a2)(1+a1+a2) − (1−a2)²),    d2 = 16·a2
 */
struct SectionTerms {
    // For b0 = b1 = 0.5 and b2 = 0 the sum is 1, so c0 = 1, c1 = -4·(0.5 - 0.25) = -1 and c2 = 0.
    // N is then 1 - φ, which is 1 at 0 Hz and 0 at half the sample rate.
    double c0, c1, c2, d0, d1, d2;

    static SectionTerms of(const BiquadCoeffs& s) {
        const double bSum = s.b0 + s.b1 + s.b2;
        const double aSum = 1 + s.a1 + s.a2;
        return {bSum * bSum,
                -4 * ((s.b0 + s.b2) * bSum - (s.b0 - s.b2) * (s.b0 - s.b2)),
                16 * s.b0 * s.b2,
                aSum * aSum,
                -4 * ((1 + s.a2) * aSum - (1 - s.a2) * (1 - s.a2)),
                16 * s.a2};
    }
    double n(double phi, double phi2) const { return c0 + c1 * phi + c2 * phi2; }
    double d(double phi, double phi2) const { return d0 + d1 * phi + d2 * phi2; }
};

// The NaN test is needed because std::max(x, ratioFloor) returns x when x is NaN.
double floored(double x) { return std::isnan(x) ? ratioFloor : std::max(x, ratioFloor); }

double normalizedRate(double sampleRate) { return std::isfinite(sampleRate) ? std::max(sampleRate, 8000.0) : 48000.0; }

struct CacheKey {
    int steps;
    int sampleRateHz;
    bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
    size_t operator()(const CacheKey& k) const noexcept {
        const size_t h = std::hash<int>{}(k.steps);
        return h ^ (std::hash<int>{}(k.sampleRateHz) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

// The lock guards the map only. The tables are const and held by shared pointers, so one in use
// survives the map being cleared.
struct Cache {
    dispatch::UnfairLock lock;
    std::unordered_map<CacheKey, std::shared_ptr<const EQCurveTrigLUT>, CacheKeyHash> tables;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

} // namespace

// A mutable staging copy of the table, needed because the class's own members are const and can't
// be filled point by point.
struct EQCurveTrigLUT::Grid {
    int steps = 8;
    double sampleRate = 48000;
    int validCount = 0;
    std::vector<double> fracs, freqs, cosW, cos2W, phi;
    std::vector<std::array<double, 4>> phi4, phi2_4;
};

EQCurveTrigLUT::EQCurveTrigLUT(int requestedSteps, double requestedRate)
    : EQCurveTrigLUT([&] {
          Grid g;
          g.steps = std::max(requestedSteps, 8);
          g.sampleRate = normalizedRate(requestedRate);
          const size_t n = static_cast<size_t>(g.steps) + 1;
          g.fracs.assign(n, 0);
          g.freqs.assign(n, 0);
          g.cosW.assign(n, 0);
          g.cos2W.assign(n, 0);
          g.phi.assign(n, 0);
          const double step = 1.0 / g.steps;
          for (size_t i = 0; i < n; ++i) {
              const double frac = static_cast<double>(i) * step;
              // Equal steps in frac are equal ratios in frequency: 0 gives 20 Hz, 0.5 about 632 Hz
              // and 1 gives 20 kHz.
              const double f = std::pow(10.0, 3 * frac + std::log10(20.0));
              g.fracs[i] = frac;
              g.freqs[i] = f;
              // Frequencies rise with i, so the valid points form an unbroken prefix. With 8 steps
              // at 8,000 Hz the limit is 3,920 Hz: point 6 lies at about 3,557 Hz and point 7 at
              // about 8,434 Hz, so validCount is 7.
              if (f < 0.49 * g.sampleRate) {
                  const double w = (2 * std::numbers::pi / g.sampleRate) * f;
                  const double c = std::cos(w);
                  const double s = std::sin(w / 2);
                  g.cosW[i] = c;
                  g.cos2W[i] = 2 * c * c - 1;
                  g.phi[i] = s * s;
                  g.validCount = static_cast<int>(i) + 1;
              } else {
                  g.cosW[i] = 1;
                  g.cos2W[i] = 1;
                  g.phi[i] = 0;
              }
          }
          // Rounds up to whole groups: 7 valid points take 2 groups, and point 6 lands in group 1,
          // slot 2.
          const size_t groups = (static_cast<size_t>(g.validCount) + 3) / 4;
          g.phi4.assign(groups, {0, 0, 0, 0});
          g.phi2_4.assign(groups, {0, 0, 0, 0});
          for (size_t i = 0; i < static_cast<size_t>(g.validCount); ++i) {
              g.phi4[i / 4][i % 4] = g.phi[i];
              g.phi2_4[i / 4][i % 4] = g.phi[i] * g.phi[i];
          }
          return g;
      }()) {}

// Members initialize in their declaration order, not in the order of this list. validVecCount must
// stay declared before phi4, since it reads the size of g.phi4 before that vector is moved out and
// left empty.
EQCurveTrigLUT::EQCurveTrigLUT(Grid g)
    : steps(g.steps), count(g.steps + 1), sampleRate(g.sampleRate), validCount(g.validCount),
      fracs(std::move(g.fracs)), freqs(std::move(g.freqs)), cosW(std::move(g.cosW)), cos2W(std::move(g.cos2W)),
      phi(std::move(g.phi)), validVecCount(static_cast<int>(g.phi4.size())), phi4(std::move(g.phi4)),
      phi2_4(std::move(g.phi2_4)) {}

std::shared_ptr<const EQCurveTrigLUT> EQCurveTrigLUT::shared(int steps, double sampleRate) {
    // A rate beyond the key's integer range would make the conversion undefined.
    const double rate = std::min(normalizedRate(sampleRate), static_cast<double>(std::numeric_limits<int>::max()));
    const CacheKey key{std::clamp(steps, 8, 2048), static_cast<int>(std::round(rate))};
    Cache& c = cache();
    {
        std::lock_guard guard(c.lock);
        if (auto it = c.tables.find(key); it != c.tables.end()) return it->second;
    }
    // Built from the key's rounded rate, not the caller's, so that 44,100.4 and 44,100 Hz share
    // one identical table.
    auto built = std::make_shared<const EQCurveTrigLUT>(key.steps, static_cast<double>(key.sampleRateHz));
    std::lock_guard guard(c.lock);
    // Another thread may have stored the same key while the lock was free; its table wins and this
    // one is dropped, so both callers share one.
    if (auto it = c.tables.find(key); it != c.tables.end()) return it->second;
    if (c.tables.size() > 15) c.tables.clear();
    c.tables.emplace(key, built);
    return built;
}

std::vector<double> EQCurveTrigLUT::responseDB(std::span<const BiquadCoeffs> cascade, double offsetDB) const {
    // Points from validCount on are never written again and keep this offset.
    std::vector<double> out(static_cast<size_t>(count), offsetDB);
    const size_t n = cascade.size();
    if (n == 0) return out;

    std::array<SectionTerms, stackSections> onStack;
    std::vector<SectionTerms> onHeap;
    SectionTerms* terms = onStack.data();
    if (n > stackSections) {
        onHeap.resize(n);
        terms = onHeap.data();
    }
    for (size_t k = 0; k < n; ++k) terms[k] = SectionTerms::of(cascade[k]);

    // Chunks keep each running product far from under- and overflow: one of at most 8, two
    // halves for 9 to 16, runs of 8 beyond.
    const size_t firstChunk = n <= 8 ? n : n <= 16 ? n / 2 : 8;
    for (size_t i = 0; i < static_cast<size_t>(validCount); ++i) {
        const double p = phi4[i / 4][i % 4];
        const double p2 = phi2_4[i / 4][i % 4];
        double ratio = 1;
        for (size_t begin = 0; begin < n;) {
            // 12 sections run as 0 to 5 and 6 to 11; 20 sections run as 0 to 7, 8 to 15 and 16 to
            // 19.
            const size_t end = begin == 0 ? firstChunk : (n <= 16 ? n : std::min(n, begin + 8));
            double num = 1, den = 1;
            for (size_t k = begin; k < end; ++k) {
                num *= terms[k].n(p, p2);
                den *= terms[k].d(p, p2);
            }
            ratio *= floored(num) / floored(den);
            begin = end;
        }
        // Chunk ratios can still multiply to infinity, zero or NaN, so the total is bounded again
        // before the logarithm.
        ratio = std::clamp(floored(ratio), ratioFloor, ratioCeiling);
        out[i] = 10 * std::log10(ratio) + offsetDB;
    }
    return out;
}

void EQCurveTrigLUT::bandResponseDB(const BiquadCoeffs& section, std::vector<double>& out) const {
    if (out.size() != static_cast<size_t>(count)) out.assign(static_cast<size_t>(count), 0);
    const SectionTerms t = SectionTerms::of(section);
    for (size_t i = 0; i < out.size(); ++i) {
        if (i >= static_cast<size_t>(validCount)) {
            out[i] = 0;
            continue;
        }
        const double p = phi[i];
        // Flooring both terms prevents a division by zero and a logarithm of zero or of a value
        // rounded below it.
        const double ratio = std::max(std::max(t.n(p, p * p), 1e-18) / std::max(t.d(p, p * p), 1e-18), 1e-18);
        out[i] = 10 * std::log10(ratio);
    }
}

double EQCurveTrigLUT::responseDBAtFrequency(std::span<const BiquadCoeffs> cascade, double offsetDB, double freq,
                                             double sampleRate) {
    const double rate = normalizedRate(sampleRate);
    if (cascade.empty() || !std::isfinite(freq) || freq <= 0 || freq >= 0.49 * rate) return offsetDB;
    const double s = std::sin(std::numbers::pi * freq / rate);
    const double p = s * s;
    double product = 1, accumulator = 0;
    for (const BiquadCoeffs& section : cascade) {
        const SectionTerms t = SectionTerms::of(section);
        product *= std::max(std::max(t.n(p, p * p), 1e-18) / std::max(t.d(p, p * p), 1e-18), 1e-18);
        // Moves the product into the dB sum before a long cascade can under- or overflow it;
        // adding decibels equals multiplying ratios.
        if (product < 1e-100 || product > 1e100) {
            accumulator += 10 * std::log10(std::max(product, ratioFloor));
            product = 1;
        }
    }
    accumulator += 10 * std::log10(std::max(product, ratioFloor));
    return offsetDB + accumulator;
}

} // namespace tavrix
