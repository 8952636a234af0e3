#pragma once
// The last gain stage of the render: a stereo-linked peak limiter with a 1.8 ms look-ahead, an
// inter-sample peak estimate, a two-speed release and two cascaded moving averages, followed by
// a tanh soft knee. Three cheaper modes share its detector, so switching the limiter in meets a
// current envelope. All arithmetic is Double on interleaved stereo frames.
//
// Life cycle: the constructor allocates every ring once (never resized). configure, reset and
// the processing modes are called on the render thread only: no allocation, lock or system call.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/StereoFrame.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace tavrix {

struct LookaheadLimiter {
    static constexpr int ringSize = 1024;
    static constexpr int ringMask = ringSize - 1;

    /// Levels the render picks by output kind: Bluetooth outputs get more headroom.
    struct Levels {
        double threshold;
        double kneeStart;
        double ceiling;
    };
    static constexpr Levels bluetoothLevels{0.912, 0.945, 0.975};
    static constexpr Levels otherLevels{0.966, 0.985, 0.998};

    /// The running gain of the detector: the two release envelopes and the two boxcars. The
    /// block paths work on a local copy, which stays in registers across the ring stores.
    struct GainState {
        double envFast = 1;
        double envSlow = 1;
        int slowHoldRemaining = 0;
        int s1Idx = 0;
        int s2Idx = 0;
        double s1Sum = 41;
        double s2Sum = 42;
        int unityRunCount = ringSize;
    };

    std::vector<StereoFrame> delayBuf;
    // The sliding maximum over L + 1 frames cuts time into segments of L + 1 frames, so that a
    // window is the tail of the previous segment and the head of the current one: the peaks of
    // the current segment so far, their maximum, and the suffix maxima of the previous segment.
    std::vector<double> segmentPeaks;
    int segmentPos = 0;
    double prefixMax = 0;
    // Whether the current segment may hold a peak above 0 (false: its suffix maxima are all 0).
    bool segmentHasPeaks = false;
    std::vector<double> suffixMax;
    std::vector<double> s1Ring;
    std::vector<double> s2Ring;
    // A block whose peaks all lie at or below the threshold stores them as 0: at that threshold
    // no window can tell them apart. A lower threshold has them computed again from the delay
    // ring: the largest threshold they were stored under (0 for none), and the first such frame.
    // A no-delay frame moves the midpoint history on without the ring; historyOffRing counts the
    // frames until the ring holds it again, and no block is stored as 0 before.
    double zeroedPeakLevel = 0;
    std::uint64_t zeroedPeaksFrom = 0;
    int historyOffRing = 0;
    int delayWritePos = 0;
    int lookaheadSamples = 86;
    double configuredSampleRate = 0;
    std::uint64_t sampleCounter = 0;
    StereoFrame tpH1, tpH2, tpH3, tpH4, tpH5;
    GainState gainState;
    int slowHoldSamples = 480;
    double relFastCoeff = 0;
    double relSlowCoeff = 0;
    double slowChargeCoeff = 0;
    int m1Len = 41;
    int m2Len = 42;
    int smootherLen = 83;
    double invM1 = 1.0 / 41;
    double invM2 = 1.0 / 42;

    /// Allocates the rings and configures for 48 kHz.
    LookaheadLimiter();

    /// Recomputes lengths and coefficients for a rate (clamped to 8...384 kHz, 48 kHz when not
    /// finite), then resets. Without `force`, a change of 0.5 Hz or less does nothing.
    void configure(double sampleRate, bool force) noexcept TAVRIX_NONBLOCKING;

    /// Clears the signal state; lengths and coefficients stay.
    void reset() noexcept TAVRIX_NONBLOCKING;

    /// Full limiting in place through the look-ahead delay. Lowers minGain to the smallest
    /// applied gain and raises clip when the knee acted.
    void processBlock(double* buffer, int frameCount, double& minGain, bool& clip, double threshold, double kneeStart,
                      double ceiling) noexcept TAVRIX_NONBLOCKING;

