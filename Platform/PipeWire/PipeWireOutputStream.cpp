/*
 * Plays audio that a callback renders, through a PipeWire stream on its own thread loop. The
 * stream is connected inactive, so playback waits for setActive(true); process then fills one
 * buffer per call. When render asks to drain, the stream is flushed and the drained event
 * deactivates it. Other threads touch the stream under the loop's lock, and close destroys it
 * under that lock before ending the loop.
 */
#include "Platform/PipeWire/PipeWireOutputStream.hpp"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cstring>

namespace tavrix::pipewire {

// PipeWire gets this object's address as callback data, so it must stay in place and outlive the
// stream.
struct PipeWireOutputStream::State {
    Render render;
    std::function<void()> afterQueued;
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;

    // On the loop thread.
    void process() {
        pw_buffer* b = pw_stream_dequeue_buffer(stream);
        if (!b) return;
        spa_data& data = b->buffer->datas[0];
        // A dequeued buffer has to go back even when it has no mapped memory, or the stream would
        // run short of buffers.
        if (!data.data) {
            pw_stream_queue_buffer(stream, b);
            return;
        }
        constexpr uint32_t stride = 2 * sizeof(float);
        // A frame is two 4-byte floats, so 8192 bytes hold 1024 frames. A request for 256 lowers
        // that to 256, while a request of 0 fills the whole buffer.
        uint32_t frames = data.maxsize / stride;
        if (b->requested) frames = std::min<uint32_t>(frames, uint32_t(b->requested));
        auto* out = static_cast<float*>(data.data);
        const Rendered rendered = render(out, frames);
        // The cap keeps the subtraction below from wrapping if render reports more than it was
        // offered. With 256 frames wanted and 200 rendered, the last 56 are cleared, starting at
        // float 400.
        const uint32_t written = std::min(rendered.frames, frames);
        std::memset(out + 2 * written, 0, (frames - written) * stride);
        data.chunk->offset = 0;
        data.chunk->stride = int32_t(stride);
        data.chunk->size = frames * stride;
        pw_stream_queue_buffer(stream, b);
        if (rendered.drain) {
            pw_stream_flush(stream, true);
            return;
        }
        if (afterQueued) afterQueued();
    }
};

std::unique_ptr<PipeWireOutputStream> PipeWireOutputStream::open(const std::string& name, double sampleRate,
                                                                 Render render, std::function<void()> afterQueued,
                                                                 const std::optional<std::string>& remote) {
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.process = [](void* data) { static_cast<State*>(data)->process(); };
        e.drained = [](void* data) { pw_stream_set_active(static_cast<State*>(data)->stream, false); };
        return e;
    }();
    // Written as a negated comparison so that NaN is refused too.
    if (!render || !(sampleRate > 0)) return nullptr;
    auto state = std::make_unique<State>();
    state->render = std::move(render);
    state->afterQueued = std::move(afterQueued);
    pw_init(nullptr, nullptr);
    state->loop = pw_thread_loop_new(name.c_str(), nullptr);
    if (!state->loop) return nullptr;
    // From here on, an early return destroys self, and close releases whatever exists so far.
    std::unique_ptr<PipeWireOutputStream> self(new PipeWireOutputStream(std::move(state)));
    State& s = *self->state_;
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                             PW_KEY_APP_NAME, name.c_str(), PW_KEY_NODE_NAME, name.c_str(), nullptr);
    if (remote) pw_properties_set(props, PW_KEY_REMOTE_NAME, remote->c_str());
    // Held until the loop has started, so that no callback runs on its thread before setup is
    // complete.
    pw_thread_loop_lock(s.loop);
    s.stream = pw_stream_new_simple(pw_thread_loop_get_loop(s.loop), name.c_str(), props, &events, &s);
    bool connected = false;
    if (s.stream) {
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = uint32_t(sampleRate);
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        uint8_t storage[512];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, storage, sizeof storage);
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        const auto flags =
            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_INACTIVE);
        connected = pw_stream_connect(s.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0;
    }
    const bool running = connected && pw_thread_loop_start(s.loop) == 0;
    pw_thread_loop_unlock(s.loop);
    if (!running) return nullptr;
    return self;
}

PipeWireOutputStream::PipeWireOutputStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

PipeWireOutputStream::~PipeWireOutputStream() { close(); }

void PipeWireOutputStream::setActive(bool active) {
    withLoopLocked([&] {
        if (state_->stream) pw_stream_set_active(state_->stream, active);
    });
}

void PipeWireOutputStream::withLoopLocked(const std::function<void()>& fn) {
    // After close there is no loop thread left to exclude, so fn runs directly.
    if (!state_->loop) return fn();
    pw_thread_loop_lock(state_->loop);
    fn();
    pw_thread_loop_unlock(state_->loop);
}

void PipeWireOutputStream::close() {
    // A null loop marks the closed state, which makes a second close, such as the destructor's, do
    // nothing.
    if (!state_->loop) return;
    pw_thread_loop_lock(state_->loop);
    if (state_->stream) pw_stream_destroy(state_->stream);
    state_->stream = nullptr;
    // The lock must be released before the stop, which waits for the loop thread; that thread
    // needs the lock to finish.
    pw_thread_loop_unlock(state_->loop);
    // Once the loop has stopped, no callback runs.
    pw_thread_loop_stop(state_->loop);
    pw_thread_loop_destroy(state_->loop);
    state_->loop = nullptr;
}

} // namespace tavrix::pipewire
