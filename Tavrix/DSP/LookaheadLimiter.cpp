#include "Tavrix/DSP/LookaheadLimiter.hpp"

#include "Tavrix/DSP/F64x2.hpp"

#include <algorithm>
#include <numeric>

namespace tavrix {

namespace {

constexpr double unitySnap = 0.999999;
// Frames the block paths detect at a time, with their scratch on the stack.
constexpr int detectFrames = 256;
constexpr int historyFrames = 5;
static_assert(sizeof(StereoFrame) == 2 * sizeof(double));

// Half-band interpolation of the point halfway between h2 and h3 from the six surrounding
// samples: catches peaks between samples that a sample-peak detector would miss.
inline double midpoint(double x, double h1, double h2, double h3, double h4, double h5) noexcept {
    return 0.6035533905932738 * (h2 + h3) - 0.1240800858899107 * (h1 + h4) + 0.0205266952966369 * (x + h5);
}

// The midpoint's magnitude is at most 2 x (0.6035... + 0.1240... + 0.0205...) = 1.49632... times the
// largest of its six samples; 1.5 leaves room for the rounding of its eight operations.
constexpr double midpointBound = 1.5;

inline bool isFiniteFrame(StereoFrame x) noexcept { return std::isfinite(x.left) && std::isfinite(x.right); }

// A sample's peak: the larger of its magnitude and that of the midpoint before it. Only the
// midpoint can be NaN (from overflow); max next to the finite sample drops it, just as the
// four-way max over a frame would, and max is exact, so the channels may be taken apart.
inline double channelPeak(double x, double h1, double h2, double h3, double h4, double h5) noexcept {
    return std::max(std::fabs(x), std::fabs(midpoint(x, h1, h2, h3, h4, h5)));
}

// The ring copies as at most two contiguous runs, the second from the ring's start.
void copyToRing(StereoFrame* ring, int at, const double* frames, int count) noexcept TAVRIX_NONBLOCKING {
    const int first = std::min(count, LookaheadLimiter::ringSize - at);
    for (int n = 0; n < first; ++n)
        ring[at + n] = {frames[2 * n], frames[2 * n + 1]};
    for (int n = first; n < count; ++n)
        ring[n - first] = {frames[2 * n], frames[2 * n + 1]};
}

void copyFromRing(const StereoFrame* ring, int at, double* frames, int count) noexcept TAVRIX_NONBLOCKING {
    const int first = std::min(count, LookaheadLimiter::ringSize - at);
    for (int n = 0; n < first; ++n) {
        frames[2 * n] = ring[at + n].left;
        frames[2 * n + 1] = ring[at + n].right;
    }
    for (int n = first; n < count; ++n) {
        frames[2 * n] = ring[n - first].left;
        frames[2 * n + 1] = ring[n - first].right;
    }
}

// The largest magnitude, passing over NaN. Eight running maxima in vector lanes instead of one
// chain that waits on each max; max is exact, so the grouping changes nothing.
double largestMagnitude(const double* samples, int count) noexcept TAVRIX_NONBLOCKING {
    F64x2 lanes[4] = {F64x2::splat(0), F64x2::splat(0), F64x2::splat(0), F64x2::splat(0)};
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        for (int k = 0; k < 4; ++k)
            lanes[k] = max(lanes[k], fabs(F64x2::load(samples + j + 2 * k)));
    }
    double peak = 0;
    for (const F64x2 m : lanes)
        peak = std::max({peak, m.lane0(), m.lane1()});
    for (; j < count; ++j)
        peak = std::max(peak, std::fabs(samples[j]));
    return peak;
}

// Whether the knee or the clip at level could change any sample: one max chain is cheaper
// than their branch per sample. max passes over a NaN sample, which neither of them changes.
bool anyAbove(const double* samples, int count, double level) noexcept TAVRIX_NONBLOCKING {
    return largestMagnitude(samples, count) > level;
}

// suf[j] = max(seg[j], suf[j + 1]) for j < W, under suf[W] = 0: a scan down each quarter of the
// segment, the four in step, then each quarter joined with the one after it. One scan down the
// whole segment would wait on every max; as peaks are never negative and max is exact, both
// give the same values.
void suffixMaxima(const double* seg, double* suf, int W) noexcept TAVRIX_NONBLOCKING {
    const int q = W / 4;
    const int b1 = q, b2 = 2 * q, b3 = 3 * q;
    for (int j = W - 1; j >= b3 + q; --j) suf[j] = std::max(seg[j], suf[j + 1]);
    double m0 = 0, m1 = 0, m2 = 0, m3 = suf[b3 + q];
    for (int i = q - 1; i >= 0; --i) {
        suf[i] = m0 = std::max(seg[i], m0);
        suf[b1 + i] = m1 = std::max(seg[b1 + i], m1);
        suf[b2 + i] = m2 = std::max(seg[b2 + i], m2);
        suf[b3 + i] = m3 = std::max(seg[b3 + i], m3);
    }
    for (int i = 0; i < q; ++i) suf[b2 + i] = std::max(suf[b2 + i], suf[b3]);
    for (int i = 0; i < q; ++i) suf[b1 + i] = std::max(suf[b1 + i], suf[b2]);
    for (int i = 0; i < q; ++i) suf[i] = std::max(suf[i], suf[b1]);
}

// Bends the samples above level only. Which samples those are is random in a loud signal, so a
// branch per sample mispredicts; the list of their indices is built without one.
template <class Bend>
void bendAbove(double* samples, int count, double level, Bend bend) noexcept TAVRIX_NONBLOCKING {
    int above[2 * detectFrames];
    int found = 0;
    for (int j = 0; j < count; ++j) {
        above[found] = j;
        found += std::fabs(samples[j]) > level ? 1 : 0;
    }
    for (int k = 0; k < found; ++k)
        samples[above[k]] = bend(samples[above[k]]);
}

inline double envelopeGain(const LookaheadLimiter& lim, LookaheadLimiter::GainState& s, double target) noexcept
    TAVRIX_NONBLOCKING {
    // Instant attack; the slow envelope only matters for sustained reduction, where it holds
    // 10 ms and then releases over 220 ms instead of pumping with the 45 ms fast release.
    if (target < s.envFast) {
        s.envFast = target;
    } else {
        s.envFast += (target - s.envFast) * lim.relFastCoeff;
        if (s.envFast > unitySnap) s.envFast = 1.0;
    }

    if (target < s.envSlow) {
        s.envSlow += (target - s.envSlow) * lim.slowChargeCoeff;
        s.slowHoldRemaining = lim.slowHoldSamples;
    } else if (s.slowHoldRemaining < 1) {
        s.envSlow += (target - s.envSlow) * lim.relSlowCoeff;
        if (s.envSlow > unitySnap) s.envSlow = 1.0;
    } else if (target < 0.9999) {
        s.slowHoldRemaining = lim.slowHoldSamples;
    } else {
        s.slowHoldRemaining -= 1;
    }

    const double g = std::min(s.envFast, s.envSlow);
    return g >= unitySnap ? 1.0 : g;
}

// Moves a boxcar of len values on by one and returns its mean; i is the frame's index.
inline double boxcarStep(std::vector<double>& ring, int& idx, double& sum, int len, double invLen, double value,
                         std::uint64_t i) noexcept TAVRIX_NONBLOCKING {
    const double oldest = ring[idx];
    ring[idx] = value;
    sum += value - oldest;
    idx = idx + 1 == len ? 0 : idx + 1;
    // The running sums drift by rounding; an exact sum every 4,096 frames bounds the drift.
    if ((i & 4095) == 0) sum = std::accumulate(ring.begin(), ring.begin() + len, 0.0);
    return std::clamp(sum * invLen, 0.0, 1.0);
}

// The gain for a frame whose window peak is P; i is the frame's index.
inline double smoothedGain(LookaheadLimiter& lim, LookaheadLimiter::GainState& s, double P, double threshold,
                           std::uint64_t i) noexcept TAVRIX_NONBLOCKING {
    const double target = P > threshold ? threshold / P : 1.0;
    const double g = envelopeGain(lim, s, target);

    if (g == 1.0 && s.unityRunCount >= lim.smootherLen) return 1.0;
    s.unityRunCount = g == 1.0 ? s.unityRunCount + 1 : 0;

    // Two boxcars, together L - 3 frames long, turn the instant attack into a ramp that is
    // complete before the peak leaves the delay line.
    const double a1 = boxcarStep(lim.s1Ring, s.s1Idx, s.s1Sum, lim.m1Len, lim.invM1, g, i);
    const double a2 = boxcarStep(lim.s2Ring, s.s2Idx, s.s2Sum, lim.m2Len, lim.invM2, a1, i);

    if (s.unityRunCount >= lim.smootherLen) {
        std::fill(lim.s1Ring.begin(), lim.s1Ring.begin() + lim.m1Len, 1.0);
        std::fill(lim.s2Ring.begin(), lim.s2Ring.begin() + lim.m2Len, 1.0);
        s.s1Sum = lim.m1Len;
        s.s2Sum = lim.m2Len;
        return 1.0;
    }
    return a2;
}

} // namespace

