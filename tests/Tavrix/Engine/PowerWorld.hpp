#pragma once
// An engine switched on with its main pipeline playing, for the sleep, wake and audio-service
// restart tests.

#include "MainPipelineWorld.hpp"

#include <algorithm>

namespace tavrix::test {

/// Switched on with the main pipeline playing both players.
struct PowerWorld : MainPipelineWorld {
    PowerWorld() {
        switchOn();
        EXPECT_NE(e.state().mainPipeline.aggID, noObject);
        log.clear();
    }
    /// The main processor received audio within the next 0.3 s.
    bool processesAudio() {
        const auto before = e.state().dsp->sharedWords().atomicNonZeroInputCallbacks.load();
        run(0.3);
        return e.state().dsp->sharedWords().atomicNonZeroInputCallbacks.load() > before;
    }
    /// A full sleep and a wake with the display awake, with the rebuild done.
    void cycle() {
        hw->sleep(false);
        manual->runUntilIdle();
        hw->wake();
        manual->advance(0.1);
    }
    /// The registrations of ours on the machine are the three of the system object.
    bool onlySystemListeners() const {
        const auto regs = hw->listenerRegistrations();
        return regs.size() == 3 && std::all_of(regs.begin(), regs.end(), [](const auto& r) { return r.first == systemObject; });
    }
    /// The registrations the engine holds tokens for.
    std::size_t heldRegistrations() const {
        std::size_t n =
            e.state().mainPipeline.deviceListeners.size() + e.state().mainPipeline.healthListeners.size();
        for (const auto* t : {&e.state().hardwareDevicesListener, &e.state().defaultOutListener, &e.state().serviceRestartedListener,
                              &e.state().runningListener, &e.state().mainPipeline.autoStartWakeListener})
            n += t->has_value();
        return n;
    }
    ProcessTapEngine& e = *engine;
};

} // namespace tavrix::test
