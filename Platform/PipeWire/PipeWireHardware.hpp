#pragma once
// The audio hardware on the desktop's PipeWire (README.md beside this file says what each object
// is and what PipeWire has no counterpart for).

#include "Platform/CoreAudio/AudioHardware.hpp"

#include <functional>
#include <memory>
#include <string>

namespace tavrix::pipewire {

/// Where the backend's log lines go; called on its own threads, never on the audio thread.
using LogSink = std::function<void(const std::string& line)>;

/// The backend, connected; none when no daemon answers within `timeoutSeconds`.
std::shared_ptr<coreaudio::AudioHardware> makePipeWireHardware(LogSink log = {}, double timeoutSeconds = 2.0);

/// True when a PipeWire daemon of this user's runtime folder answers a round trip in time.
bool pipeWireDaemonAnswers(double timeoutSeconds = 1.0);

} // namespace tavrix::pipewire
