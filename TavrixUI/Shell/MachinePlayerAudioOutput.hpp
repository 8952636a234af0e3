#pragma once
// The UI's audio output: a client of the simulated machine's player socket, whose path the
// core passes in TAVRIX_MACHINE_PLAYER. A queue is one connection; starting it sends its
// buffers' frames on a thread of its own, a gentle stop ends the connection once they are
// sent, an immediate disposal cuts it. Without the path, or when the socket does not answer,
// the output is unavailable and no queue is made. Stereo only, at the rate the caller gives
// (the machine plays the frames at its device rate). Main thread only.

#include "TavrixUI/Store/AudioOutputQueue.hpp"

#include <optional>
#include <string>

namespace tavrix {

class MachinePlayerAudioOutput final : public AudioOutput {
public:
    explicit MachinePlayerAudioOutput(std::optional<std::string> socketPath) : socketPath_(std::move(socketPath)) {}
    /// The output the core named: a PipeWire stream when it plays on PipeWire (TAVRIX_AUDIO is
    /// "pipewire"), else this client of the player socket the environment names, if any.
    static std::shared_ptr<AudioOutput> fromEnvironment();

    std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat& format) override;
    /// Streams at the frames' own pace: the callback gets each buffer back on the sending thread.
    std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat& format,
                                                        AudioQueueOutputCallback callback) override;

private:
    std::optional<std::string> socketPath_;
};

} // namespace tavrix
