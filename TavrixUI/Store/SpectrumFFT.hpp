#pragma once
// The analyzer's 4,096-point real FFT, reduced to the doubled one-sided powers |2·X(k)|².
// The system's FFT library does it one complex value at a time; the same transform here runs
// the library's own stages (a radix-2 step, five radix-4 steps, the real-signal split) with the
// very operations in the very order on split real and imaginary arrays, four or eight values a
// step, so every power comes out with the library's bits. The creation compares the two on a probe
// block and keeps the library's transform if they differ (another version of the library).
// Every buffer is allocated when it is created. Main thread only.

#include <memory>
#include <span>
#include <vector>

struct kiss_fftr_state;

namespace tavrix {

class SpectrumFFT final {
public:
    static constexpr int size = 4096;
    static constexpr int powerCount = size / 2;

    /// The library's setup, the stage tables and the probe; a setup that cannot be made stops
    /// the process (it fails only when memory is exhausted).
    SpectrumFFT();
    ~SpectrumFFT();
    SpectrumFFT(const SpectrumFFT&) = delete;
    SpectrumFFT& operator=(const SpectrumFFT&) = delete;

    /// Entry k of `powers` (k = 1...2047) gets |2·X(k)|² of the 4,096 samples · window; entry 0
    /// the DC and Nyquist terms, 4·(X(0)² + X(2048)²). Each span holds exactly its size.
    void powers(std::span<const float> samples, std::span<const float> window, std::span<float> powers);
    /// The same through the library's own transform.
    void libraryPowers(std::span<const float> samples, std::span<const float> window, std::span<float> powers);
    /// Whether `powers` runs the split stages (false: the probe found another library).
    bool splitStagesInUse() const { return splitStages_; }

private:
    bool splitPowers(std::span<const float> samples, std::span<const float> window, std::span<float> powers);

    std::unique_ptr<kiss_fftr_state, void (*)(kiss_fftr_state*)> setup_;
    std::vector<float> windowed_;
    std::vector<float> spectrum_;
    /// The complex input index each work slot starts from, in the library's recursion order.
    std::vector<int> leafOrder_;
    std::vector<float> re_, im_;
    /// Per radix-4 step, the twiddles of its slots k = 0...m-1: three real rows, three imaginary.
    std::vector<std::vector<float>> stageTwiddles_;
    float firstTwiddleRe_ = 1, firstTwiddleIm_ = 0;
    /// The real-signal split's twiddles, real and imaginary.
    std::vector<float> splitRe_, splitIm_;
    bool splitStages_ = false;
};

} // namespace tavrix
