/*
 * Checks how the audio hardware is chosen from two environment variables and a daemon probe. Both
 * inputs reach chooseAudioHardware as callbacks, so the tests supply made-up values and need
 * neither a real environment nor a running PipeWire. A table drives the first test through the
 * choice, the probe and the first log line; the second test covers the extra warning when a
 * machine is named beside PipeWire.
 */
#include "Tavrix/Shell/AudioHardwareChoice.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tavrix {
namespace {

struct ChoiceCase {
    const char* what;
    std::map<std::string, std::string> environment;
    // What the probe would return if called. Where the environment already decides, it often
    // contradicts the expected kind, so a choice swayed by the daemon fails the case.
    bool daemonAnswers;
    AudioHardwareKind kind;
    /// Only PipeWire asked for is waited for.
    bool waits;
    // Stays empty when PipeWire is chosen, even if TAVRIX_MACHINE is set.
    std::optional<std::string> machine;
    bool probes;
    // Only the first line is compared: for TAVRIX_AUDIO=alsa that is the warning, not the line
    // naming the choice.
    const char* firstLine;
};

TEST(AudioHardwareChoice, TheEnvironmentDecidesAndOnlyWithoutAChoiceIsTheDaemonAsked) {
    using enum AudioHardwareKind;
    const std::vector<ChoiceCase> cases = {
        {"pipewire asked", {{"TAVRIX_AUDIO", "pipewire"}}, false, pipeWire, true, std::nullopt, false,
         "Audio: the desktop's PipeWire, as TAVRIX_AUDIO asks"},
        {"pipewire asked beside a machine", {{"TAVRIX_AUDIO", "pipewire"}, {"TAVRIX_MACHINE", "/m.json"}}, true,
         pipeWire, true, std::nullopt, false, "Audio: the desktop's PipeWire, as TAVRIX_AUDIO asks"},
        {"simulated asked while a daemon answers", {{"TAVRIX_AUDIO", "simulated"}}, true, simulated, false, std::nullopt,
         false, "Audio: the simulated machine (the default machine), as TAVRIX_AUDIO asks"},
        {"simulated with a machine", {{"TAVRIX_AUDIO", "simulated"}, {"TAVRIX_MACHINE", "/m.json"}}, true, simulated, false,
         "/m.json", false, "Audio: the simulated machine (/m.json), as TAVRIX_AUDIO asks"},
        {"a machine implies simulated", {{"TAVRIX_MACHINE", "/m.json"}}, true, simulated, false, "/m.json", false,
         "Audio: the simulated machine (/m.json), as TAVRIX_MACHINE names it"},
        {"neither, a daemon answers", {}, true, pipeWire, false, std::nullopt, true,
         "Audio: the desktop's PipeWire, whose daemon answers"},
        {"neither, no daemon", {}, false, simulated, false, std::nullopt, true,
         "Audio: the simulated machine (the default machine), since no PipeWire daemon answers"},
        {"empty values are unset", {{"TAVRIX_AUDIO", ""}, {"TAVRIX_MACHINE", ""}}, false, simulated, false, std::nullopt,
         true, "Audio: the simulated machine (the default machine), since no PipeWire daemon answers"},
        {"an unknown value is reported, then chosen as without it", {{"TAVRIX_AUDIO", "alsa"}}, true, pipeWire,
         false, std::nullopt, true, "Warn: TAVRIX_AUDIO=alsa is neither \"pipewire\" nor \"simulated\"; choosing as without it"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        const AudioHardwareChoice choice = chooseAudioHardware(
            [&](const char* name) -> const char* {
                const auto found = c.environment.find(name);
                // Null stands for an unset variable and "" for one set but empty; the table
                // expects both to choose alike. The pointer stays valid because the case owns the
                // string.
                return found == c.environment.end() ? nullptr : found->second.c_str();
            },
            [&] {
                asked = true;
                return c.daemonAnswers;
            });
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.waitsForDaemon, c.waits);
        EXPECT_EQ(choice.machine, c.machine ? std::optional<std::filesystem::path>(*c.machine) : std::nullopt);
        EXPECT_EQ(asked, c.probes);
        // Must be fatal, since front() on an empty vector is undefined.
        ASSERT_FALSE(choice.logLines.empty());
        EXPECT_EQ(choice.logLines.front(), c.firstLine);
    }
}

TEST(AudioHardwareChoice, AMachineBesideAPipeWireChoiceIsSaidToBeIgnored) {
    const AudioHardwareChoice choice = chooseAudioHardware(
        [](const char* name) -> const char* {
            // Compared as text, since == on two const char* would compare addresses.
            return std::string_view(name) == "TAVRIX_AUDIO" ? "pipewire" : "/m.json";
        },
        [] { return false; });
    // Guards the index below; here the warning follows the choice's own line.
    ASSERT_EQ(choice.logLines.size(), 2u);
    EXPECT_EQ(choice.logLines[1], "Warn: TAVRIX_MACHINE is ignored on PipeWire");
}

} // namespace
} // namespace tavrix
