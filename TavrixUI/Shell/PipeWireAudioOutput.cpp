#include "TavrixUI/Shell/PipeWireAudioOutput.hpp"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <vector>

namespace tavrix {

namespace {

class PipeWireStreamQueue final : public AudioOutputQueue {
public:
    PipeWireStreamQueue(const AudioQueueFormat& format, AudioQueueOutputCallback callback)
        : format_(format), callback_(std::move(callback)) {}
    ~PipeWireStreamQueue() override { dispose(true); }

    /// Connects the stream, paused until `start`; false when no daemon answers.
    bool open(const std::optional<std::string>& remote) {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("TavrixUI audio", nullptr);
        if (!loop_) return false;
        pw_properties* props =
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_APP_NAME,
                              "TavrixUI", PW_KEY_NODE_NAME, "TavrixUI", nullptr);
        if (remote) pw_properties_set(props, PW_KEY_REMOTE_NAME, remote->c_str());
        pw_thread_loop_lock(loop_);
        stream_ = pw_stream_new_simple(pw_thread_loop_get_loop(loop_), "TavrixUI", props, &events(), this);
        bool connected = false;
        if (stream_) {
            spa_audio_info_raw info{};
            info.format = SPA_AUDIO_FORMAT_F32;
            info.rate = uint32_t(format_.sampleRate);
            info.channels = 2;
            info.position[0] = SPA_AUDIO_CHANNEL_FL;
            info.position[1] = SPA_AUDIO_CHANNEL_FR;
            uint8_t storage[512];
            spa_pod_builder builder{};
            spa_pod_builder_init(&builder, storage, sizeof storage);
            const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
            const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                               PW_STREAM_FLAG_INACTIVE);
            connected = pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0;
        }
        const bool running = connected && pw_thread_loop_start(loop_) == 0;
        pw_thread_loop_unlock(loop_);
        return running;
    }