LookaheadLimiter::LookaheadLimiter()
    : delayBuf(ringSize), segmentPeaks(ringSize, 0), suffixMax(ringSize + 1, 0), s1Ring(ringSize, 1.0),
      s2Ring(ringSize, 1.0) {
    configure(48000, true);
}

void LookaheadLimiter::configure(double sampleRate, bool force) noexcept TAVRIX_NONBLOCKING {
    const double rate = std::isfinite(sampleRate) ? std::clamp(sampleRate, 8000.0, 384000.0) : 48000.0;
    if (!force && std::fabs(rate - configuredSampleRate) <= 0.5) return;
    configuredSampleRate = rate;
    lookaheadSamples = std::clamp(static_cast<int>(std::round(0.0018 * rate)), 20, 1020);
    m1Len = (lookaheadSamples - 3) / 2;
    m2Len = std::max(lookaheadSamples - m1Len - 3, 8);
    smootherLen = m1Len + m2Len;
    invM1 = 1.0 / m1Len;
    invM2 = 1.0 / m2Len;
    relFastCoeff = 1 - std::exp(-1 / (0.045 * rate));
    relSlowCoeff = 1 - std::exp(-1 / (0.22 * rate));
    slowChargeCoeff = 1 - std::exp(-1 / (0.015 * rate));
    slowHoldSamples = std::max(static_cast<int>(std::round(0.01 * rate)), 64);
    reset();
}

