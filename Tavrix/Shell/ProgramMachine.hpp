#pragma once
// The simulated machine the running program plays on: the description named by TAVRIX_MACHINE
// or the default machine, installed as the process's audio hardware and clocked in real time,
// with the workspace and process table its processes fill (they exist only there). On request
// it writes what each output device played, as "<device uid>.wav" in a folder.
//
// Main thread: creation, `writeRecordings` and destruction.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"
#include "Platform/CoreAudio/PlayerSocket.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class ProgramMachine {
public:
    using LogSink = std::function<void(std::string_view)>;

    /// The description at `descriptionPath` (none or empty: the default machine). An unusable
    /// description is reported to `problem` and the default machine is used.
    ProgramMachine(std::optional<std::filesystem::path> descriptionPath, const LogSink& problem);
    /// Stops the clock before the machine goes.
    ~ProgramMachine();
    ProgramMachine(const ProgramMachine&) = delete;
    ProgramMachine& operator=(const ProgramMachine&) = delete;

    coreaudio::SimulatedHardware& hardware() { return *hardware_; }
    const std::shared_ptr<workspace::SimulatedWorkspace>& workspace() const { return workspace_; }
    const std::shared_ptr<process::SimulatedProcessInformation>& processTable() const { return processTable_; }
    /// "the default machine" or the description's path.
    const std::string& name() const { return name_; }

    /// Each output device that played, as <uid>.wav in `folder` (created when missing), the
    /// latest audio its capture holds. Returns the files written.
    std::vector<std::filesystem::path> writeRecordings(const std::filesystem::path& folder) const;

    /// Lets other programs of ours (the UI's verification chime) play on the machine through a
    /// socket at `path`, named to them in the player variable; false when it cannot listen.
    bool openPlayerSocket(const std::filesystem::path& path);

private:
    coreaudio::MachineSpec spec_;
    std::string name_;
    std::shared_ptr<coreaudio::SimulatedHardware> hardware_;
    std::optional<coreaudio::ScopedAudioHardware> installed_;
    std::shared_ptr<workspace::SimulatedWorkspace> workspace_ = std::make_shared<workspace::SimulatedWorkspace>();
    std::shared_ptr<process::SimulatedProcessInformation> processTable_ =
        std::make_shared<process::SimulatedProcessInformation>();
    std::optional<coreaudio::MachineWorkspaceBridge> bridge_;
    std::unique_ptr<coreaudio::PlayerSocket> player_;
};

} // namespace tavrix
