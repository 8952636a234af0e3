#pragma once
// The test bench's four calibration signals as interleaved stereo float frames: a left and a
// right channel check, pink noise and a 6-second logarithmic sweep from 20 Hz to 20 kHz, each
// faded in over 20 ms and faded out over 20 ms when asked to stop. A generator state is one
// playback; the player keeps it under its render lock. `render` runs in the audio output's
// callback: no allocation, no lock, no system call.

#include "Platform/RealtimeAnnotations.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

enum class AcousticTestSignal { leftCheck, rightCheck, pinkNoise, logSweep };

inline constexpr std::array<AcousticTestSignal, 4> allAcousticTestSignals = {
    AcousticTestSignal::leftCheck, AcousticTestSignal::rightCheck, AcousticTestSignal::pinkNoise,
    AcousticTestSignal::logSweep};

std::string_view toRaw(AcousticTestSignal signal);
std::optional<AcousticTestSignal> acousticTestSignalFromRaw(std::string_view raw);
/// The pill's title while the signal plays.
std::string shortTitle(AcousticTestSignal signal, AppLanguage lang);

namespace AcousticTestBenchSynthesizer {

inline constexpr double defaultSampleRate = 48000;
inline constexpr double minimumSampleRate = 8000;
inline constexpr double fadeSeconds = 0.02;
inline constexpr double sweepSeconds = 6.0;
inline constexpr double sweepStartHz = 20, sweepEndHz = 20000;
/// 2π × 20 × 6 / ln(1000): the phase of an exponential sweep from 20 Hz over 6 s.
inline constexpr double sweepPhaseConstant = 109.15010830734731;
/// The single-precision 0.1 widened, so tone peaks match a float-built level exactly.
inline constexpr double level = 0.10000000149011612;
/// About −18.04 dBFS: hard clip of tones and sweep, soft-clip scale of the noise.
inline constexpr double ceiling = 0.12526307217776775;
inline constexpr double pulseRadiansPerSecond = 7.853981633974483;
inline constexpr double pinkGain = 0.028;
inline constexpr uint64_t noiseSeed = 0x9e3779b97f4a7c15ULL;
inline constexpr uint64_t xorshiftMultiplier = 0x2545f4914f6cdd1dULL;

struct GeneratorState {
    AcousticTestSignal signal = AcousticTestSignal::leftCheck;
    double sampleRate = defaultSampleRate;
    int64_t fadeFrames = 960;
    std::optional<int64_t> finiteTotalFrames;
    int64_t frameIndex = 0;
    std::optional<int64_t> fadeOutStartFrame;
    bool isFinished = false;
    uint64_t rngState = noiseSeed;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

    /// A fresh playback. A non-finite rate plays at 48 kHz, a lower one than 8 kHz at 8 kHz; a
    /// rate so large that its frame counts do not fit an integer gives none.
    static std::optional<GeneratorState> make(AcousticTestSignal signal, double sampleRate);

    /// Writes `frameCount` frames (2 × `frameCount` floats) and returns `isFinished` after them.
    bool render(float* interleaved, int64_t frameCount) noexcept TAVRIX_NONBLOCKING;

    /// The sweep's instantaneous frequency; none unless this is a finite sweep.
    std::optional<double> currentSweepFrequencyHz() const;
    /// Fraction of the sweep rendered, 0…1; 0 unless this is a finite sweep.
    double currentSweepProgress() const;

    bool operator==(const GeneratorState&) const = default;

private:
    double nextWhite() noexcept;
    double nextPink(double w) noexcept;
};

/// "20 Hz" … "999 Hz", then "1.0 kHz" … "20.0 kHz"; a non-finite value reads as 20 Hz.
std::string frequencyLabel(double hz);

} // namespace AcousticTestBenchSynthesizer

} // namespace tavrix
