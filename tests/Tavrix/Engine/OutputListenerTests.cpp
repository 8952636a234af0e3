/*
 * Follows a hardware notification to the engine's reaction, which is to ignore it, update state,
 * or plan a rebuild after a delay that depends on what changed. A typical test switches the engine
 * on, changes a property of the simulated hardware, calls deliver() so that the listener runs, and
 * then pins down when the evaluation happens. Rebuild requests share one slot, rebuildWorkItem, so
 * a newer request replaces the pending one, and a pending one is void once the state's generation
 * has moved on. Some tests write engine state directly to stage a change that falls between a
 * notification and its handling.
 */
#include "ListenerWorld.hpp"

#include "Tavrix/Devices/DeviceFacts.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrix::test {
namespace {

TEST(OutputListeners, ABurstOfDefaultOutputChangesRebuildsOnceAfterTheLastWithTheTransportsDelay) {
    struct Case {
        const char* name;
        FourCC transport;
        double delay;
        const char* line;
    };
    // The delay follows the transport of the output being switched to: A and B carry the case's
    // transport, while Speakers, the output being left, does not.
    const Case cases[] = {
        {"wired", transport::usb, 0.2, "Default output changed -> debounced rebuild (0.20s)"},
        {"bluetooth", transport::bluetooth, 0.38, "Default output changed -> debounced rebuild (0.38s)"},
        {"bluetooth LE", transport::bluetoothLE, 0.38, "Default output changed -> debounced rebuild (0.38s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w(quietMachineWith({outputAt("Speakers", "Desk Speakers"), outputAt("A", "A", 2, 48000, c.transport),
                                          outputAt("B", "B", 2, 48000, c.transport)}));
        w.switchOn();
        // Leaves a retry count behind, which the change of output has to bring back to 0 so that
        // earlier failures do not use up the new output's retries.
        givenFailedMainStarts(*w.engine, 3);
        // The burst ends on A after passing through B, so the single rebuild has to use the
        // default as it is at the end.
        for (const char* uid : {"A", "B", "A"}) {
            w.hw->setDefaultOutput(uid);
            w.deliver();
            w.manual->advance(0.05);
        }
        EXPECT_EQ(w.logCount(c.line), 3);
        EXPECT_EQ(w.engine->state().transientRetryCount, 0);
        EXPECT_EQ(w.engine->state().mainPipeline.targetUID, "Speakers") << "nothing rebuilt during the burst";
        // The loop advances 0.05 s after the last change, so that much of the delay is already
        // spent. For the wired case 0.15 s remain of 0.2 s.
        w.expectEvaluationAfter(c.delay - 0.05);
        EXPECT_EQ(w.engine->state().mainPipeline.targetUID, "A");
        w.expectNoEvaluationWithin(1.0);
    }
}

