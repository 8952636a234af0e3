#pragma once
// Internal: renders a Signal as stereo float frames, deterministically from its start.

#include "Platform/CoreAudio/MachineDescription.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavrix::coreaudio::detail {

struct WavData {
    std::uint32_t channels = 0;
    double sampleRate = 0;
    std::vector<float> samples; // interleaved
};

/// Reads PCM 16, 24 or 32-bit integer or 32-bit float WAV files.
std::shared_ptr<const WavData> readWav(const std::string& path);
/// Writes 32-bit float samples.
bool writeWavFloat(const std::string& path, std::uint32_t channels, double rate, const std::vector<float>& samples);

class SignalGenerator {
public:
    SignalGenerator() = default;
    explicit SignalGenerator(const Signal& s);
    /// Writes `frames` stereo frames into `out` (2 floats a frame).
    void render(float* out, std::uint32_t frames, double sampleRate);

private:
    void renderTone(float* out, std::uint32_t frames, double sampleRate);

    Signal signal_;
    std::uint64_t frame_ = 0;
    std::uint64_t rng_ = 1;
    std::shared_ptr<const WavData> file_;
};

} // namespace tavrix::coreaudio::detail
