/*
 * Builds process and machine descriptions and wires an AudioProcessManager to the simulation made
 * from them. A test constructs the world, calls start(), changes the machine through machine.hw or
 * the workspace, and moves manual to let the manager react. The manager's callbacks write into
 * deliveries, log and bundleReads, which the tests then compare. The callbacks hold a pointer to
 * the world, so it must stay where it was built for as long as the manager may call them.
 */
#pragma once
// A simulated machine with its workspace and process table, and an AudioProcessManager that
// reads them, all under manual dispatch: listener blocks and delayed work run only when the
// test moves the clock.

#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Tavrix/Devices/AudioProcessManager.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "SimulatedMachine.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrix::test {

// The defaults describe a silent background process, which suits helpers and command-line tools.
// appSpec overrides the policy for regular applications.
inline ProcessSpec processSpec(std::int32_t pid, std::string bundleID, std::string path,
                               ActivationPolicy policy = ActivationPolicy::prohibited, bool playing = false) {
    ProcessSpec p;
    p.pid = pid;
    p.bundleID = std::move(bundleID);
    p.executablePath = std::move(path);
    p.policy = policy;
    p.playing = playing;
    return p;
}

// The path is derived from the name: "Player" gives
// /Applications/Player.app/Contents/MacOS/Player.
inline ProcessSpec appSpec(std::int32_t pid, std::string bundleID, const std::string& name, bool playing = false) {
    return processSpec(pid, std::move(bundleID), "/Applications/" + name + ".app/Contents/MacOS/" + name,
                       ActivationPolicy::regular, playing);
}

// The default UIDs must match the two devices listed here. Tests look the microphone up by its UID
// "Mic".
inline MachineSpec machineWith(std::vector<ProcessSpec> processes) {
    MachineSpec m;
    m.devices = {outputDevice("Speakers", "Speakers", fourCC("bltn")), inputDevice("Mic", "Mic", fourCC("bltn"))};
    m.defaultOutputUID = "Speakers";
    m.defaultInputUID = "Mic";
    m.processes = std::move(processes);
    return m;
}

struct AudioProcessWorld {
    // The bridge is built from machine, workspace and table, which works because those members are
    // declared before it and so already exist.
    explicit AudioProcessWorld(std::vector<ProcessSpec> processes)
        : machine(machineWith(std::move(processes))),
          bridge(*machine.hw, *workspace, table.get()) {
        auto sources = ProcessAttributionSources::standard(workspace, table);
        sources.bundleIdentifierAtPath = [this](const std::string& path) -> std::optional<std::string> {
            // Records the path before looking it up, so misses count as well. Only lookups that
            // reach this source are recorded, which makes an answer from the manager's memory
            // visible as an unchanged count.
            bundleReads.push_back(path);
            auto it = bundleIDs.find(path);
            if (it == bundleIDs.end()) return std::nullopt;
            return it->second;
        };
        // Answers no for each path, so the disk of the computer running the tests cannot influence
        // attribution.
        sources.fileExists = [](const std::string&) { return false; };
        manager = AudioProcessManager::make(
            {sources, dispatch::Queue(std::string(AppIdentity::halEventQueueLabel), dispatch::QoS::userInitiated),
             [this](const std::string& line) { log.push_back(line); }, [this] { return machine.hw->ownPID(); }});
        // Stamps each delivery with simulated time, the same clock from which the tests take their
        // origin.
        manager->onProcessesChanged = [this] { deliveries.push_back(manual.now()); };
    }

    /// The controller's start order.
    void start() {
        manager->installServiceRestartListener();
        manager->installProcessListListener();
        manager->refreshProcessListeners();
        manager->installInputRunningListeners(std::nullopt);
        // Lets the work queued by the installation finish, so a test begins with a settled
        // manager.
        manual.runUntilIdle();
    }

    AudioProcessManager::RunningApps apps(const std::map<std::string, AppMixerRule>& rules = {}) {
        // Recency is judged against the simulated clock, so a test can age an application by
        // advancing it.
        return manager->runningAudioApps(rules, manual.now());
    }

    /// A process in the kernel's table only (an ancestor that is no audio client).
    void addKernelProcess(std::int32_t pid, std::int32_t parent) {
        table->add({pid, parent, "/usr/libexec/launcher", "launcher", std::nullopt});
    }

    // Declared first, so manual dispatch is in force before the other members and the manager's
    // queue are made, and it is destroyed last.
    dispatch::ManualDispatch manual;
    SimulatedMachine machine;
    std::shared_ptr<workspace::SimulatedWorkspace> workspace = std::make_shared<workspace::SimulatedWorkspace>();
    std::shared_ptr<process::SimulatedProcessInformation> table =
        std::make_shared<process::SimulatedProcessInformation>();
    coreaudio::MachineWorkspaceBridge bridge;
    // Maps a path to its bundle identifier. It is read on each lookup, so entries added after
    // construction count too.
    std::map<std::string, std::string> bundleIDs;
    std::vector<std::string> bundleReads;
    std::vector<std::string> log;
    std::vector<double> deliveries;
    // Declared last and so released first, while the vectors and the machine its callbacks use
    // still exist.
    std::shared_ptr<AudioProcessManager> manager;
};

// The pointer refers into the given vector, so the caller must keep that vector alive and
// unchanged while using it. A null result means that no row has the key.
inline const AudioAppInfo* row(const std::vector<AudioAppInfo>& apps, const std::string& key) {
    for (const auto& a : apps)
        if (a.appKey == key) return &a;
    return nullptr;
}

// Keeps the order of the rows, so tests can check sorting as well as content.
inline std::vector<std::string> keys(const std::vector<AudioAppInfo>& apps) {
    std::vector<std::string> k;
    for (const auto& a : apps) k.push_back(a.appKey);
    return k;
}

} // namespace tavrix::test
