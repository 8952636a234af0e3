/*
 * Plays buffers of float samples through a PipeWire stream. The owner enqueues pointers into
 * pending_; on the stream's loop thread render copies from the front buffer, collects used ones in
 * finished_, and returnFinished hands those to the callback, which can enqueue them again. The
 * mutex m_ guards pending_ and the state flags, and where the loop's lock is also needed it is
 * taken before m_. Without a callback, a queue plays just what was enqueued before start.
 */
#include "TavrixUI/Shell/PipeWireAudioOutput.hpp"

#include "Platform/PipeWire/PipeWireOutputStream.hpp"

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

using pipewire::PipeWireOutputStream;

class PipeWireStreamQueue final : public AudioOutputQueue {
public:
    PipeWireStreamQueue(const AudioQueueFormat& format, AudioQueueOutputCallback callback)
        : format_(format), callback_(std::move(callback)) {}
    // The stream's handlers capture this, so the stream is closed before the members they use are
    // destroyed.
    ~PipeWireStreamQueue() override { dispose(true); }

    /// Connects the stream, paused until `start`; false when no daemon answers.
    bool open(const std::optional<std::string>& remote) {
        stream_ = PipeWireOutputStream::open(
            "TavrixUI", format_.sampleRate, [this](float* out, uint32_t frames) { return render(out, frames); },
            [this] { returnFinished(); }, remote);
        return stream_ != nullptr;
    }

    AudioQueueBuffer* allocateBuffer(uint32_t capacityBytes) override {
        AudioQueueBuffer& buffer = buffers_.emplace_back();
        buffer.capacityBytes = capacityBytes;
        // Only room is reserved and the vector stays empty; the caller must resize samples as well
        // as set dataByteSize, or enqueueBuffer refuses the buffer.
        buffer.samples.reserve(capacityBytes / sizeof(float));
        return &buffer;
    }
    bool enqueueBuffer(AudioQueueBuffer& buffer) override {
        std::lock_guard lock(m_);
        // The byte count is held against the samples present, not the capacity: 512 floats back at
        // most 2048 bytes.
        if (!stream_ || disposed_ || buffer.dataByteSize > buffer.samples.size() * sizeof(float)) return false;
        if (!callback_ && started_) return false;
        pending_.push_back(&buffer);
        return true;
    }
    bool start() override {
        {
            std::lock_guard lock(m_);
            // started_ is never reset, so a queue starts once; a stopped one cannot be started
            // again.
            if (!stream_ || disposed_ || started_) return false;
            started_ = true;
        }
        stream_->setActive(true);
        return true;
    }
    bool stop(bool immediate) override {
        if (immediate) {
            if (stream_) {
                // The loop's lock comes first, then m_, the same order as on the loop thread,
                // where render takes m_. The reverse order could deadlock.
                stream_->withLoopLocked([this] {
                    {
                        std::lock_guard lock(m_);
                        stopping_ = true;
                        pending_.clear();
                    }
                    stream_->setActive(false);
                });
            }
            played_.notify_all();
            return true;
        }
        // A gentle stop returns at once and leaves the rest to the loop thread: returnFinished
        // gives back no more buffers, and render asks for the drain when pending_ is empty.
        std::lock_guard lock(m_);
        stopping_ = true;
        return true;
    }
    void dispose(bool immediate) override {
        if (!stream_) return;
        if (!immediate) {
            // What is enqueued plays out first, within its own length and a second to spare.
            std::unique_lock lock(m_);
            stopping_ = true;
            // The time limit ends the wait even if the stream stops pulling: two pending buffers
            // of 24000 frames at 48000 Hz wait for 2 seconds at most.
            played_.wait_for(lock, std::chrono::duration<double>(pendingSeconds() + 1.0),
                             [this] { return pending_.empty(); });
        }
        // With disposed_ set before the close, a later returnFinished gives nothing back. The
        // reset stream_ makes a second dispose, such as the destructor's, return at once.
        stream_->withLoopLocked([this] {
            std::lock_guard lock(m_);
            disposed_ = true;
        });
        stream_->close();
        stream_.reset();
    }

private:
    // Call with m_ held. A partly played front buffer counts in full, so the result is never too
    // short.
    double pendingSeconds() const {
        size_t bytes = 0;
        for (const AudioQueueBuffer* buffer : pending_) bytes += buffer->dataByteSize;
        return double(bytes / format_.bytesPerFrame()) / format_.sampleRate;
    }

    // On the stream's loop thread.
    PipeWireOutputStream::Rendered render(float* out, uint32_t frames) {
        const uint32_t stride = format_.bytesPerFrame();
        auto* bytesOut = reinterpret_cast<char*>(out);
        uint32_t written = 0;
        finished_.clear();
        bool drain = false;
        {
            std::lock_guard lock(m_);
            while (written < frames && !pending_.empty()) {
                AudioQueueBuffer* buffer = pending_.front();
                const uint32_t bytes = buffer->dataByteSize;
                // One request may span buffers. With 1000 frames in the front buffer and requests
                // of 256, the fourth takes the last 232 and then 24 from the next buffer.
                const uint32_t take = std::min((bytes - offset_) / stride, frames - written);
                std::memcpy(bytesOut + written * stride,
                            reinterpret_cast<const char*>(buffer->samples.data()) + offset_, take * stride);
                written += take;
                offset_ += take * stride;
                // Less than a whole frame is left. A trailing partial frame is dropped and an
                // empty buffer is popped at once; otherwise take would stay 0 and the loop would
                // not end.
                if (offset_ + stride > bytes) {
                    pending_.pop_front();
                    offset_ = 0;
                    finished_.push_back(buffer);
                }
            }
            // draining_ lets the drain be asked for only once, however often render is called
            // afterwards.
            drain = pending_.empty() && stopping_ && !draining_;
            if (drain) draining_ = true;
        }
        if (drain) played_.notify_all();
        return {written, drain};
    }

    // On the stream's loop thread, once the buffer just rendered is queued.
    void returnFinished() {
        if (!callback_) return;
        for (AudioQueueBuffer* buffer : finished_) {
            {
                // The lock is released before the callback, which may call enqueueBuffer and lock
                // m_ again. The flags are read anew for each buffer, so a stop between two
                // callbacks withholds the rest.
                std::lock_guard lock(m_);
                if (stopping_ || disposed_) return;
            }
            callback_(*this, *buffer);
        }
    }

    AudioQueueFormat format_;
    AudioQueueOutputCallback callback_;
    std::unique_ptr<PipeWireOutputStream> stream_;
    // A list, because its elements do not move as it grows: the pointers handed out and those in
    // pending_ stay valid until the queue is destroyed.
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
    // Written as a negation so that a NaN rate is refused too.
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
    // An empty callback would otherwise make a queue that takes no buffers after start.
    if (!callback) return nullptr;
    return makeQueue(remote_, format, std::move(callback));
}

} // namespace tavrix
