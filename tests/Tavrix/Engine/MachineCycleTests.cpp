// The simulated machine stands in for the operating system on the render's own thread, so a
// cycle of it is held to the render's rule: once settled it neither allocates nor frees.
#include "Platform/CoreAudio/MachineDescription.hpp"
#include "RouteWorld.hpp"
#include "TestSupport/AllocationGuard.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(MachineCycle, OnceSettledACycleOfEveryDeviceAndPipelineNeitherAllocatesNorFrees) {
    RouteWorld w;
    w.switchOn();
    w.route(voiceKey, "Headphones");
    ASSERT_NE(w.engine->state().mainPipeline.aggID, noObject);
    ASSERT_NE(w.routeOn("Headphones")->aggID, noObject);
    const auto settledCycles = [&](const char* what) {
        SCOPED_TRACE(what);
        w.hw->step(4); // the first cycle after a change prepares the machine's plan again
        const auto renders = [&] {
            return w.engine->state().dsp->sharedWords().atomicTotalCallbacks.load() +
                   w.routeOn("Headphones")->dsp->sharedWords().atomicTotalCallbacks.load();
        };
        const std::uint64_t before = renders();
        {
            AllocationGuard guard;
            w.hw->step(32);
        }
        EXPECT_EQ(renders(), before + 64) << "both pipelines rendered every cycle";
    };
    settledCycles("main pipeline and a route");
    w.hw->setPlaying(musicPID, false);
    settledCycles("a player stopped");
    w.hw->setSignal(voicePID, engineTone(880));
    settledCycles("a player's signal changed");
}

TEST(MachineCycle, TheDefaultMachineOnceSettledNeitherAllocatesNorFrees) {
    // Input devices, a six-channel interface played on its preferred pair, a headset and its
    // microphone, a recording call and the main pipeline.
    MainPipelineWorld w(defaultMachine());
    w.switchOn();
    ASSERT_NE(w.engine->state().mainPipeline.aggID, noObject);
    w.hw->step(4);
    const std::uint64_t before = w.engine->state().dsp->sharedWords().atomicTotalCallbacks.load();
    {
        AllocationGuard guard;
        w.hw->step(32);
    }
    EXPECT_EQ(w.engine->state().dsp->sharedWords().atomicTotalCallbacks.load(), before + 32);
}

} // namespace
} // namespace tavrix::test
