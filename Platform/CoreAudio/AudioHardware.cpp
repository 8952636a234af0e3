/*
 * Holds the one audio hardware object of the process, building a simulated machine when it is
 * asked for and none is installed. A mutex guards the shared pointer, and ScopedAudioHardware
 * swaps it and puts it back, so nested scopes must end in reverse order.
 */
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace tavrix::coreaudio {

namespace {
std::mutex installed_;
std::shared_ptr<AudioHardware>& current() {
    static std::shared_ptr<AudioHardware> hw;
    return hw;
}

std::shared_ptr<AudioHardware> makeDefault() {
    // Stays in use if the variable is unset or empty, or if its file cannot be read or parsed.
    MachineSpec spec = defaultMachine();
    if (const char* path = std::getenv("TAVRIX_MACHINE"); path && *path) {
        std::ifstream f(path);
        std::stringstream text;
        text << f.rdbuf();
        std::string error;
        if (auto parsed = f ? parseMachineDescription(text.str(), error) : std::nullopt)
            spec = *parsed;
        else
            std::fprintf(stderr, "TAVRIX_MACHINE %s unusable (%s); using the default machine\n", path,
                         f ? error.c_str() : "cannot be read");
    }
    auto sim = std::make_shared<SimulatedHardware>(spec);
    sim->startRealtimeClock();
    return sim;
}
} // namespace

AudioHardware& audioHardware() {
    std::lock_guard<std::mutex> lock(installed_);
    // makeDefault() runs with the mutex held, so nothing it calls may come back to
    // audioHardware(): the mutex is not recursive.
    if (!current()) current() = makeDefault();
    return *current();
}

ScopedAudioHardware::ScopedAudioHardware(std::shared_ptr<AudioHardware> hardware) {
    std::lock_guard<std::mutex> lock(installed_);
    // May be null; restoring null makes the next audioHardware() call build a new default.
    previous_ = std::move(current());
    current() = std::move(hardware);
}

ScopedAudioHardware::~ScopedAudioHardware() {
    std::lock_guard<std::mutex> lock(installed_);
    current() = std::move(previous_);
}

} // namespace tavrix::coreaudio
