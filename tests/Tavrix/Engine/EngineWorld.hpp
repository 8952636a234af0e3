#pragma once
// An engine on a simulated machine with its workspace, its own activity record and own-process
// cache, and a log recorder. Under manual dispatch (the default) every queue runs on the test
// thread when the test moves the clock; with real queues the lifecycle queue has its thread.

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Process/ProcessActivities.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/HALEventQueue.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Engine/PipelineIOProc.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "tests/TestSupport/EngineTestAccess.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <mutex>
#include <vector>

namespace tavrix::test {

using namespace tavrix::coreaudio;

inline Signal engineTone(double frequency) {
    Signal s;
    s.kind = Signal::Kind::tone;
    s.frequency = frequency;
    s.amplitude = 0.25;
    return s;
}

/// Speakers (the default output) and headphones, and two players of tones.
inline MachineSpec engineMachine() {
    MachineSpec m;
    for (auto [uid, name] : {std::pair{"Speakers", "Desk Speakers"}, std::pair{"Headphones", "Headphones"}}) {
        DeviceSpec d;
        d.uid = uid;
        d.name = name;
        d.outputStreams = {StreamSpec{2}};
        m.devices.push_back(d);
    }
    m.defaultOutputUID = "Speakers";
    for (auto [pid, bundle, freq] : {std::tuple{501, "com.example.player", 440.0}, std::tuple{502, "com.example.voice", 220.0}}) {
        ProcessSpec p;
        p.pid = pid;
        p.bundleID = bundle;
        p.executablePath = std::string("/Applications/") + bundle + ".app/Contents/MacOS/app";
        p.playing = true;
        p.signal = engineTone(freq);
        m.processes.push_back(p);
    }
    return m;
}

struct EngineWorld {
    explicit EngineWorld(MachineSpec machineSpec = engineMachine(), bool manualDispatch = true)
        : manual(manualDispatch ? std::make_optional<dispatch::ManualDispatch>() : std::nullopt),
          spec(std::move(machineSpec)),
          hw(std::make_shared<SimulatedHardware>(spec)),
          installed(hw),
          bridge(*hw, *workspace, nullptr),
          selfCache([this] { return hw->ownPID(); }, translatePIDToProcessObject,
                    [](AudioObjectID oid, std::int32_t pid) {
                        return audioObjectInt32(oid, selector::processPID, scope::global) == pid;
                    }),
          telemetry(SharedTelemetryRegion::createOwner()) {
        engine = ProcessTapEngine::make({telemetry, halEventQueue(), *workspace, activities, selfCache,
                                         [this](const std::string& line) {
                                             // The lifecycle queue logs too, on its own thread under real dispatch.
                                             std::lock_guard guard(logMutex);
                                             log.push_back(line);
                                         }});
    }

    struct Leaks {
        std::size_t taps = 0, aggregates = 0, ioProcs = 0, listeners = 0;
        bool none() const { return taps + aggregates + ioProcs + listeners == 0; }
        /// No pipeline object; the listeners of a switched-on engine may stay.
        bool noPipeline() const { return taps + aggregates + ioProcs == 0; }
    };
    /// What of ours the machine still holds.
    Leaks leaks() const {
        return {hw->taps().size(), hw->ourAggregates().size(), hw->ioProcs().size(),
                hw->listenerRegistrations().size()};
    }

    /// One I/O period of the default output per clock period, for `seconds` of fake time
    /// (manual dispatch only).
    void run(double seconds) {
        const DeviceSpec* out = nullptr;
        for (const auto& d : spec.devices)
            if (d.uid == spec.defaultOutputUID) out = &d;
        const double period = out ? out->bufferFrames / out->sampleRate : 512.0 / 48000.0;
        for (double t = 0; t < seconds; t += period) {
            hw->step(1);
            manual->advance(period);
        }
    }

    /// Lets the start that switching on queued finish, then parks its pipeline, for tests that
    /// place pipelines by hand (manual dispatch only).
    void parkMainPipeline() {
        manual->runUntilIdle();
        EngineTestAccess::sleepMainTap(*engine);
        manual->runUntilIdle();
    }

    int logCount(const std::string& text) const {
        std::lock_guard guard(logMutex);
        return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    /// A pipeline made directly on the machine the way a start job makes one: one mixdown tap
    /// per player (muting it while tapped), an aggregate on the speakers over them, and
    /// pipelineIOProc rendering with `dsp`, started when asked.
    LivePipelineHandles buildPipeline(const std::string& aggregateUID, const std::vector<std::int32_t>& players,
                                      std::shared_ptr<DSPProcessor> dsp, bool start = true) {
        LivePipelineHandles h;
        Dictionary taps = Dictionary::array();
        for (std::int32_t pid : players) {
            AudioObjectID tap = noObject;
            TapDescription description = TapDescription::stereoMixdown({hw->processObjectID(pid)});
            description.muteBehavior = TapMuteBehavior::mutedWhenTapped;
            hw->createProcessTap(description, tap);
            h.tapIDs.push_back(tap);
            taps.push_back(Dictionary{{"uid", audioObjectString(tap, selector::tapUID, scope::global).value_or("")},
                                      {"drift", false}});
        }
        Dictionary d = Dictionary::object();
        d["name"] = "Tavrix Aggregate";
        d["uid"] = aggregateUID;
        d["master"] = "Speakers";
        d["clock"] = "Speakers";
        d["private"] = true;
        d["stacked"] = false;
        d["tapautostart"] = false;
        d["subdevices"] = Dictionary::array({Dictionary{{"uid", "Speakers"}}});
        d["taps"] = taps;
        hw->createAggregateDevice(d, h.aggID);
        dsp->configureFormat(StreamSampleFormat::float32, StreamSampleFormat::float32, 0, false);
        dsp->updateMixerParameters(48000, 2.5);
        hw->createIOProcID(h.aggID, pipelineIOProc, dsp.get(), h.ioProcID);
        if (start) hw->startDevice(h.aggID, h.ioProcID);
        h.dspRef = std::move(dsp);
        return h;
    }

    /// A route record the engine would hold for a live route on `targetUID`.
    std::shared_ptr<RoutePipeline> addRoute(const std::string& targetUID, std::vector<std::string> appKeys,
                                            AudioObjectID aggregate = 1) {
        auto route = std::make_shared<RoutePipeline>();
        route->targetUID = targetUID;
        route->aggID = aggregate;
        route->tapAppKeys = std::move(appKeys);
        route->dsp = makePipelineProcessor(nullptr);
        heldState(*engine).routePipelines[targetUID] = route;
        return route;
    }

    std::optional<dispatch::ManualDispatch> manual;
    MachineSpec spec;
    std::shared_ptr<SimulatedHardware> hw;
    ScopedAudioHardware installed;
    std::shared_ptr<workspace::SimulatedWorkspace> workspace = std::make_shared<workspace::SimulatedWorkspace>();
    MachineWorkspaceBridge bridge;
    process::ProcessActivities activities;
    SelfProcessObjectIDCache selfCache;
    std::vector<std::string> log;
    mutable std::mutex logMutex;
    std::shared_ptr<SharedTelemetryRegion> telemetry;
    std::shared_ptr<ProcessTapEngine> engine;
};

} // namespace tavrix::test
