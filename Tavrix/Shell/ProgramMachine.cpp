/*
 * Builds the simulated hardware from a parsed description or the default one, installs it, bridges
 * it to the workspace and process table, and starts its clock. A player socket can be added later,
 * and writeRecordings reads back what the hardware captured. Construction and destruction each
 * follow a fixed order, because the bridge and player are built on references to the hardware.
 */
#include "Tavrix/Shell/ProgramMachine.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tavrix {

namespace fs = std::filesystem;
using namespace coreaudio;

ProgramMachine::ProgramMachine(std::optional<fs::path> descriptionPath, const LogSink& problem)
    : spec_(defaultMachine()), name_("the default machine") {
    if (descriptionPath && !descriptionPath->empty()) {
        std::ifstream file(*descriptionPath);
        std::stringstream text;
        text << file.rdbuf();
        // Reported as it stands when the file does not open, since the parser is then skipped;
        // otherwise the parser can replace it with its own reason.
        std::string error = "cannot be read";
        if (auto parsed = file ? parseMachineDescription(text.str(), error) : std::nullopt) {
            spec_ = std::move(*parsed);
            name_ = descriptionPath->string();
        } else if (problem) {
            problem("Warn: machine description " + descriptionPath->string() + " unusable (" + error +
                    "); using the default machine");
        }
    }
    hardware_ = std::make_shared<SimulatedHardware>(spec_);
    installed_.emplace(hardware_);
    bridge_.emplace(*hardware_, *workspace_, processTable_.get());
    // Started last, so the clock first runs with the hardware installed and the bridge in place.
    hardware_->startRealtimeClock();
}

ProgramMachine::~ProgramMachine() {
    // The player and the bridge were given references to the hardware, so both go while it still
    // exists, and the clock stops before the bridge is removed.
    player_.reset();
    hardware_->stopRealtimeClock();
    bridge_.reset();
    installed_.reset();
}

bool ProgramMachine::openPlayerSocket(const fs::path& path) {
    player_ = coreaudio::PlayerSocket::open(*hardware_, path);
    // On failure the environment variable is left as it was, but a player opened earlier has
    // already been replaced.
    if (!player_) return false;
    // Children spawned from now on (the UI) inherit the variable.
    ::setenv(std::string(coreaudio::PlayerSocket::environmentVariable).c_str(), path.c_str(), 1);
    return true;
}

std::vector<fs::path> ProgramMachine::writeRecordings(const fs::path& folder) const {
    std::vector<fs::path> written;
    std::error_code ec;
    // An error here is not reported by itself; files that then cannot be written are missing from
    // the returned list.
    fs::create_directories(folder, ec);
    for (const DeviceSpec& device : spec_.devices) {
        if (device.isAggregate || device.outputStreams.empty()) continue;
        // A UID becomes a file name only when it cannot leave the folder.
        if (device.uid.empty() || device.uid.find('/') != std::string::npos || device.uid.front() == '.') continue;
        // A device that captured nothing gets no file, rather than an empty one.
        if (hardware_->capture(device.uid).frames() == 0) continue;
        const fs::path file = folder / (device.uid + ".wav");
        if (hardware_->writeCaptureWAV(device.uid, file.string())) written.push_back(file);
    }
    return written;
}

} // namespace tavrix
