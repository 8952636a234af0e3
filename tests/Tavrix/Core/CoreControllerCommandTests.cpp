/*
 * Sends commands through handleCommand to a started controller and checks the state it holds, the
 * settings that get saved and the number of state-change notifications. StartedWorld brings each
 * test to the same quiet point first, so a count covers just the commands of that test. Saved
 * values are read after waitForQueuedWrites, because writes are queued. A debounced save needs the
 * manual clock moved past the debounce as well, and a test that skips this step shows that the
 * save was immediate.
 */
#include "ControllerWorld.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

struct StartedWorld : ControllerWorld {
    explicit StartedWorld(MachineSpec machineSpec = controllerMachine()) : ControllerWorld(std::move(machineSpec)) {
        controller->start(false, false);
        manual->runUntilIdle();
        // Running the queue can itself schedule writes, so the wait comes after it. The counters
        // are cleared last, or notifications from the start would show up in a test's count.
        controller->state().persistence->waitForQueuedWrites();
        resetCounts();
    }
};

TEST(CoreControllerCommands, ALowerSequenceNumberRunsButNeverLowersTheAcknowledgement) {
    StartedWorld w;
    auto& c = *w.controller;
    c.handleCommand(7, UICommand::SetEQWindowPinned{{true}});
    // The acknowledgement keeps the highest number seen: 7, then 3 leaves it at 7, then 8 raises
    // it. The value itself follows arrival order, so the pinned flag ends up false.
    c.handleCommand(3, UICommand::SetEQWindowPinned{{false}});
    EXPECT_FALSE(c.state().isEQWindowPinned) << "the older command still ran";
    EXPECT_EQ(c.state().lastProcessedClientSeq, 7u);
    EXPECT_EQ(c.makeSnapshot().ackedClientSeq, 7u);
    c.handleCommand(8, UICommand::QuitApplication{});
    EXPECT_EQ(c.state().lastProcessedClientSeq, 8u) << "a command that changes nothing is acknowledged too";
}

TEST(CoreControllerCommands, SettingTheCurrentValueSavesNothingAndFiresNothing) {
    StartedWorld w;
    auto& c = *w.controller;
    const auto before = w.settings.read("mixer.json");
    c.handleCommand(1, UICommand::SetLanguage{{c.state().language}});
    c.handleCommand(2, UICommand::SetThemeMode{{c.state().themeMode}});
    c.handleCommand(3, UICommand::SetEQWindowPinned{{c.state().isEQWindowPinned}});
    c.handleCommand(4, UICommand::SetMomentaryBypass{{false}});
    // A save could be immediate or delayed, so the clock moves on and the queue is drained before
    // the file is compared.
    w.manual->advance(1.0);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.stateChanges, 0);
    EXPECT_EQ(w.settings.read("mixer.json"), before);

    // This relies on the language not being German already; otherwise it would be one more
    // unchanged value and the count would stay 0.
    c.handleCommand(5, UICommand::SetLanguage{{AppLanguage::de}});
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.stateChanges, 1);
    EXPECT_EQ(w.settings.load().mixer.language, AppLanguage::de) << "saved at once, without the debounce";
}

TEST(CoreControllerCommands, SuspendingHotKeysOnlyForwardsTheValue) {
    StartedWorld w;
    auto& c = *w.controller;
    const auto before = c.makeSnapshot();
    c.handleCommand(1, UICommand::SetHotKeysSuspended{{true}});
    c.handleCommand(2, UICommand::SetHotKeysSuspended{{false}});
    EXPECT_EQ(w.suspensions, (std::vector<bool>{true, false}));
    EXPECT_EQ(w.stateChanges, 0);
    auto after = c.makeSnapshot();
    // Both commands advance the acknowledged number, so it is levelled out before the snapshots
    // are compared whole. Any other field that differs fails the test.
    after.ackedClientSeq = before.ackedClientSeq;
    EXPECT_EQ(after, before);
}

