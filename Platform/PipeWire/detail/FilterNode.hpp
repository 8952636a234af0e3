#pragma once
// Internal: an aggregate's node in the graph, a pw_filter whose inputs are its taps' channels and
// whose outputs feed its sub-devices' channels. PipeWire calls `process` on its data thread:
// there it reads only what the constructor prepared and calls the started procedures through
// lock-free slots (no allocation, lock or log). Everything else runs with the loop's lock held,
// except `setProc`, `clearProc`, `waitIdle` and `askFromInside`, which any thread may call.
//
// A slot's hand-off is a Dekker pattern: the writer clears `on` then reads `inFlight_`, the data
// thread raises `inFlight_` then reads `on`; only sequentially consistent operations keep both
// from missing the other's write.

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
    /// Ports a filter can carry: the procedure's port pointers live on the data thread's stack.
    static constexpr std::size_t maxPorts = 64;

    struct Layout {
        std::vector<std::vector<std::string>> taps; // channel names per tap
        std::vector<std::vector<std::string>> subs; // channel names per sub-device
        std::uint32_t maxFrames = 1024;             // frames per procedure call
    };

    FilterNode(coreaudio::AudioObjectID device, Layout layout);
    ~FilterNode();
    FilterNode(const FilterNode&) = delete;
    FilterNode& operator=(const FilterNode&) = delete;

    /// Creates and connects the node (loop lock held); false when PipeWire refused or the layout
    /// has more ports than the filter carries.
    bool create(pw_core* core, const std::string& name, double rate);
    bool fits() const;
    /// Disconnects and frees the node (loop lock held); no call is in flight afterwards.
    void destroy();
    /// The node's global id once PipeWire has bound it, else 0.
    std::uint32_t nodeID() const;
    const Layout& layout() const { return layout_; }

    void setProc(int slot, coreaudio::IOProcID id, coreaudio::IOProc fn, void* client);
    void clearProc(int slot);
    void clearProcs() { for (int s = 0; s < slotCount; ++s) clearProc(s); }
    /// Returns when no procedure call is in flight (at once on the data thread itself).
    void waitIdle() const;

    /// A stop (or, with `destroy`, a destroy) of `id` on `device` asked from inside one of this
    /// thread's procedure calls: the slot is off at once and the request waits for `takeAsked`.
    /// False when the call is not from inside a procedure of that device and id.
    static bool askFromInside(coreaudio::AudioObjectID device, coreaudio::IOProcID id, bool destroy) noexcept;
    struct Asked {
        coreaudio::IOProcID id = 0;
        bool destroy = false;
    };
    /// The requests made from inside since the last call (loop lock held).
    std::vector<Asked> takeAsked();
    /// Whether the daemon answered the node's creation with an error (loop thread).
    bool refused() const { return refused_; }
    /// Called on the data thread after a request from inside, and on the loop thread when the
    /// daemon refuses the node; it may only signal.
    void onAsked(void (*fn)(void*), void* data) {
        askedFn_ = fn;
        askedData_ = data;
    }

    static void process(void* data, spa_io_position* position) noexcept TAVRIX_NONBLOCKING;
    static void stateChanged(void* data, pw_filter_state old, pw_filter_state state, const char* error);

private:
    struct Slot {
        std::atomic<coreaudio::IOProc> fn{nullptr};
        std::atomic<void*> client{nullptr};
        std::atomic<coreaudio::IOProcID> id{0};
        std::atomic<bool> on{false};
        std::atomic<int> asked{0}; // 1 a stop, 2 a destroy, asked from inside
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
    bool refused_ = false;
    void (*askedFn_)(void*) = nullptr;
    void* askedData_ = nullptr;
};

} // namespace tavrix::pipewire::detail