    AudioQueueBuffer* allocateBuffer(uint32_t capacityBytes) override {
        AudioQueueBuffer& buffer = buffers_.emplace_back();
        buffer.capacityBytes = capacityBytes;
        buffer.samples.reserve(capacityBytes / sizeof(float));
        return &buffer;
    }
    bool enqueueBuffer(AudioQueueBuffer& buffer) override {
        std::lock_guard lock(m_);
        if (!stream_ || disposed_ || buffer.dataByteSize > buffer.samples.size() * sizeof(float)) return false;
        if (!callback_ && started_) return false;
        pending_.push_back(&buffer);
        return true;
    }
    bool start() override {
        {
            std::lock_guard lock(m_);
            if (!stream_ || disposed_ || started_) return false;
            started_ = true;
        }
        pw_thread_loop_lock(loop_);
        pw_stream_set_active(stream_, true);
        pw_thread_loop_unlock(loop_);
        return true;
    }
    bool stop(bool immediate) override {
        if (immediate) {
            pw_thread_loop_lock(loop_);
            {
                std::lock_guard lock(m_);
                stopping_ = true;
                pending_.clear();
            }
            if (stream_) pw_stream_set_active(stream_, false);
            pw_thread_loop_unlock(loop_);
            played_.notify_all();
            return true;
        }
        std::lock_guard lock(m_);
        stopping_ = true;
        return true;
    }
    void dispose(bool immediate) override {
        if (!loop_) return;
        if (!immediate) {
            // What is enqueued plays out first, within its own length and a second to spare.
            std::unique_lock lock(m_);
            stopping_ = true;
            played_.wait_for(lock, std::chrono::duration<double>(pendingSeconds() + 1.0),
                             [this] { return pending_.empty() || !stream_; });
        }
        pw_thread_loop_lock(loop_);
        {
            std::lock_guard lock(m_);
            disposed_ = true;
        }
        if (stream_) pw_stream_destroy(stream_);
        stream_ = nullptr;
        pw_thread_loop_unlock(loop_);
        // Once the loop has stopped, no callback runs.
        pw_thread_loop_stop(loop_);
        pw_thread_loop_destroy(loop_);
        loop_ = nullptr;
    }

private:
    static const pw_stream_events& events() {
        static const pw_stream_events table = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = [](void* data) { static_cast<PipeWireStreamQueue*>(data)->process(); };
            e.drained = [](void* data) {
                auto* self = static_cast<PipeWireStreamQueue*>(data);
                pw_stream_set_active(self->stream_, false);
            };
            return e;
        }();
        return table;
    }

    double pendingSeconds() const {
        size_t bytes = 0;
        for (const AudioQueueBuffer* buffer : pending_) bytes += buffer->dataByteSize;
        return double(bytes / format_.bytesPerFrame()) / format_.sampleRate;
    }

    // On the loop thread.
    void process() {
        pw_buffer* b = pw_stream_dequeue_buffer(stream_);
        if (!b) return;
        spa_data& data = b->buffer->datas[0];
        if (!data.data) {
            pw_stream_queue_buffer(stream_, b);
            return;
        }
        const uint32_t stride = format_.bytesPerFrame();
        uint32_t frames = data.maxsize / stride;
        if (b->requested) frames = std::min<uint32_t>(frames, uint32_t(b->requested));
        auto* out = static_cast<char*>(data.data);
        uint32_t written = 0;
        finished_.clear();
        bool drain = false;
        {
            std::lock_guard lock(m_);
            while (written < frames && !pending_.empty()) {
                AudioQueueBuffer* buffer = pending_.front();
                const uint32_t bytes = buffer->dataByteSize;
                const uint32_t take = std::min((bytes - offset_) / stride, frames - written);
                std::memcpy(out + written * stride, reinterpret_cast<const char*>(buffer->samples.data()) + offset_,
                            take * stride);
                written += take;
                offset_ += take * stride;
                if (offset_ + stride > bytes) {
                    pending_.pop_front();
                    offset_ = 0;
                    finished_.push_back(buffer);
                }
            }
            drain = pending_.empty() && stopping_ && !draining_;
            if (drain) draining_ = true;
        }
        std::memset(out + written * stride, 0, (frames - written) * stride);
        data.chunk->offset = 0;
        data.chunk->stride = int32_t(stride);
        data.chunk->size = frames * stride;
        pw_stream_queue_buffer(stream_, b);
        if (drain) {
            played_.notify_all();
            pw_stream_flush(stream_, true);
            return;
        }
        if (!callback_) return;
        for (AudioQueueBuffer* buffer : finished_) {
            {
                std::lock_guard lock(m_);
                if (stopping_ || disposed_) return;
            }
            callback_(*this, *buffer);
        }
    }

    AudioQueueFormat format_;
    AudioQueueOutputCallback callback_;
    pw_thread_loop* loop_ = nullptr;
    pw_stream* stream_ = nullptr;
    std::list<AudioQueueBuffer> buffers_;
    std::vector<AudioQueueBuffer*> finished_; // loop thread
    uint32_t offset_ = 0;                    // loop thread, into pending_.front()
    std::mutex m_;
    std::condition_variable played_;
    std::deque<AudioQueueBuffer*> pending_;
    bool started_ = false;
    bool stopping_ = false;
    bool draining_ = false;
    bool disposed_ = false;
};

std::unique_ptr<AudioOutputQueue> makeQueue(const std::optional<std::string>& remote, const AudioQueueFormat& format,
                                            AudioQueueOutputCallback callback) {
    if (format.channelsPerFrame != 2 || !(format.sampleRate > 0)) return nullptr;
    auto queue = std::make_unique<PipeWireStreamQueue>(format, std::move(callback));
    if (!queue->open(remote)) return nullptr;
    return queue;
}

} // namespace

std::unique_ptr<AudioOutputQueue> PipeWireAudioOutput::createOutputQueue(const AudioQueueFormat& format) {
    return makeQueue(remote_, format, {});
}

std::unique_ptr<AudioOutputQueue> PipeWireAudioOutput::createOutputQueue(const AudioQueueFormat& format,
                                                                         AudioQueueOutputCallback callback) {
    if (!callback) return nullptr;
    return makeQueue(remote_, format, std::move(callback));
}

} // namespace tavrix
