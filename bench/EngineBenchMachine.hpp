#pragma once
// The engine benchmarks' simulated machine: numbered players and an engine wired to the
// machine's workspace, activity record and own-process cache.

#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/Process/ProcessActivities.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/HALEventQueue.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <memory>
#include <string>

namespace tavrix::bench {

using namespace tavrix::coreaudio;

inline std::string playerKey(int i) { return "com.vendor" + std::to_string(i) + ".app"; }

inline DeviceSpec stereoOutput(std::string uid, std::string name) {
    DeviceSpec d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.outputStreams = {StreamSpec{2}};
    return d;
}

/// Player i: process 600 + i, playing.
inline ProcessSpec player(int i) {
    ProcessSpec p;
    p.pid = 600 + i;
    p.bundleID = playerKey(i);
    p.executablePath = "/Applications/" + p.bundleID + "/Contents/MacOS/app";
    p.playing = true;
    return p;
}

/// Player i as the running application the engine is told of.
inline AudioAppInfo playerApp(SimulatedHardware& hw, int i) {
    AudioAppInfo app;
    app.appKey = playerKey(i);
    app.displayName = app.appKey;
    app.isRunningOutput = true;
    app.pids = {600 + i};
    app.processObjectIDs = {hw.processObjectID(600 + i)};
    return app;
}

/// An engine on the machine, which the caller has installed, under the caller's dispatch.
struct BenchEngine {
    explicit BenchEngine(std::shared_ptr<SimulatedHardware> machine)
        : hw(std::move(machine)),
          bridge(*hw, *workspace, nullptr),
          selfCache([this] { return hw->ownPID(); }, translatePIDToProcessObject,
                    [](AudioObjectID oid, std::int32_t pid) {
                        return audioObjectInt32(oid, selector::processPID, scope::global) == pid;
                    }),
          engine(ProcessTapEngine::make({SharedTelemetryRegion::createOwner(), halEventQueue(), *workspace,
                                         activities, selfCache, [](const std::string&) {}})) {}

    std::shared_ptr<SimulatedHardware> hw;
    std::shared_ptr<workspace::SimulatedWorkspace> workspace = std::make_shared<workspace::SimulatedWorkspace>();
    MachineWorkspaceBridge bridge;
    process::ProcessActivities activities;
    SelfProcessObjectIDCache selfCache;
    std::shared_ptr<ProcessTapEngine> engine;
};

} // namespace tavrix::bench
