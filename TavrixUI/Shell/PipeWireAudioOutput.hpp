#pragma once
// The UI's audio output on the desktop's PipeWire: each queue is one of the backend's output
// streams (Platform/PipeWire/PipeWireOutputStream), whose loop thread is the queue's thread:
// played buffers come back to the callback there. A gentle stop lets the enqueued frames play,
// then drains and deactivates the stream. When no daemon answers, no queue is made. Stereo only, at the rate the caller gives (PipeWire converts to the graph's).
// Creation and the queues' controls: main thread.

#include "TavrixUI/Store/AudioOutputQueue.hpp"

#include <optional>
#include <string>

namespace tavrix {

class PipeWireAudioOutput final : public AudioOutput {
public:
    /// `remote`: the daemon's socket name; none: the one the environment names, as for any client.
    explicit PipeWireAudioOutput(std::optional<std::string> remote = std::nullopt) : remote_(std::move(remote)) {}

    std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat& format) override;
    std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat& format,
                                                        AudioQueueOutputCallback callback) override;

private:
    std::optional<std::string> remote_;
};

} // namespace tavrix
