/*
 * Checks what an evaluation of the current output decides: build the main pipeline, wait in
 * standby, or bypass a call or surround output. A typical test describes a machine, switches the
 * engine on and compares the last published state, a log line and the main pipeline's fields, then
 * confirms that nothing was left built where nothing should run. Other tests evaluate a running
 * engine again after the rate or the default output changed; such rebuilds are debounced and run
 * only once the manual clock is advanced.
 */
#include "ListenerWorld.hpp"
#include "PlanFixtures.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tavrix::test {
namespace {

TEST(OutputEvaluation, OurOwnAggregateAsTheDefaultHoldsPassiveStandbyAndBuildsNothing) {
    // The first device listed ends up as the default output, which the UID check below confirms.
    MainPipelineWorld w(machineWith({outputAt("com.tavrix.agg.0A1B", "Tavrix Aggregate"),
                                     outputAt("Speakers", "Desk Speakers")}));
    w.switchOn();
    ASSERT_NE(w.lastStateAs<EngineState::Standby>(), nullptr);
    EXPECT_EQ(w.lastStateAs<EngineState::Standby>()->deviceName, "Tavrix Aggregate");
    EXPECT_EQ(w.logCount("Warn: Default output is a Tavrix internal aggregate -> holding passive standby"), 1);
    // The default is still the aggregate afterwards: the engine waits without moving the system to
    // another output.
    EXPECT_EQ(audioObjectString(systemObjectUInt32(selector::defaultOutputDevice).value_or(0), selector::deviceUID,
                                scope::global),
              "com.tavrix.agg.0A1B");
    EXPECT_TRUE(w.leaks().noPipeline());
    EXPECT_NE(w.engine->mainPhase(), MainPhase::starting);
}

TEST(OutputEvaluation, ALowRateOutputIsACallBypassThatSaysWhetherBluetoothDecided) {
    struct Case {
        const char* name;
        FourCC transport;
        double rate;
        const char* line;
    };
    // Both rates count as call mode. The transport changes just the btCall value in the line, so a
    // USB output at 24000 Hz is bypassed like a Bluetooth one at 16000 Hz.
    const Case cases[] = {
        {"headset", transport::bluetooth, 16000, "Call mode detected (sr=16000 Hz, btCall=true) -> call bypass on 'Out'"},
        {"wired", transport::usb, 24000, "Call mode detected (sr=24000 Hz, btCall=false) -> call bypass on 'Out'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPipelineWorld w(machineWith({outputAt("Out", "Out", 2, c.rate, c.transport)}));
        // Added before switching on, so that the bypass meets a route on the very output it gives
        // up.
        w.addRoute("Out", {musicKey}, noObject);
        w.switchOn();
        EXPECT_NE(w.lastStateAs<EngineState::CallBypass>(), nullptr);
        EXPECT_EQ(w.logCount(c.line), 1);
        EXPECT_TRUE(w.engine->state().mainPipeline.isCallBypassed);
        EXPECT_EQ(w.engine->state().routePipelines.count("Out"), 0u)
            << "the route on the output is torn down";
        EXPECT_TRUE(w.leaks().noPipeline());
    }
}

TEST(OutputEvaluation, SurroundOutputsBypassUnderAutoBypassButStackedAndPassThroughOnesPlay) {
    struct Case {
        const char* name;
        std::vector<DeviceSpec> devices;
        SurroundAudioPolicy policy;
        bool bypassed;
    };
    // The multi-output adds 2 channels of the speakers to 4 of Quad and so counts 6 like the
    // interface. It still plays under auto-bypass because it is a stacked aggregate, not one
    // device with six channels.
    const Case cases[] = {
        {"interface, auto-bypass", {outputAt("Interface", "Six", 6)}, SurroundAudioPolicy::autoBypass, true},
        {"interface, pass-through", {outputAt("Interface", "Six", 6)}, SurroundAudioPolicy::stereoEQPassThrough,
         false},
        {"multi-output",
         {stackedAggregate("Multi", {"Speakers", "Quad"}, "Speakers"), outputAt("Speakers", "Desk Speakers"),
          outputAt("Quad", "Quad", 4)},
         SurroundAudioPolicy::autoBypass,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPipelineWorld w(machineWith(c.devices));
        w.engine->setSurroundPolicy(c.policy);
        w.switchOn();
        // The count is 6 whether the output is bypassed or plays, so it cannot tell the two apart;
        // isSurroundBypassed does.
        EXPECT_EQ(w.engine->state().mainPipeline.surroundChannelCount, 6);
        EXPECT_EQ(w.engine->state().mainPipeline.isSurroundBypassed, c.bypassed);
        if (c.bypassed) {
            const auto* s = w.lastStateAs<EngineState::SurroundBypass>();
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->channelCount, 6);
            EXPECT_EQ(w.logCount("Multichannel/Spatial output (6ch) on 'Six' -> Smart Surround Auto-Bypass active"), 1);
            EXPECT_TRUE(w.leaks().noPipeline());
        } else {
            EXPECT_NE(w.lastStateAs<EngineState::Active>(), nullptr);
            EXPECT_EQ(w.hw->ourAggregates().size(), 1u);
            // The multi-output reaches this branch too, but under auto-bypass, so its extra
            // channels are not checked.
            if (c.policy == SurroundAudioPolicy::stereoEQPassThrough) {
                ASSERT_EQ(w.engine->state().dsp->mixerShadow().outputTargetCount, 1);
                EXPECT_TRUE(w.engine->state().dsp->mixerShadow().outputTargets[0].passthroughExtraChannels)
                    << "the centre and surrounds keep playing";
            }
        }
        // While the engine is on it may keep listeners, so noPipeline() is the fitting check
        // above; none() is asked only after switching off.
        w.switchOff();
        EXPECT_TRUE(w.leaks().none());
    }
}

// Both players play straight to the speakers or to the headphones' route, so the output runs
// somewhere while the main tap would capture nothing of them.
TEST(OutputEvaluation, WithOnlyExcludedOrRoutedApplicationsPlayingARebuildStartsNoMainPipeline) {
    struct Case {
        const char* name;
        std::function<void(ListenerWorld&)> set;
        // Aggregates expected to remain: 0 when both players are excluded, 1 when both feed the
        // headphones' route.
        std::size_t routes;
    };
    const Case cases[] = {
        {"excluded",
         [](ListenerWorld& w) {
             withExcludedApps(*w.engine, {musicKey, voiceKey});
         },
         0},
        {"routed",
         [](ListenerWorld& w) {
             w.pushMixerState({{musicKey, routeRule(musicKey, "Headphones")},
                               {voiceKey, routeRule(voiceKey, "Headphones")}});
         },
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ListenerWorld w;
        ProcessTapEngine& e = *w.engine;
        w.switchOn();
        k.set(w);
        w.deliver();
        // The speakers must be running somewhere. Otherwise a merely silent device would explain
        // the standby, and the test would say nothing about who is playing.
        ASSERT_EQ(
            audioObjectUInt32(w.hw->deviceID("Speakers"), selector::deviceIsRunningSomewhere, scope::global),
            1u);
        // Both baselines are taken after the mixer change was delivered, so what follows counts
        // only the effects of the rate change.
        const int starts = w.mainStarts();
        const int evaluations = w.evaluations();

        // The rate change serves as the trigger for a rebuild. Its 0.2 s debounce ends well inside
        // the 0.5 s the clock advances.
        w.hw->setNominalSampleRate("Speakers", 44100);
        w.deliver();
        w.manual->advance(0.5);
        ASSERT_EQ(w.evaluations(), evaluations + 1) << "one debounced rebuild";
        EXPECT_EQ(w.logCount("No active audio streams on 'Desk Speakers' -> idle sleep standby"), 1);
        EXPECT_EQ(w.mainStarts(), starts);
        EXPECT_NE(e.mainPhase(), MainPhase::starting);
        EXPECT_EQ(e.state().mainPipeline.aggID, noObject);
        EXPECT_EQ(w.hw->ourAggregates().size(), k.routes) << "only a route's aggregate runs";
        EXPECT_TRUE(e.state().runningListener &&
                    e.state().runningListener->selector == selector::deviceIsRunningSomewhere)
            << "waiting for a player the main tap would hear";
        // A running route can keep the engine active in its own right, so these two checks hold
        // only when there is no route.
        if (k.routes == 0) {
            EXPECT_FALSE(e.state().activityAssertion.token);
            EXPECT_EQ(w.lastStateAs<EngineState::Active>(), nullptr);
        }

        w.run(2.0);
        EXPECT_EQ(w.mainStarts(), starts) << "and nothing starts it later";
        EXPECT_EQ(e.state().dsp->totalCallbacks(), 0u) << "no main I/O";
    }
}

TEST(OutputEvaluation, AnOutputWithoutChannelsWaitsInStandbyCountingOneChannel) {
    DeviceSpec silent = outputAt("Silent", "Silent");
    // Without output streams the device has no channels at all.
    silent.outputStreams.clear();
    MainPipelineWorld w(machineWith({silent}));
    w.switchOn();
    EXPECT_EQ(w.logCount("Output 'Silent' currently has 0 active output channels -> waiting in standby"), 1);
    // The log reports 0 channels, yet the stored count is 1 and the stereo pair stays at 0 and 1.
    EXPECT_EQ(w.engine->state().mainPipeline.surroundChannelCount, 1);
    EXPECT_EQ(w.engine->state().mainPipeline.preferredStereoChannels, (std::pair{0, 1}));
    EXPECT_TRUE(w.leaks().noPipeline());
}

TEST(OutputEvaluation, TheAdaptiveOverrideSurvivesTheSameDeviceAndAnotherClearsItWithOneLine) {
    MainPipelineWorld w;
    w.switchOn();
    givenMainBufferRaisedByOverloads(w);
    const int asked = w.logCount("(adaptive=1024)");
    // The same device is evaluated again, so the pipeline restarts with the override kept and
    // exactly one more line asks for 1024.
    w.engine->evaluateOutputDevice();
    w.manual->runUntilIdle();
    EXPECT_EQ(w.engine->state().mainPipeline.adaptiveBufferOverride, 1024u);
    EXPECT_EQ(w.logCount("(adaptive=1024)"), asked + 1) << "the restarted pipeline asks for it";

    w.hw->setDefaultOutput("Headphones");
    // The first call sees a new device, clears the override and records Headphones in
    // adaptiveBufferDeviceUID. The second finds that UID unchanged, so the reset is logged once
    // and not twice.
    w.engine->evaluateOutputDevice();
    w.engine->evaluateOutputDevice();
    w.manual->runUntilIdle();
    EXPECT_FALSE(w.engine->state().mainPipeline.adaptiveBufferOverride);
    EXPECT_EQ(w.engine->state().adaptiveBufferDeviceUID, "Headphones");
    EXPECT_EQ(w.logCount("Output changed -> resetting adaptive buffer override"), 1);
    w.switchOff();
    EXPECT_TRUE(w.leaks().none());
}

TEST(OutputEvaluation, ABurstOfRebuildRequestsEvaluatesOnceAfterTheLast) {
    MainPipelineWorld w;
    w.switchOn();
    const int started = w.logCount("Main Tap started on");
    // Each change of the default output asks for a rebuild 0.2 s after it.
    w.hw->setDefaultOutput("Headphones");
    w.manual->runUntilIdle();
    w.manual->advance(0.1);
    w.hw->setDefaultOutput("Speakers");
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Default output changed -> debounced rebuild (0.20s)"), 2);
    // The changes came at 0 and 0.1 s, so the rebuild due at 0.2 s was replaced by one due at 0.3
    // s. At 0.25 s nothing has started yet; at 0.31 s exactly one start has run.
    w.manual->advance(0.15);
    EXPECT_EQ(w.logCount("Main Tap started on"), started);
    w.manual->advance(0.06);
    // The burst ends on the output it began with, and the rebuild runs all the same.
    EXPECT_EQ(w.logCount("Main Tap started on"), started + 1);
    EXPECT_EQ(w.hw->ourAggregates().size(), 1u) << "the old pipeline is gone";
}

} // namespace
} // namespace tavrix::test

namespace tavrix::test {
namespace {

TEST(OutputEvaluation, LogLinesNameTheOutputWithoutItsHardwareAddress) {
    // A Bluetooth output at 16000 Hz leads to the call bypass, whose log line names the device.
    MainPipelineWorld w(machineWith({outputAt("BT", "Headset 00:1A:7D:DA:71:13", 2, 16000, transport::bluetooth)}));
    w.switchOn();
    ASSERT_EQ(w.logCount("Call mode detected"), 1);
    EXPECT_EQ(w.logCount("00:1A:7D:DA:71:13"), 0);
    ASSERT_NE(w.lastStateAs<EngineState::CallBypass>(), nullptr);
    // The name is shortened for the log alone; the published state carries it in full.
    EXPECT_EQ(w.lastStateAs<EngineState::CallBypass>()->deviceName, "Headset 00:1A:7D:DA:71:13");
}

} // namespace
} // namespace tavrix::test
