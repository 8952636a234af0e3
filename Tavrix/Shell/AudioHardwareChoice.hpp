#pragma once
// Which audio hardware the program plays on, from its environment: TAVRIX_AUDIO ("pipewire" or
// "simulated") decides; a TAVRIX_MACHINE description implies the simulated machine; with
// neither, the desktop's PipeWire when a daemon answers, else the default simulated machine.
// PipeWire asked for is waited for (a login can start the program before the sound server).
// The lines say what was chosen and why, for the top of the log.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

enum class AudioHardwareKind { simulated, pipeWire };

struct AudioHardwareChoice {
    AudioHardwareKind kind = AudioHardwareKind::simulated;
    /// The simulated machine's description; none: the default machine.
    std::optional<std::filesystem::path> machine;
    /// PipeWire was asked for: a daemon that does not answer yet is waited for, never replaced
    /// by the simulated machine.
    bool waitsForDaemon = false;
    std::vector<std::string> logLines;
};

/// `variable` reads the environment (null or empty: unset); `daemonAnswers` is asked only when
/// neither variable decides.
AudioHardwareChoice chooseAudioHardware(const std::function<const char*(const char*)>& variable,
                                        const std::function<bool()>& daemonAnswers);

} // namespace tavrix
