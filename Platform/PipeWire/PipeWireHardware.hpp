#pragma once
// The audio hardware on the desktop's PipeWire (README.md beside this file says what each object
// is and what PipeWire has no counterpart for).

#include "Platform/CoreAudio/AudioHardware.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavrix::pipewire {

/// Where the backend's log lines go; called on its own threads, never on the audio thread.
using LogSink = std::function<void(const std::string& line)>;

/// What an application's audio stream says of the application, as its node's properties name it.
struct StreamIdentity {
    std::int32_t pid = 0;
    std::string applicationID; // application.id
    std::string processBinary; // application.process.binary
    std::string portalAppID;   // pipewire.access.portal.app_id
};
/// Called on the backend's thread for each application stream's properties, before the engine
/// hears of the stream; it must not call the backend.
using StreamIdentitySink = std::function<void(const StreamIdentity& stream)>;

/// The backend, connected; none when no daemon answers within `timeoutSeconds`.
std::shared_ptr<coreaudio::AudioHardware> makePipeWireHardware(LogSink log = {}, double timeoutSeconds = 2.0,
                                                               StreamIdentitySink identities = {});

/// The backend, connected at once or, when no daemon answers within `timeoutSeconds`, as soon
/// as one does (a log line says that it waits): until then it has no devices, and the daemon's
/// first answer is announced as its restart.
std::shared_ptr<coreaudio::AudioHardware> makeWaitingPipeWireHardware(LogSink log = {},
                                                                      double timeoutSeconds = 2.0,
                                                                      StreamIdentitySink identities = {});

/// True when a PipeWire daemon of this user's runtime folder answers a round trip in time.
bool pipeWireDaemonAnswers(double timeoutSeconds = 1.0);

} // namespace tavrix::pipewire