void LookaheadLimiter::reset() noexcept TAVRIX_NONBLOCKING {
    std::fill(delayBuf.begin(), delayBuf.end(), StereoFrame{});
    // Peaks are never negative, so zeros stand for the frames before the first one.
    std::fill(suffixMax.begin(), suffixMax.end(), 0.0);
    std::fill(s1Ring.begin(), s1Ring.end(), 1.0);
    std::fill(s2Ring.begin(), s2Ring.end(), 1.0);
    delayWritePos = 0;
    segmentPos = 0;
    prefixMax = 0;
    segmentHasPeaks = false;
    sampleCounter = 0;
    tpH1 = tpH2 = tpH3 = tpH4 = tpH5 = StereoFrame{};
    gainState = GainState{};
    gainState.s1Sum = m1Len;
    gainState.s2Sum = m2Len;
    // Starts bypassed: no smoothing until a reduction happens.
    gainState.unityRunCount = ringSize;
    zeroedPeakLevel = 0;
    zeroedPeaksFrom = 0;
    historyOffRing = 0;
}

bool LookaheadLimiter::inputPeaks(const double* in, int frameCount, double threshold, double* x,
                                  double* p) noexcept TAVRIX_NONBLOCKING {
    const StereoFrame history[historyFrames] = {tpH5, tpH4, tpH3, tpH2, tpH1};
    for (int h = 0; h < historyFrames; ++h) {
        x[2 * h] = history[h].left;
        x[2 * h + 1] = history[h].right;
    }
    double* xn = x + 2 * historyFrames;
    for (int n = 0; n < frameCount; ++n) {
        const double l = in[2 * n], r = in[2 * n + 1];
        // v - v is 0 for a finite v and NaN otherwise: one compare for the frame, no branch.
        const bool finite = (l - l) + (r - r) == 0;
        xn[2 * n] = finite ? l : 0.0;
        xn[2 * n + 1] = finite ? r : 0.0;
    }
    const double* last = xn + 2 * (frameCount - historyFrames);
    tpH5 = {last[0], last[1]};
    tpH4 = {last[2], last[3]};
    tpH3 = {last[4], last[5]};
    tpH2 = {last[6], last[7]};
    tpH1 = {last[8], last[9]};

    if (largestMagnitude(x, 2 * (historyFrames + frameCount)) * midpointBound <= threshold) return true;

    // Both channels as one row: a sample's history is 2, 4, ... 10 samples back.
    double peaks[2 * detectFrames];
    for (int j = 0; j < 2 * frameCount; ++j)
        peaks[j] = channelPeak(xn[j], xn[j - 2], xn[j - 4], xn[j - 6], xn[j - 8], xn[j - 10]);
    for (int n = 0; n < frameCount; ++n)
        p[n] = std::max(peaks[2 * n], peaks[2 * n + 1]);
    return false;
}