TEST(CoreControllerCommands, TogglesFlipTheirSettingAndSaveAfterTheDebounce) {
    StartedWorld w;
    auto& c = *w.controller;
    // The expectations below also fix the starting values: scrolling on, the quick equalizer
    // collapsed and the popover in a mode other than compact.
    c.handleCommand(1, UICommand::ToggleMenuBarScroll{});
    c.handleCommand(2, UICommand::ToggleQuickEQExpanded{});
    c.handleCommand(3, UICommand::TogglePopoverMode{});
    EXPECT_FALSE(c.state().menuBarScrollEnabled);
    EXPECT_TRUE(c.state().isQuickEQExpanded);
    EXPECT_EQ(c.state().popoverMode, PopoverLayoutMode::compact);
    EXPECT_EQ(w.stateChanges, 3);
    // The extra 0.01 s puts the clock past the deadline instead of exactly on it.
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    const MixerSettings saved = w.settings.load().mixer;
    EXPECT_FALSE(saved.menuBarScrollEnabled);
    EXPECT_TRUE(saved.quickEQExpanded);
    EXPECT_EQ(saved.popoverMode, PopoverLayoutMode::compact);
}

TEST(CoreControllerCommands, AValueForASettingOnlyStoredIsSavedAtOnceAndTheSameValueChangesNothing) {
    StartedWorld w;
    auto& c = *w.controller;
    // Starting from the current value keeps the test independent of the default. The second
    // command repeats what has by then become the current value, so the count stays at 1.
    const bool shown = c.state().showEQMenuIcon;
    c.handleCommand(1, UICommand::SetShowEQMenuIcon{{!shown}});
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().mixer.showEQMenuIcon, !shown);
    EXPECT_EQ(w.stateChanges, 1);
    c.handleCommand(2, UICommand::SetShowEQMenuIcon{{!shown}});
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerCommands, AnOutputIsSelectedOnlyWhenItIsListedNowAndNotOurAggregate) {
    MachineSpec m = controllerMachine();
    // The device gets an output stream so that its refusal can't be put down to having nothing to
    // play to. Of the fields set here, the name is what ties it to this program.
    DeviceSpec leftover;
    leftover.uid = "leftover";
    leftover.name = "Tavrix Aggregate";
    leftover.outputStreams = {StreamSpec{2}};
    m.devices.push_back(leftover);
    StartedWorld w(m);
    auto& c = *w.controller;
    const AudioObjectID headphones = ControllerWorld::deviceID("Headphones");
    const AudioObjectID mic = ControllerWorld::deviceID("Mic", scope::input);
    c.handleCommand(1, UICommand::SelectOutputDevice{{mic}});
    c.handleCommand(2, UICommand::SelectOutputDevice{{999999}});
    const AudioObjectID ours = w.hw->deviceID("leftover");
    // Without a real ID the third command would merely repeat the case of an unknown device.
    ASSERT_NE(ours, noObject);
    c.handleCommand(3, UICommand::SelectOutputDevice{{ours}});
    EXPECT_EQ(c.state().currentDeviceUID, "Speakers");
    EXPECT_EQ(w.stateChanges, 0);

    c.handleCommand(4, UICommand::SelectOutputDevice{{headphones}});
    EXPECT_EQ(c.state().currentDeviceUID, "Headphones");
    EXPECT_EQ(c.state().defaultOutputDeviceID, headphones);
    // Read back from the system object and not from the controller: a selection also has to move
    // the separate output that macOS uses for alert sounds.
    EXPECT_EQ(systemObjectUInt32(selector::defaultSystemOutputDevice), headphones);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerCommands, LaunchAtLoginStoresTheStatusTheHelperReports) {
    StartedWorld w;
    auto& c = *w.controller;
    c.handleCommand(1, UICommand::SetLaunchAtLogin{{true}});
    EXPECT_EQ(c.state().cachedLoginItemStatus, LoginItemStatus::enabled);
    EXPECT_TRUE(c.makeSnapshot().launchAtLoginEnabled);
    EXPECT_EQ(w.loginItems.registerCalls(), 1);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerCommands, RoutesEveryCaseWithoutFailing) {
    StartedWorld w;
    auto& c = *w.controller;
    std::uint64_t seq = 0;
    // Each alternative, default-built, reaches a handler; the ones that ask for the program
    // to end or for a pane are harmless here.
    auto run = [&]<std::size_t... I>(std::index_sequence<I...>) {
        (c.handleCommand(++seq, UICommand(std::variant_alternative_t<I, UICommand::Case>{})), ...);
    };
    // The indices come from the variant's size, so a newly added alternative is covered without an
    // edit here. The comma fold runs left to right, numbering the commands from 1, so the last
    // acknowledgement equals the number of alternatives.
    run(std::make_index_sequence<std::variant_size_v<UICommand::Case>>{});
    EXPECT_EQ(c.state().lastProcessedClientSeq, std::variant_size_v<UICommand::Case>)
        << "every case was acknowledged";
}

} // namespace
} // namespace tavrix::test
