#pragma once
// The platform's audio output as the UI's players use it: a queue of buffers played on the
// queue's own thread. Creating a queue, its buffers and its controls are called on the main
// thread; a queue is disposed of exactly once, immediately or after what it holds has played.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavrix {

/// Linear PCM, 32-bit float, packed, interleaved.
struct AudioQueueFormat {
    double sampleRate = 48000;
    uint32_t channelsPerFrame = 2;
    uint32_t bytesPerFrame() const { return channelsPerFrame * 4; }
    bool operator==(const AudioQueueFormat&) const = default;
};

/// One buffer of a queue: room for `capacityBytes`, of which `dataByteSize` are to be played.
struct AudioQueueBuffer {
    std::vector<float> samples;
    uint32_t capacityBytes = 0;
    uint32_t dataByteSize = 0;
};

class AudioOutputQueue {
public:
    virtual ~AudioOutputQueue() = default;
    /// A buffer owned by the queue, or null when it cannot be allocated.
    virtual AudioQueueBuffer* allocateBuffer(uint32_t capacityBytes) = 0;
    virtual bool enqueueBuffer(AudioQueueBuffer& buffer) = 0;
    /// Starts playing at once.
    virtual bool start() = 0;
    /// Not immediate: the queue stops once the enqueued buffers have played.
    virtual bool stop(bool immediate) = 0;
    /// Immediate: playback is cut and every resource released now. The queue is unusable after.
    virtual void dispose(bool immediate) = 0;
};

/// Called on the queue's own thread with a buffer the queue has finished playing, to refill and
/// enqueue it again or to leave it; never called once `dispose(true)` has returned.
using AudioQueueOutputCallback = std::function<void(AudioOutputQueue& queue, AudioQueueBuffer& buffer)>;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// A new streaming output queue on the default output: enqueuing works before and after
    /// `start`, played buffers come back through `callback`, and a gentle `stop` ends playback
    /// once the enqueued buffers have played. Null when it cannot be created or this output
    /// cannot stream.
    virtual std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat& format,
                                                                AudioQueueOutputCallback callback) {
        (void)format;
        (void)callback;
        return nullptr;
    }
    /// A new output queue on the default output whose output callback does nothing (buffers are
    /// never re-enqueued); null when it cannot be created.
    virtual std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat& format) = 0;
};

} // namespace tavrix