void LookaheadLimiter::windowMax(const double* p, double* P, int frameCount) noexcept TAVRIX_NONBLOCKING {
    // P over frames i - L ... i is the suffix maximum of the previous segment from i - L on,
    // joined with the prefix maximum of the current segment up to i: constant work per frame
    // and no data-dependent branch. max is exact, so the grouping does not change P.
    const int W = lookaheadSamples + 1;
    double* seg = segmentPeaks.data();
    double* suf = suffixMax.data();
    int pos = segmentPos;
    double prefix = prefixMax;
    for (int n = 0; n < frameCount;) {
        if (pos == W) {
            if (segmentHasPeaks) {
                suffixMaxima(seg, suf, W);
            } else {
                std::fill(suf, suf + W, 0.0);
            }
            segmentHasPeaks = false;
            pos = 0;
            prefix = 0;
        }
        const int run = std::min(frameCount - n, W - pos);
        if (p) {
            segmentHasPeaks = true;
            for (int r = 0; r < run; ++r) {
                seg[pos + r] = p[n + r];
                prefix = std::max(prefix, p[n + r]);
                P[n + r] = std::max(suf[pos + r + 1], prefix);
            }
        } else {
            // Peaks are never negative, so a 0 leaves the prefix as it is.
            for (int r = 0; r < run; ++r) {
                seg[pos + r] = 0;
                P[n + r] = std::max(suf[pos + r + 1], prefix);
            }
        }
        pos += run;
        n += run;
    }
    segmentPos = pos;
    prefixMax = prefix;
}

void LookaheadLimiter::restoreZeroedPeaks(double threshold) noexcept TAVRIX_NONBLOCKING {
    if (!(threshold < zeroedPeakLevel)) return;
    // The window's entries, as inputPeaks computed them from the ring's frames (sanitised, and
    // each with the five before it); from the first zeroed frame on, the ring holds their history.
    const StereoFrame* ring = delayBuf.data();
    const auto peakBack = [&](int k) {
        const int at = delayWritePos - k;
        const auto f = [&](int d) { return ring[(at - d) & ringMask]; };
        const StereoFrame x = f(0), h1 = f(1), h2 = f(2), h3 = f(3), h4 = f(4), h5 = f(5);
        return std::max(channelPeak(x.left, h1.left, h2.left, h3.left, h4.left, h5.left),
                        channelPeak(x.right, h1.right, h2.right, h3.right, h4.right, h5.right));
    };
    const int W = lookaheadSamples + 1;
    const int pos = segmentPos;
    double* seg = segmentPeaks.data();
    double* suf = suffixMax.data();
    // Only frames after the first zeroed one are recomputed; k counts frames back from the last.
    const auto zeroed = [&](int k) {
        const auto back = static_cast<std::uint64_t>(k);
        return back <= sampleCounter && sampleCounter - back >= zeroedPeaksFrom;
    };
    double prefix = 0;
    for (int q = 0; q < pos; ++q) {
        const int k = pos - q;
        if (zeroed(k)) seg[q] = peakBack(k);
        prefix = std::max(prefix, seg[q]);
    }
    prefixMax = prefix;
    segmentHasPeaks = true;
    // The previous segment's entries after pos are still in seg, and the window still reads
    // their suffix maxima.
    for (int q = W - 1; q > pos; --q) {
        const int k = pos + W - q;
        if (zeroed(k)) seg[q] = peakBack(k);
        suf[q] = std::max(seg[q], suf[q + 1]);
    }
    zeroedPeakLevel = 0;
}