TEST(OutputListeners, ARateChangeOfMoreThanOneHertzRebuildsSoonerUnlessItLeavesALowRate) {
    struct Case {
        double from, to;
        std::optional<double> delay;
        const char* line;
    };
    // A step of exactly 1 Hz, 48000 to 48001, is still ignored. The longer 0.45 s applies when the
    // rate being left is low, as 16000 and 32000 are here; falling from 48000 to 16000 keeps the
    // usual 0.2 s.
    const Case cases[] = {
        {48000, 48001, std::nullopt, nullptr},
        {44100, 48000, 0.2, "Sample rate changed 44100.0 -> 48000.0 -> debounced rebuild (0.20s)"},
        {16000, 48000, 0.45, "Sample rate changed 16000.0 -> 48000.0 -> debounced rebuild (0.45s)"},
        {32000, 44100, 0.45, "Sample rate changed 32000.0 -> 44100.0 -> debounced rebuild (0.45s)"},
        {48000, 16000, 0.2, "Sample rate changed 48000.0 -> 16000.0 -> debounced rebuild (0.20s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        DeviceSpec out = outputAt("Speakers", "Desk Speakers", 2, c.from);
        // 48001 is among the rates the device offers, so the missing rebuild in the first case
        // comes from the size of the step and not from a refused rate.
        out.availableRates = {16000, 32000, 44100, 48000, 48001};
        ListenerWorld w(quietMachineWith({out}));
        w.switchOn();
        ASSERT_EQ(w.engine->state().mainPipeline.sampleRate, c.from);
        w.hw->setNominalSampleRate("Speakers", c.to);
        w.deliver();
        if (!c.delay) {
            EXPECT_EQ(w.logCount("Sample rate changed"), 0);
            w.expectNoEvaluationWithin(1.0);
            continue;
        }
        EXPECT_EQ(w.logCount(c.line), 1);
        w.expectEvaluationAfter(*c.delay);
        EXPECT_EQ(w.engine->state().mainPipeline.sampleRate, c.to);
    }
}

TEST(OutputListeners, ANotificationForThePreviousOutputIsIgnored) {
    ListenerWorld w(quietMachineWith({outputAt("Speakers", "Desk Speakers"), outputAt("Headphones", "Headphones")}));
    w.switchOn();
    // On the current output each of these three changes would ask for a rebuild. They are made
    // before the target moves and delivered after it, so every listener has to compare its device
    // with the target at the time it runs.
    w.hw->setNominalSampleRate("Speakers", 44100);
    w.hw->setPreferredStereo("Speakers", {2, 1});
    w.hw->setDataSource("Speakers", dataSource::headphones);
    // The output moved on before the blocks reached the main thread.
    heldState(*w.engine).mainPipeline.targetDeviceID = w.hw->deviceID("Headphones");
    w.deliver();
    EXPECT_EQ(w.logCount("Sample rate changed"), 0);
    EXPECT_EQ(w.logCount("Preferred stereo channels changed"), 0);
    EXPECT_EQ(w.logCount("Output data source changed"), 0);
    // Checks the slot itself, so a rebuild planned without a log line would be noticed too.
    EXPECT_FALSE(w.engine->state().rebuildWorkItem);
}

TEST(OutputListeners, ScheduleRebuildDoesNothingWhileTheEngineIsNotLiveAndLeavesThePendingOne) {
    struct Case {
        const char* name;
        std::function<void(ProcessTapEngine&)> leaveLive;
    };
    // Each case takes away one condition for being live: the wish to be on, or the awake power
    // state.
    const Case cases[] = {
        {"switched off", [](ProcessTapEngine& e) { EngineTestAccess::setDesiredOn(e, false); }},
        {"asleep", [](ProcessTapEngine& e) { EngineTestAccess::setPowerState(e, PowerState::Sleeping{1}); }},
        {"dark wake",
         [](ProcessTapEngine& e) { EngineTestAccess::setPowerState(e, PowerState::DarkWakeDeferred{1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w(quietMachineWith({outputAt("Speakers", "Desk Speakers")}));
        w.switchOn();
        auto& e = *w.engine;
        EngineTestAccess::scheduleRebuild(e, 0.2);
        // Kept apart from the slot, so the checks can tell the first request's item from whatever
        // the slot holds after the second call.
        const dispatch::WorkItem pending = e.state().rebuildWorkItem;
        c.leaveLive(e);
        EngineTestAccess::scheduleRebuild(e, 0.5);
        EXPECT_FALSE(pending.isCancelled());
        EXPECT_FALSE(e.state().rebuildWorkItem.isCancelled());
        // The engine is live again before the clock moves, so the first item still fires at its
        // own 0.2 s. A rebuild left by the second request would be due at 0.5 s, inside the quiet
        // period checked afterwards.
        EngineTestAccess::setDesiredOn(e, true);
        EngineTestAccess::setPowerState(e, PowerState::Awake{});
        w.expectEvaluationAfter(0.2);
        w.expectNoEvaluationWithin(0.5);
    }
}

TEST(OutputListeners, ARebuildWhoseGenerationMovedOnDoesNothing) {
    ListenerWorld w(quietMachineWith({outputAt("Speakers", "Desk Speakers")}));
    w.switchOn();
    // The rate change asks for a rebuild 0.2 s from now.
    w.hw->setNominalSampleRate("Speakers", 44100);
    w.deliver();
    ASSERT_TRUE(w.engine->state().rebuildWorkItem);
    // The work item stays pending and the engine stays on. The generation is the one thing that
    // differs when the item fires, and that has to be enough to stop it.
    ++heldState(*w.engine).generation;
    w.expectNoEvaluationWithin(1.0);
}

/// Plays to the speakers and the headphones; "Other" is a sub-device it does not use now.
std::vector<DeviceSpec> multiOutputMachine() {
    DeviceSpec d = stackedAggregate("Multi", {"Speakers", "Headphones", "Other"}, "Speakers");
    d.name = "Multi-Output Device";
    // Two of the three sub-devices are in use. A test can later swap one of them for "Other" and
    // so change the active list without touching the full one.
    d.activeSubDevices = std::vector<std::string>{"Speakers", "Headphones"};
    return {d, outputAt("Speakers", "Desk Speakers"), outputAt("Headphones", "Headphones"), outputAt("Other", "Other")};
}

TEST(OutputListeners, HogModeOnAMultiOutputsSubDeviceYieldsTheWholeOutputAndItsReleaseRebuilds) {
    ListenerWorld w(machineWith(multiOutputMachine()));
    w.switchOn();
    auto& e = *w.engine;
    ASSERT_NE(e.state().mainPipeline.aggID, noObject);

    // The headphones are one part of the output, yet the owner is recorded for the output as a
    // whole, and the log and state name the multi-output device.
    w.hw->setHogMode("Headphones", 4242);
    w.deliver();
    EXPECT_EQ(w.logCount("Exclusive/Hog Mode acquired on 'Multi-Output Device' by PID 4242 -> auto-yielding cleanly"), 1);
    ASSERT_NE(w.lastStateAs<EngineState::ExclusiveBypass>(), nullptr);
    EXPECT_EQ(w.lastStateAs<EngineState::ExclusiveBypass>()->deviceName, "Multi-Output Device");
    EXPECT_EQ(e.state().mainPipeline.hogModeOwnerPID, 4242);
    EXPECT_EQ(e.state().mainPipeline.aggID, noObject);
    EXPECT_TRUE(w.leaks().noPipeline());
    EXPECT_FALSE(e.state().idleTimer);

    // The same owner taking the output's other sub-device, and letting it go, does nothing more.
    const auto& watched = e.state().mainPipeline.deviceListeners;
    // Without this listener the quiet checks below would pass for the wrong reason, because no
    // notification would arrive at all.
    ASSERT_TRUE(std::any_of(watched.begin(), watched.end(), [&](const AudioListenerToken& t) {
        return t.objectID == w.hw->deviceID("Speakers") && t.selector == selector::hogMode;
    })) << "the other sub-device is still watched";
    // Counting the published states also catches a repeated ExclusiveBypass, which lastStateAs
    // could not tell from the first.
    const std::size_t states = w.states.size();
    w.hw->setHogMode("Speakers", 4242);
    w.deliver();
    // This notification reports no owner on the speakers while PID 4242 still holds the
    // headphones. Resuming on it would start a pipeline on an output that is still partly taken.
    w.hw->setHogMode("Speakers", -1);
    w.deliver();
    EXPECT_EQ(w.logCount("acquired"), 1) << "the same owner again does nothing";
    EXPECT_EQ(w.logCount("released"), 0) << "the owner still holds the other sub-device";
    EXPECT_EQ(w.states.size(), states);

    w.hw->setHogMode("Headphones", -1);
    w.deliver();
    EXPECT_EQ(w.logCount("Exclusive/Hog Mode released on 'Multi-Output Device' -> auto-resuming pipeline"), 1);
    // The owner is cleared as soon as the release is delivered; the pipeline comes back only with
    // the rebuild 0.25 s later.
    EXPECT_EQ(e.state().mainPipeline.hogModeOwnerPID, std::nullopt);
    w.expectEvaluationAfter(0.25);
    w.deliver();
    EXPECT_NE(e.state().mainPipeline.aggID, noObject);
}

TEST(OutputListeners, HogModeHeldByThisProcessIsNoOwner) {
    ListenerWorld w;
    w.switchOn();
    const AudioObjectID main = w.engine->state().mainPipeline.aggID;
    ASSERT_NE(main, noObject);
    // The notification arrives as for a foreign owner, but the PID is this process's own, so there
    // is no one to yield to. The aggregate must keep its ID, which also rules out a quick teardown
    // and restart.
    w.hw->setHogMode("Speakers", w.hw->ownPID());
    w.deliver();
    EXPECT_EQ(w.logCount("Exclusive/Hog Mode"), 0);
    EXPECT_EQ(w.engine->state().mainPipeline.aggID, main);
    EXPECT_FALSE(w.engine->state().rebuildWorkItem);
}

TEST(OutputListeners, AChangedStreamLayoutRebuildsAndAnUnchangedOneDoesNot) {
    ListenerWorld w(quietMachineWith({outputAt("Speakers", "Desk Speakers")}));
    w.switchOn();
    // Holds one channel count per output stream and is the baseline that a layout notification is
    // compared with.
    ASSERT_EQ(w.engine->state().lastOutputStreamChannels, (std::vector<std::uint32_t>{2}));

    w.hw->setStreamLayout("Speakers", scope::output, {StreamSpec{2}, StreamSpec{2}});
    w.deliver();
    EXPECT_EQ(w.logCount("Output stream configuration changed -> [2, 2] -> debounced rebuild"), 1);
    // The listener stores the new layout at once, before the rebuild, so a repeated notification
    // for [2, 2] would find nothing new.
    EXPECT_EQ(w.engine->state().lastOutputStreamChannels, (std::vector<std::uint32_t>{2, 2}));
    w.expectEvaluationAfter(0.3);

    // The evaluation has seen this layout already.
    w.hw->setStreamLayout("Speakers", scope::output, {StreamSpec{4}});
    // Written before deliver(), so the listener compares [4] with [4]. The hardware did change
    // from [2, 2], but the stored layout is what counts.
    heldState(*w.engine).lastOutputStreamChannels = {4};
    w.deliver();
    EXPECT_EQ(w.logCount("Output stream configuration changed"), 1);
    w.expectNoEvaluationWithin(1.0);
}

TEST(OutputListeners, PreferredStereoChannelsOfAMonoOrStereoDeviceAreReadForTwoChannels) {
    struct Case {
        const char* name;
        std::uint32_t channels;
        ChannelPair pair;
        const char* line;
    };
    // The device numbers its channels from 1, the pipeline from 0. So {1, 2} equals the built pair
    // (0, 1) and is ignored, while {2, 1} means (1, 0) and asks for a rebuild. A mono device is
    // read as if it had two channels; with one, channel 2 would be out of range and the swap would
    // be lost.
    const Case cases[] = {
        {"stereo, swapped", 2, {2, 1}, "Preferred stereo channels changed -> 2\u20131 -> debounced rebuild"},
        {"mono, swapped", 1, {2, 1}, "Preferred stereo channels changed -> 2\u20131 -> debounced rebuild"},
        {"stereo, as built", 2, {1, 2}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w(quietMachineWith({outputAt("Speakers", "Desk Speakers", c.channels)}));
        w.switchOn();
        ASSERT_EQ(w.engine->state().mainPipeline.preferredStereoChannels, (std::pair{0, 1}));
        w.hw->setPreferredStereo("Speakers", c.pair);
        w.deliver();
        if (!c.line) {
            EXPECT_EQ(w.logCount("Preferred stereo channels changed"), 0);
            w.expectNoEvaluationWithin(1.0);
            continue;
        }
        EXPECT_EQ(w.logCount(c.line), 1);
        EXPECT_EQ(w.engine->state().mainPipeline.preferredStereoChannels, (std::pair{0, 1}))
            << "the rebuilt pipeline sets it";
        w.expectEvaluationAfter(0.25);
    }
}

TEST(OutputListeners, PluggingHeadphonesIntoTheJackReportsTheDeviceAndRaisesTheDSPEpoch) {
    DeviceSpec out = outputAt("BuiltIn", "MacBook Pro Speakers", 2, 48000, transport::builtIn);
    out.dataSource = dataSource::speakers;
    ListenerWorld w(quietMachineWith({out}));
    std::vector<AudioDeviceInfo> reported;
    w.engine->setOnOutputDeviceChanged([&](const AudioDeviceInfo& d) { reported.push_back(d); });
    w.switchOn();
    // Switching on can report the device as well, so the list is emptied to count only the report
    // caused by the jack.
    reported.clear();
    ASSERT_FALSE(w.engine->state().mainPipeline.isHeadphones);
    const std::uint64_t epoch = w.engine->state().mainStateBox.snapshot().dspEpoch;

    w.hw->setDataSource("BuiltIn", dataSource::headphones);
    w.deliver();
    EXPECT_EQ(w.logCount("Output data source changed (jack/route) -> refreshing profile & pipeline"), 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].isHeadphones);
    EXPECT_TRUE(w.engine->state().mainPipeline.isHeadphones);
    // The flag has to reach the published snapshot as well as mainPipeline, along with an epoch
    // raised by exactly one. All of this happens on delivery, before the rebuild 0.25 s later.
    EXPECT_TRUE(w.engine->state().mainStateBox.snapshot().isHeadphones);
    EXPECT_EQ(w.engine->state().mainStateBox.snapshot().dspEpoch, epoch + 1);
    // The UID stays the same when headphones are plugged in, so the headphone flag stored beside
    // it is what tells the two reports apart.
    EXPECT_EQ(w.engine->state().lastReportedDeviceUID, "BuiltIn");
    EXPECT_TRUE(w.engine->state().lastReportedIsHeadphones);
    w.expectEvaluationAfter(0.25);
}

TEST(OutputListeners, ADeadOutputAndAChangedMultiOutputRebuildWithTheirDelays) {
    struct Case {
        const char* name;
        std::function<void(SimulatedHardware&)> act;
        const char* line;
        double delay;
    };
    const Case cases[] = {
        {"dead", [](SimulatedHardware& hw) { hw.killDevice("Multi"); }, "Active output device went offline -> rebuild",
         0.2},
        {"sub-devices swapped", [](SimulatedHardware& hw) { hw.setActiveSubDevices("Multi", {"Speakers", "Other"}); },
         "Multi-Output active subdevices changed -> debounced rebuild", 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w(quietMachineWith(multiOutputMachine()));
        w.switchOn();
        // Gives transientRetryCount something to lose: both changes have to reset it to 0.
        givenFailedMainStarts(*w.engine, 2);
        c.act(*w.hw);
        w.deliver();
        EXPECT_EQ(w.logCount(c.line), 1);
        EXPECT_EQ(w.engine->state().transientRetryCount, 0);
        // A rebuild can end in the "No output device" line instead of a counted evaluation. Adding
        // the two makes one rebuild raise the sum by one whichever way it ends.
        const int before = w.logCount("No output device") + w.evaluations();
        // Brackets the delay by 0.005 s on either side: for 0.35 s nothing has run at 0.345 s, and
        // the rebuild is done at 0.355 s.
        w.manual->advance(c.delay - 0.005);
        EXPECT_EQ(w.logCount("No output device") + w.evaluations(), before);
        w.manual->advance(0.01);
        EXPECT_EQ(w.logCount("No output device") + w.evaluations(), before + 1);
    }
}

TEST(OutputListeners, AMultiOutputWatchesEverySubDeviceForHogModeAndItsSubDeviceList) {
    ListenerWorld w(quietMachineWith(multiOutputMachine()));
    w.switchOn();
    // Groups the listeners by device in their stored order, so the comparison below fixes the
    // order of registration and not just the set of selectors.
    std::map<AudioObjectID, std::vector<Selector>> byObject;
    for (const AudioListenerToken& t : w.engine->state().mainPipeline.deviceListeners)
        byObject[t.objectID].push_back(t.selector);
    using V = std::vector<Selector>;
    EXPECT_EQ(byObject[w.hw->deviceID("Multi")],
              (V{selector::nominalSampleRate, selector::deviceIsAlive, selector::dataSource,
                 selector::streamConfiguration, selector::hogMode, selector::preferredChannelsForStereo,
                 selector::activeSubDevices}));
    // The sub-devices in use are watched for hog mode alone; rate, liveness and layout are watched
    // on the multi-output itself.
    EXPECT_EQ(byObject[w.hw->deviceID("Speakers")], V{selector::hogMode});
    EXPECT_EQ(byObject[w.hw->deviceID("Headphones")], V{selector::hogMode});
    EXPECT_EQ(byObject.count(w.hw->deviceID("Other")), 0u);
}

TEST(OutputListeners, TheDeviceListListenerOnlyInvalidatesTheCache) {
    ListenerWorld w(quietMachineWith({outputAt("Speakers", "Desk Speakers")}));
    w.switchOn();
    (void)EngineTestAccess::outputDeviceCache(*w.engine).devices();
    // The devices() call before this has filled the cache, so a further fetch shows that something
    // invalidated it.
    const std::uint64_t fetches = EngineTestAccess::outputDeviceCache(*w.engine).providerFetchCount();
    w.hw->plugDevice(outputAt("New", "New Device"));
    w.deliver();
    (void)EngineTestAccess::outputDeviceCache(*w.engine).devices();
    EXPECT_EQ(EngineTestAccess::outputDeviceCache(*w.engine).providerFetchCount(), fetches + 1);
    // The current output is untouched by the new device, so no rebuild may follow.
    w.expectNoEvaluationWithin(1.0);
}

TEST(OutputListeners, SwitchingOffRemovesEveryRegistrationAndOnInstallsTheSystemOnesOnce) {
    ListenerWorld w;
    w.switchOn();
    EXPECT_TRUE(w.engine->state().hardwareDevicesListener && w.engine->state().defaultOutListener && w.engine->state().serviceRestartedListener);
    // Baseline for the second switchOn, which would raise the count if it registered its listeners
    // again.
    const std::size_t listeners = w.leaks().listeners;
    w.switchOn();
    EXPECT_EQ(w.leaks().listeners, listeners) << "switched on again";
    w.switchOff();
    EXPECT_TRUE(w.leaks().none());
}

} // namespace
} // namespace tavrix::test
