#pragma once
// A work buffer of one processing chunk: 4,096 interleaved stereo frames, allocated (zeroed,
// 64-byte aligned) once with its owner and never resized, so the render only reuses it and
// the stereo kernels can run as two-lane vector code.

#include "Platform/RealtimeAnnotations.hpp"

#include <algorithm>
#include <array>
#include <memory>

namespace tavrix {

template <class Sample> class StereoChunkBuffer final {
public:
    static constexpr int frames = 4096;
    static constexpr int samples = 2 * frames;

    StereoChunkBuffer() : storage_(std::make_unique<Storage>()) {}

    Sample* data() noexcept TAVRIX_NONBLOCKING { return storage_->values.data(); }
    const Sample* data() const noexcept TAVRIX_NONBLOCKING { return storage_->values.data(); }
    void clear() noexcept TAVRIX_NONBLOCKING { std::fill(storage_->values.begin(), storage_->values.end(), Sample{}); }

private:
    struct alignas(64) Storage {
        std::array<Sample, samples> values{};
    };
    std::unique_ptr<Storage> storage_;
};

} // namespace tavrix
