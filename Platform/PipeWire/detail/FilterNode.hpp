#pragma once
// Internal: an aggregate's node in the graph, a pw_filter whose inputs are its taps' channels and
// whose outputs feed its sub-devices' channels. PipeWire calls `process` on its data thread:
// there it reads only what the constructor prepared and calls the started procedures through
// lock-free slots (no allocation, lock or log). Everything else runs with the loop's lock held,
// except `setProc`, `clearProc` and `waitIdle`, which any thread may call.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/RealtimeAnnotations.hpp"

#include <pipewire/filter.h>

#include <atomic>
#include <string>
#include <vector>

namespace tavrix::pipewire::detail {

class FilterNode {
public:
    static constexpr int slotCount = 4;

    struct Layout {
        std::vector<std::vector<std::string>> taps; // channel names per tap
        std::vector<std::vector<std::string>> subs; // channel names per sub-device
        std::uint32_t maxFrames = 1024;             // frames per procedure call
    };

    FilterNode(coreaudio::AudioObjectID device, Layout layout);
    ~FilterNode();
    FilterNode(const FilterNode&) = delete;
    FilterNode& operator=(const FilterNode&) = delete;

    /// Creates and connects the node (loop lock held); false when PipeWire refused.
    bool create(pw_core* core, const std::string& name, double rate);
    /// Disconnects and frees the node (loop lock held); no call is in flight afterwards.
    void destroy();
    /// The node's global id once PipeWire has bound it, else 0.
    std::uint32_t nodeID() const;
    const Layout& layout() const { return layout_; }

    void setProc(int slot, coreaudio::IOProc fn, void* client);
    void clearProc(int slot);
    void clearProcs() { for (int s = 0; s < slotCount; ++s) clearProc(s); }
    /// Returns when no procedure call is in flight (at once on the data thread itself).
    void waitIdle() const;

    static void process(void* data, spa_io_position* position) noexcept TAVRIX_NONBLOCKING;

private:
    struct Slot {
        std::atomic<coreaudio::IOProc> fn{nullptr};
        std::atomic<void*> client{nullptr};
        std::atomic<bool> on{false};
    };

    void run(std::uint32_t frames) noexcept TAVRIX_NONBLOCKING;

    coreaudio::AudioObjectID device_;
    Layout layout_;
    pw_filter* filter_ = nullptr;
    spa_hook listener_{};
    std::vector<void*> inPorts_, outPorts_;
    std::vector<std::uint32_t> tapFirst_, subFirst_;
    std::vector<std::vector<float>> inData_, outData_;
    std::vector<coreaudio::AudioBuffer> inBuffers_, outBuffers_;
    coreaudio::AudioBufferList inList_{}, outList_{};
    double sampleTime_ = 0;
    Slot slots_[slotCount];
    std::atomic<int> inFlight_{0};
    std::atomic<unsigned long> dataThread_{0};
};

} // namespace tavrix::pipewire::detail