int LookaheadLimiter::maxDetectFrames() const noexcept TAVRIX_NONBLOCKING {
    // The frames written to the delay ring must not reach the ones still to be read.
    return std::min(detectFrames, ringSize - lookaheadSamples);
}

bool LookaheadLimiter::detect(double* frames, int frameCount, double threshold, double* gains) noexcept
    TAVRIX_NONBLOCKING {
    double x[2 * (historyFrames + detectFrames)];
    double p[detectFrames];
    double P[detectFrames];
    restoreZeroedPeaks(threshold);
    // Below the threshold a peak only matters as not being above it (see zeroedPeakLevel); the
    // shortcut waits until the ring holds the frames' history again.
    const bool quiet = inputPeaks(frames, frameCount, historyOffRing == 0 ? threshold : -1.0, x, p);
    if (quiet) {
        if (zeroedPeakLevel == 0) zeroedPeaksFrom = sampleCounter;
        zeroedPeakLevel = std::max(zeroedPeakLevel, threshold);
    }
    historyOffRing = std::max(historyOffRing - frameCount, 0);
    windowMax(quiet ? nullptr : p, P, frameCount);

    // Writing the block before reading it back gives the frames less than L old their new value.
    StereoFrame* ring = delayBuf.data();
    copyToRing(ring, delayWritePos, x + 2 * historyFrames, frameCount);
    copyFromRing(ring, (delayWritePos - lookaheadSamples) & ringMask, frames, frameCount);
    delayWritePos = (delayWritePos + frameCount) & ringMask;

    GainState s = gainState;
    const std::uint64_t i0 = sampleCounter;
    sampleCounter += frameCount;
    for (int n = 0; n < frameCount; ++n) {
        if (s.envFast == 1.0 && s.envSlow == 1.0 && s.unityRunCount >= smootherLen) {
            // At rest a frame at or below the threshold leaves everything at unity and only
            // counts the slow hold down.
            const int start = n;
            // P is never negative (nor NaN), so its magnitude is itself.
            if (!anyAbove(P + n, frameCount - n, threshold)) n = frameCount;
            while (n < frameCount && !(P[n] > threshold)) ++n;
            if (s.slowHoldRemaining > 0) s.slowHoldRemaining = std::max(s.slowHoldRemaining - (n - start), 0);
            if (start == 0 && n == frameCount) {
                gainState = s;
                return true;
            }
            std::fill(gains + start, gains + n, 1.0);
            if (n == frameCount) break;
        }
        gains[n] = smoothedGain(*this, s, P[n], threshold, i0 + n);
    }
    gainState = s;
    return false;
}

StereoFrame LookaheadLimiter::blendedOutput(StereoFrame x, double G, double mix, double& minGain, bool& clip,
                                            double kneeStart, double ceiling) noexcept TAVRIX_NONBLOCKING {
    const bool full = mix >= unitySnap;
    const bool off = mix <= 1e-6;
    const double gain = full ? G : (off ? 1.0 : 1 + (G - 1) * mix);
    if (!off) minGain = std::min(minGain, gain);
    const StereoFrame y{x.left * gain, x.right * gain};
    if (off) return {softClip(y.left, clip), softClip(y.right, clip)};
    const double k = full ? kneeStart : 0.99 + mix * (kneeStart - 0.99);
    const double c = full ? ceiling : 1 + mix * (ceiling - 1);
    return {softKnee(y.left, k, c, clip), softKnee(y.right, k, c, clip)};
}

