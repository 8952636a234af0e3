#pragma once
// Turns the newest 4,096 samples of the processed output into 96 smoothed spectrum levels
// 0...1, spaced logarithmically from 20 Hz to 20 kHz, with a spectral tilt about 1 kHz. A plain
// computation object: it reads no shared memory, holds no timer and knows no view. Every
// buffer is allocated when it is created and reused by every analysis. Main thread only.

#include "TavrixUI/Store/SpectrumFFT.hpp"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tavrix {

/// The tilt slope in dB per octave.
enum class SpectrumTilt { flat, pink, music };
double toRaw(SpectrumTilt tilt);
/// Exactly 0, 3 or 4.5; none for any other number.
std::optional<SpectrumTilt> spectrumTiltFromRaw(double raw);
inline constexpr SpectrumTilt allSpectrumTilts[] = {SpectrumTilt::flat, SpectrumTilt::pink, SpectrumTilt::music};

/// The smoothed levels (valid until the analyzer's next call) and their maximum.
struct SpectrumLevels {
    std::span<const float> levels;
    float peak = 0;
};

class SpectrumAnalyzer final {
public:
    static constexpr int fftSize = 4096;
    static constexpr int binCount = fftSize / 2;
    static constexpr int bandCount = 96;
    static constexpr float silentRawDB = -120.0f;

    /// How one display band is read from the FFT bins.
    struct BinMap {
        /// First and last FFT bin of the band, inclusive.
        int loBin = 1;
        int hiBin = 1;
        /// The lower of the two bins the band centre falls between, 1...2046.
        int interpB0 = 1;
        /// The centre's position between interpB0 and interpB0 + 1, 0...1.
        float interpFrac = 0;
        double centerFreqHz = 0;
        /// Octaves from the tilt's 1 kHz pivot.
        float log2FromPivot = 0;
    };

    /// Builds the buffers, the FFT setup and the window; a setup that cannot be made stops
    /// the process (it fails only when memory is exhausted).
    explicit SpectrumAnalyzer(SpectrumTilt tilt);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    /// One analysis of exactly 4,096 samples at the rate, then one smoothing step of dt; other
    /// lengths change nothing and give the current levels with a maximum of 0. A rate that is
    /// not finite counts as 48,000 Hz, a finite one as at least 1 Hz.
    SpectrumLevels analyze(std::span<const float> samples, std::optional<SpectrumTilt> tiltOverride,
                           double sampleRate, double dt);
    /// Moves the levels towards the last measured ones by dt; before any analysis it gives the
    /// levels unchanged and a maximum of 0.
    SpectrumLevels smooth(std::optional<SpectrumTilt> tiltOverride, double dt);
    /// Levels to 0 and raw levels to -120 dB; the bin maps stay.
    void reset();

    SpectrumTilt tilt() const { return tilt_; }
    std::span<const float> latestRawDB() const { return latestRawDB_; }
    std::span<const float> smoothed() const { return smoothed_; }
    std::span<const BinMap> binMaps() const { return binMaps_; }
    double cachedSampleRate() const { return cachedSampleRate_; }

private:
    void rebuildBinMaps(double rate);
    float bandPower(const BinMap& map) const;

    SpectrumTilt tilt_;
    SpectrumFFT fft_;
    std::vector<float> window_;
    /// Squared magnitudes |2·X(k)|² of bins 1...2047; entry 0 holds the DC and Nyquist terms.
    std::vector<float> magnitudes_;
    std::vector<float> latestRawDB_;
    std::vector<float> smoothed_;
    double cachedSampleRate_ = 0;
    std::vector<BinMap> binMaps_;
    double coherentPowerNorm_;
};

/// Creates the analyzer only while a spectrum is wanted and drops it, with its buffers, when not.
class LazySpectrumAnalyzerController final {
public:
    /// The analyzer, created with the tilt when none exists (the tilt is ignored otherwise);
    /// the sample buffer is then 4,096 zeros unless it already holds 4,096 values.
    SpectrumAnalyzer& analyzer(SpectrumTilt tilt);
    /// Resets the analyzer's smoothing; nothing without one.
    void reset();
    /// Drops the analyzer and empties the sample buffer.
    void release();

    bool hasAnalyzer() const { return analyzer_ != nullptr; }
    /// Where the store copies the newest samples before each analysis.
    std::vector<float> sampleScratch;

private:
    std::unique_ptr<SpectrumAnalyzer> analyzer_;
};

} // namespace tavrix
