#pragma once
// Makes bass below a cutoff (55...130 Hz) audible on small speakers by adding synthesized second
// and third harmonics of it. The low band is analysed as an analytic signal and split into
// three sub-bands; a single note takes harmonics of the whole band, several notes beating
// against each other take harmonics per sub-band (no intermodulation between the notes). The
// synthesized signal is gated, limited and band-limited to about 1...2.5 times the cutoff.
//
// Life cycle: setSampleRate configures (smoothing coefficients and filters), reset clears the
// signal state, process runs a block. Every member function runs on the audio thread and is
// allocation-free; process works in caller-provided scratch.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"

#include <array>

namespace tavrix {

/// The two parts (real, imaginary) of one analytic-signal sample, or a left/right pair.
using DoublePair = std::array<double, 2>;

struct Allpass1State {
    double x1 = 0;
    double y1 = 0;
};

/// Per lane of the analytic signal: the first-order and the two second-order allpasses of the
/// fifth-order split.
struct Ellip5SplitState {
    DoublePair a0_1x1{}, a0_1y1{};
    DoublePair a0_2ic1{}, a0_2ic2{};
    DoublePair a1_2ic1{}, a1_2ic2{};
};

/// Per lane: the third-order split and the allpass that keeps the upper band phase-aligned.
struct Ellip3AndAlignState {
    DoublePair cA0x1{}, cA0y1{};
    DoublePair cS1_1{}, cS1_2{};
    DoublePair hAx1{}, hAy1{};
};

struct PsychoacousticBassProcessor {
    static constexpr int blockFrames = 64;
    /// Doubles of scratch `process` needs: the analytic signals and per-frame detector values
    /// of one block.
    static constexpr int scratchDoubles = 53 * blockFrames;

    double sampleRate = 48000;
    double currentCutoffHz = 96;
    double targetCutoffHz = 96;

    SVFCoeffs subHPCoeffs, topLP1Coeffs, topLP2Coeffs;
    double ellipA0_1Coeff = 0;
    SVFCoeffs ellipA0_2Coeffs, ellipA1_2Coeffs;
    double childAP1Coeff = 0;
    SVFCoeffs childA1_2Coeffs, h3LPCoeffs, outHPCoeffs, outLPCoeffs;
    double hAI1 = 0, hAI2 = 0, hAI3 = 0, hAI4 = 0;
    double hAQ1 = 0, hAQ2 = 0, hAQ3 = 0, hAQ4 = 0;

    double bandAttAlpha = 0, bandRelAlpha = 0;
    double dryAttAlpha = 0, dryRelAlpha = 0;
    double wetVCAAttAlpha = 0, wetVCARelAlpha = 0;
    double subReliefLPAlpha = 0;
    double amountRampAlpha = 0;
    double meanAlpha = 0;
    double beatAttAlpha = 0, beatRelMonoAlpha = 0, beatRelPolyAlpha = 0;
    double cohAlpha = 0;
    double kickAttAlpha = 0, kickRelAlpha = 0, kickPolyRelAlpha = 0;
    double polyAttAlpha = 0, polyRelAlpha = 0;

    ScalarSVFState subHP, top1, top2, top3, top4;
    Allpass1State hI1, hI2, hI3, hI4, hQ1, hQ2, hQ3, hQ4;
    Ellip5SplitState ellip5;
    Ellip3AndAlignState ellip3;
    ScalarSVFState h3LP1, h3LP2, outHP1, outHP2, outLP1, outLP2;

    double gateEnv = 0;
    double dryPeakEnv = 0;
    double subReliefEnv = 0;
    double wetPeakEnv = 0;
    DoublePair subReliefLPState{};
    double rFastMean = 0;
    double beatPosEnv = 0;
    double beatNegEnv = 0;
    double kickGuard = 0;
    double polyMix = 0;
    DoublePair coh12Vec{};
    double coh12Den = 0;
    DoublePair coh23Vec{};
    double coh23Den = 0;

    double targetAmount = 0;
    double currentAmount = 0;
    /// In the chain.
    bool isRunning = false;
    /// Wanted; when cleared the amount ramps out and process stops the processor.
    bool targetActive = false;

    /// Configured for 48 kHz and a 96 Hz cutoff, at rest and stopped.
    PsychoacousticBassProcessor() noexcept;

    /// Designs every filter for a cutoff (non-finite counts as 96 Hz; clamped to 55...130 Hz).
    void setCutoff(double cutoffHz) noexcept TAVRIX_NONBLOCKING;

    /// Sets the rate (clamped to 8...384 kHz, 48 kHz when not finite), every smoothing
    /// coefficient, and redesigns the filters for the current cutoff.
    void setSampleRate(double fs) noexcept TAVRIX_NONBLOCKING;

    /// Zeroes every filter state, envelope and accumulator; keeps rate, cutoffs, coefficients,
    /// amounts and flags.
    void reset() noexcept TAVRIX_NONBLOCKING;

    /// Processes frameCount interleaved stereo frames of `work` in place. The analysis reads
    /// `dry` (the chain input before gain and equalizer) when given, else `work`. `scratch` holds
    /// scratchDoubles. `activity` is raised to this call's wet level when that is larger.
    void process(double* work, const double* dry, double* scratch, int frameCount, float& activity) noexcept
        TAVRIX_NONBLOCKING;

    /// The instruction sets process can be compiled for; it takes the widest this processor
    /// has. Exposed so that each can be checked: the results are bit-identical.
    enum class BassKernelPath { portable, avx2 };

    static bool isPathAvailable(BassKernelPath path) noexcept TAVRIX_NONBLOCKING;

    /// process on the given path; an unavailable one falls back to the portable one.
    void processOn(BassKernelPath path, double* work, const double* dry, double* scratch, int frameCount,
                   float& activity) noexcept TAVRIX_NONBLOCKING;
};

} // namespace tavrix
