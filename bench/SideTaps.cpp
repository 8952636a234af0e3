// What the side taps cost per I/O cycle while they are in use: the sidecar meters' `measure`
// over 17 slots of 1,024 stereo frames (float32 and packed 24-bit integers), and the pulse
// probe's counting body over one tap buffer of 1,024 silent stereo frames (its worst case: no
// early exit). One iteration is one I/O cycle.

#include "Tavrix/Engine/PulseVerification.hpp"
#include "Tavrix/Engine/SidecarMeters.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace tavrix;

namespace {

constexpr int frames = 1024;
constexpr int channels = 2;
constexpr int slots = 17;

/// One interleaved stereo buffer per slot holding a quiet sine in the given format.
struct SlotBuffers {
    std::vector<std::vector<std::uint8_t>> data;
    std::vector<coreaudio::AudioBuffer> buffers;
    coreaudio::AudioBufferList list;

    explicit SlotBuffers(StreamSampleFormat format) {
        const int width = bytesPerSample(format);
        for (int s = 0; s < slots; ++s) {
            std::vector<std::uint8_t> b(std::size_t(frames * channels * width));
            for (int i = 0; i < frames * channels; ++i) {
                const double v = 0.2 * std::sin(0.01 * i + s);
                if (format == StreamSampleFormat::float32) {
                    const float f = float(v);
                    std::memcpy(&b[std::size_t(i * 4)], &f, 4);
                } else {
                    const auto q = std::int32_t(v * 8388607.0);
                    for (int k = 0; k < 3; ++k) b[std::size_t(i * 3 + k)] = std::uint8_t(std::uint32_t(q) >> (8 * k));
                }
            }
            data.push_back(std::move(b));
        }
        for (auto& b : data) buffers.push_back({channels, std::uint32_t(b.size()), b.data()});
        list = {std::uint32_t(buffers.size()), buffers.data()};
    }
};

void measureSlots(benchmark::State& state, StreamSampleFormat format) {
    SlotBuffers in(format);
    SidecarMeterState meter(slots, std::vector<int>(slots, 1), std::vector<StreamSampleFormat>(slots, format), nullptr);
    for (auto _ : state) {
        meter.measure(&in.list);
        benchmark::ClobberMemory();
    }
}

void BM_SidecarMeasureFloat32(benchmark::State& state) { measureSlots(state, StreamSampleFormat::float32); }
void BM_SidecarMeasureInt24(benchmark::State& state) { measureSlots(state, StreamSampleFormat::int24); }

void BM_PulseMonitorCountingSilence(benchmark::State& state) {
    std::vector<float> tap(frames * channels, 0.0f), out(frames * channels, 0.0f);
    coreaudio::AudioBuffer inBuffer{channels, std::uint32_t(tap.size() * 4), tap.data()};
    coreaudio::AudioBuffer outBuffer{channels, std::uint32_t(out.size() * 4), out.data()};
    coreaudio::AudioBufferList inList{1, &inBuffer}, outList{1, &outBuffer};
    PulseVerificationMonitorState monitor;
    for (auto _ : state) {
        pulseMonitorCountingBody(&inList, &outList, monitor);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_SidecarMeasureFloat32);
BENCHMARK(BM_SidecarMeasureInt24);
BENCHMARK(BM_PulseMonitorCountingSilence);
