#pragma once
// Buffer lists for render tests: owned storage behind the I/O procedure's buffer-list view,
// and one render cycle under the allocation check.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TestSupport/AllocationGuard.hpp"

#include <cstring>
#include <vector>

namespace tavrix::test {

struct BufferShape {
    int channels = 2;
    int frames = 512;
    int bytesPerSample = 4;
};

class BufferSet {
public:
    BufferSet(const std::vector<BufferShape>& shapes, unsigned char fill = 0) {
        for (const BufferShape& s : shapes) {
            storage_.emplace_back(std::size_t(s.channels > 0 ? s.channels : 1) * s.frames * s.bytesPerSample, fill);
        }
        std::size_t i = 0;
        for (const BufferShape& s : shapes) {
            buffers_.push_back({std::uint32_t(s.channels), std::uint32_t(storage_[i].size()), storage_[i].data()});
            ++i;
        }
        list_.numberBuffers = std::uint32_t(buffers_.size());
        list_.buffers = buffers_.data();
    }
    BufferSet(const BufferSet&) = delete;
    BufferSet& operator=(const BufferSet&) = delete;

    AudioBufferList* list() { return &list_; }
    const AudioBufferList* list() const { return &list_; }
    std::vector<unsigned char>& bytes(int buffer) { return storage_[std::size_t(buffer)]; }
    float* floats(int buffer) { return reinterpret_cast<float*>(storage_[std::size_t(buffer)].data()); }
    void fill(unsigned char value) {
        for (auto& s : storage_) std::memset(s.data(), value, s.size());
    }

private:
    std::vector<std::vector<unsigned char>> storage_;
    std::vector<AudioBuffer> buffers_;
    AudioBufferList list_;
};

/// One I/O cycle as the I/O procedure runs it; any allocation or release inside fails the test.
inline void renderCycle(DSPProcessor& p, const AudioBufferList* in, AudioBufferList* out) {
    AllocationGuard guard;
    p.renderWithDenormalsFlushed(in, out);
}

} // namespace tavrix::test