    /// Keeps the detector current but outputs the delayed input unreduced, through softClip.
    void processDelayOnly(double* buffer, int frameCount, bool& clip, double threshold) noexcept TAVRIX_NONBLOCKING;

    /// One frame through the delay path with the limiter's effect scaled by mix (0...1).
    StereoFrame processSampleBlended(StereoFrame x, double mix, double& minGain, bool& clip, double threshold,
                                     double kneeStart, double ceiling) noexcept TAVRIX_NONBLOCKING;

    /// The limiter without look-ahead, acting on the current frame; for when the delay is not
    /// in the signal path.
    StereoFrame processSampleNoDelay(StereoFrame x, double mix, double& minGain, bool& clip, double threshold,
                                     double kneeStart, double ceiling) noexcept TAVRIX_NONBLOCKING;

    /// The plain soft clip that guards every path without the limiter: identity up to 0.99,
    /// then a tanh bend towards 1.0. Raises clip only for a sample that would have clipped.
    static double softClip(double x, bool& clip) noexcept TAVRIX_NONBLOCKING {
        const double a = std::fabs(x);
        if (!(a > 0.99)) return x;
        if (a > 1.0) clip = true;
        const double d = 1 - 0.99;
        return std::copysign(0.99 + d * saturatedTanh((a - 0.99) / d), x);
    }

    /// The limiter's knee: identity up to kneeStart, then approaching (never reaching) ceiling.
    static double softKnee(double y, double kneeStart, double ceiling, bool& clip) noexcept TAVRIX_NONBLOCKING {
        const double a = std::fabs(y);
        if (!(a > kneeStart)) return y;
        clip = true;
        const double w = std::fmax(ceiling - kneeStart, 1e-6);
        return std::copysign(kneeStart + w * saturatedTanh((a - kneeStart) / w), y);
    }

    /// tanh of a non-negative value. From 20 on it is 1 to the last bit (1 - tanh 20 is about
    /// 8.5e-18, under half the gap below 1), so a clipping signal, most of whose samples lie
    /// there, skips the call.
    static double saturatedTanh(double v) noexcept TAVRIX_NONBLOCKING { return v < 20 ? std::tanh(v) : 1.0; }

private:
    struct DetectorOutput {
        StereoFrame delayed;
        double gain;
    };

    /// Sanitises frameCount input frames into x (after the five frames of midpoint history)
    /// and stores each frame's peak, inter-sample estimate included, in p; returns true instead
    /// when no peak can exceed threshold, leaving p unwritten.
    bool inputPeaks(const double* in, int frameCount, double threshold, double* x,
                    double* p) noexcept TAVRIX_NONBLOCKING;
    /// P of each frame: the largest peak over it and the L frames before it; p null for peaks of 0.
    void windowMax(const double* p, double* P, int frameCount) noexcept TAVRIX_NONBLOCKING;
    /// Before a detection at threshold: gives the window back the exact peaks of the frames stored as 0
    /// when threshold is below the level they were stored under.
    void restoreZeroedPeaks(double threshold) noexcept TAVRIX_NONBLOCKING;
    /// The detector for at most maxDetectFrames() frames: replaces them by the delayed frames
    /// and stores the gain for each; true instead when every gain is unity.
    bool detect(double* frames, int frameCount, double threshold, double* gains) noexcept TAVRIX_NONBLOCKING;
    int maxDetectFrames() const noexcept TAVRIX_NONBLOCKING;
    /// The peak of a frame from the midpoint history, which it then joins.
    double interSamplePeakStep(StereoFrame x) noexcept TAVRIX_NONBLOCKING;
    /// The detector for one frame, as detect does it for a block.
    DetectorOutput detectorStep(StereoFrame x, double threshold) noexcept TAVRIX_NONBLOCKING;
    StereoFrame blendedOutput(StereoFrame x, double G, double mix, double& minGain, bool& clip, double kneeStart,
                              double ceiling) noexcept TAVRIX_NONBLOCKING;
};

} // namespace tavrix
