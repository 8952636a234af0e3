/*
 * Settles the audio hardware by reading both variables first and then trying the cases from an
 * explicit request down to the fallback. The two local lambdas each set the kind together with the
 * log line that explains it, so the result and its reason stay in step.
 */
#include "Tavrix/Shell/AudioHardwareChoice.hpp"

namespace tavrix {

AudioHardwareChoice chooseAudioHardware(const std::function<const char*(const char*)>& variable,
                                        const std::function<bool()>& daemonAnswers) {
    const auto read = [&](const char* name) -> std::optional<std::string> {
        const char* value = variable(name);
        // An empty value ends up as unset, so it causes neither a choice nor a warning.
        if (!value || !*value) return std::nullopt;
        return std::string(value);
    };
    const std::optional<std::string> audio = read("TAVRIX_AUDIO");
    const std::optional<std::string> machine = read("TAVRIX_MACHINE");

    AudioHardwareChoice choice;
    const auto simulated = [&](const std::string& why) {
        choice.kind = AudioHardwareKind::simulated;
        if (machine) choice.machine = std::filesystem::path(*machine);
        choice.logLines.push_back("Audio: the simulated machine (" + (machine ? *machine : "the default machine") +
                                  "), " + why);
    };
    const auto pipeWire = [&](const std::string& why) {
        choice.kind = AudioHardwareKind::pipeWire;
        choice.logLines.push_back("Audio: the desktop's PipeWire, " + why);
    };

    if (audio == "pipewire") {
        pipeWire("as TAVRIX_AUDIO asks");
        choice.waitsForDaemon = true;
        if (machine) choice.logLines.push_back("Warn: TAVRIX_MACHINE is ignored on PipeWire");
        return choice;
    }
    if (audio == "simulated") {
        simulated("as TAVRIX_AUDIO asks");
        return choice;
    }
    // Falls through instead of returning: TAVRIX_AUDIO=alsa with TAVRIX_MACHINE=m.json logs this
    // warning, then the simulated machine (m.json).
    if (audio)
        choice.logLines.push_back("Warn: TAVRIX_AUDIO=" + *audio +
                                  " is neither \"pipewire\" nor \"simulated\"; choosing as without it");
    // A named machine wins without the daemon being asked; an empty daemonAnswers counts as no
    // daemon.
    if (machine) {
        simulated("as TAVRIX_MACHINE names it");
    } else if (daemonAnswers && daemonAnswers()) {
        pipeWire("whose daemon answers");
    } else {
        simulated("since no PipeWire daemon answers");
    }
    return choice;
}

} // namespace tavrix
