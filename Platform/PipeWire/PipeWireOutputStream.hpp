#pragma once
// A playback stream of interleaved float32 stereo to the default sink: an ordinary application
// stream carrying this process's pid, so the core's taps capture it as they capture any program.
// It runs on a loop thread of its own, where `render` and `afterQueued` are called, each with the
// loop's lock held. Its controls may be called from any thread; `close` and the destructor not
// from the loop thread. PipeWire converts from the rate it is opened with to the graph's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrix::pipewire {

class PipeWireOutputStream {
public:
    struct Rendered {
        uint32_t frames = 0; // written at the start of the buffer; the rest plays as silence
        bool drain = false;  // play out what is queued, then deactivate
    };
    /// Fills up to `frames` interleaved stereo frames of `out`.
    using Render = std::function<Rendered(float* out, uint32_t frames)>;

    /// Connected inactive, or none when no daemon answers. `remote`: the daemon's socket name;
    /// none: the one the environment names, as for any client.
    static std::unique_ptr<PipeWireOutputStream> open(const std::string& name, double sampleRate, Render render,
                                                      std::function<void()> afterQueued = {},
                                                      const std::optional<std::string>& remote = std::nullopt);
    ~PipeWireOutputStream();
    PipeWireOutputStream(const PipeWireOutputStream&) = delete;
    PipeWireOutputStream& operator=(const PipeWireOutputStream&) = delete;

    void setActive(bool active);
    /// Runs `fn` under the loop's lock: no render is in progress meanwhile.
    void withLoopLocked(const std::function<void()>& fn);
    /// Destroys the stream and ends its loop; no callback runs once it returns.
    void close();

private:
    struct State;

    explicit PipeWireOutputStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace tavrix::pipewire