void LookaheadLimiter::processBlock(double* buffer, int frameCount, double& minGain, bool& clip, double threshold,
                                    double kneeStart, double ceiling) noexcept TAVRIX_NONBLOCKING {
    double gains[detectFrames];
    for (int done = 0; done < frameCount;) {
        const int k = std::min(frameCount - done, maxDetectFrames());
        double* frames = buffer + 2 * done;
        const bool unity = detect(frames, k, threshold, gains);
        if (unity) {
            minGain = std::min(minGain, 1.0);
        } else {
            for (int n = 0; n < k; ++n) {
                minGain = std::min(minGain, gains[n]);
                frames[2 * n] *= gains[n];
                frames[2 * n + 1] *= gains[n];
            }
        }
        // A frame leaves the delay line while its peak is still in the window, so at unity no
        // delayed sample exceeds the threshold, and a knee at or above it has nothing to do.
        if (!(unity && threshold <= kneeStart) && anyAbove(frames, 2 * k, kneeStart)) {
            bendAbove(frames, 2 * k, kneeStart,
                      [&](double y) { return softKnee(y, kneeStart, ceiling, clip); });
        }
        done += k;
    }
}

void LookaheadLimiter::processDelayOnly(double* buffer, int frameCount, bool& clip, double threshold) noexcept
    TAVRIX_NONBLOCKING {
    double gains[detectFrames];
    for (int done = 0; done < frameCount;) {
        const int k = std::min(frameCount - done, maxDetectFrames());
        double* frames = buffer + 2 * done;
        const bool unity = detect(frames, k, threshold, gains);
        // At unity no delayed sample exceeds the threshold (see processBlock).
        if (!(unity && threshold <= 0.99) && anyAbove(frames, 2 * k, 0.99)) {
            bendAbove(frames, 2 * k, 0.99, [&](double y) { return softClip(y, clip); });
        }
        done += k;
    }
}

double LookaheadLimiter::interSamplePeakStep(StereoFrame x) noexcept TAVRIX_NONBLOCKING {
    const double p = std::max(channelPeak(x.left, tpH1.left, tpH2.left, tpH3.left, tpH4.left, tpH5.left),
                              channelPeak(x.right, tpH1.right, tpH2.right, tpH3.right, tpH4.right, tpH5.right));
    tpH5 = tpH4;
    tpH4 = tpH3;
    tpH3 = tpH2;
    tpH2 = tpH1;
    tpH1 = x;
    return p;
}

LookaheadLimiter::DetectorOutput LookaheadLimiter::detectorStep(StereoFrame x, double threshold) noexcept
    TAVRIX_NONBLOCKING {
    if (!isFiniteFrame(x)) x = StereoFrame{};
    restoreZeroedPeaks(threshold);
    historyOffRing = std::max(historyOffRing - 1, 0);
    const StereoFrame delayed = delayBuf[(delayWritePos - lookaheadSamples) & ringMask];
    delayBuf[delayWritePos] = x;
    delayWritePos = (delayWritePos + 1) & ringMask;
    const double p = interSamplePeakStep(x);
    double P = 0;
    windowMax(&p, &P, 1);
    const std::uint64_t i = sampleCounter;
    sampleCounter += 1;
    return {delayed, smoothedGain(*this, gainState, P, threshold, i)};
}

StereoFrame LookaheadLimiter::processSampleBlended(StereoFrame x, double mix, double& minGain, bool& clip,
                                                   double threshold, double kneeStart, double ceiling) noexcept
    TAVRIX_NONBLOCKING {
    const DetectorOutput d = detectorStep(x, threshold);
    return blendedOutput(d.delayed, d.gain, mix, minGain, clip, kneeStart, ceiling);
}

StereoFrame LookaheadLimiter::processSampleNoDelay(StereoFrame x, double mix, double& minGain, bool& clip,
                                                   double threshold, double kneeStart, double ceiling) noexcept
    TAVRIX_NONBLOCKING {
    if (!isFiniteFrame(x)) x = StereoFrame{};
    // The history moves on without the ring: the zeroed peaks are restored while it still
    // matches, and the shortcut waits for the ring to hold five frames again.
    restoreZeroedPeaks(0);
    historyOffRing = historyFrames;
    const double p = interSamplePeakStep(x);
    const double target = p > threshold ? threshold / p : 1.0;
    const double g = envelopeGain(*this, gainState, target);
    return blendedOutput(x, g, mix, minGain, clip, kneeStart, ceiling);
}

} // namespace tavrix
