#pragma once
// Connects the simulated machine to the simulated workspace and process table: its processes
// are the running applications and the kernel's processes, its launches and terminations and its
// sleep, wake and screen changes become the workspace's notifications.

#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"

namespace tavrix::coreaudio {

class MachineWorkspaceBridge {
public:
    /// Fills both with the machine's processes now; `processTable` may be null.
    MachineWorkspaceBridge(SimulatedHardware& machine, workspace::SimulatedWorkspace& workspace,
                           process::SimulatedProcessInformation* processTable);
    ~MachineWorkspaceBridge();
    MachineWorkspaceBridge(const MachineWorkspaceBridge&) = delete;
    MachineWorkspaceBridge& operator=(const MachineWorkspaceBridge&) = delete;

    /// The workspace's record of a machine process.
    static workspace::RunningApplication application(const ProcessInfo& p);

private:
    void add(const ProcessInfo& p);

    SimulatedHardware& machine_;
    workspace::SimulatedWorkspace& workspace_;
    process::SimulatedProcessInformation* table_;
    std::uint64_t token_ = 0;
};

} // namespace tavrix::coreaudio
