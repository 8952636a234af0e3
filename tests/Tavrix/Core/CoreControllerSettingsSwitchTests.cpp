/*
 * Runs settings commands against a started controller on a hand-advanced clock and checks the
 * resulting state, the number of notifications and what reaches the settings store. SwitchWorld
 * finishes the start-up work and then zeroes its counters, so the exact counts asserted later
 * belong to the commands under test. Debounced settings are read back after the clock has passed
 * the debounce, while the URL automation switch is read back with no advance. The crossfeed test
 * takes its result from the diagnostics report instead.
 */
#include "ControllerWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrix::test {
namespace {

struct SwitchWorld : ControllerWorld {
    // The callback is set before start, and the counts are cleared only once the queue is idle and
    // the queued writes are done, so nothing from start-up is counted. The second argument of
    // start is the inverse of processing: SwitchWorld(false) passes true and leaves the engine
    // off.
    explicit SwitchWorld(bool processing = true) {
        controller->setOnHotKeysChanged([this] { ++hotKeyChanges; });
        controller->start(false, !processing);
        manual->runUntilIdle();
        controller->state().persistence->waitForQueuedWrites();
        resetCounts();
        hotKeyChanges = 0;
        settings.lines->clear();
    }
    // Waits for writes already queued but does not move the clock. A change still inside its
    // debounce is therefore not seen, which is how a test tells an immediate save from a delayed
    // one.
    MixerSettings saved() {
        controller->state().persistence->waitForQueuedWrites();
        return settings.load().mixer;
    }
    // Matches whole lines, so a line that merely contains the text is not counted.
    int logLines(const std::string& line) const { return int(std::count(settings.lines->begin(), settings.lines->end(), line)); }
    int hotKeyChanges = 0;
};

TEST(CoreControllerSettingsSwitches, ResettingTheBindingsRestoresTheDefaultsAndSwitchesHotKeysOn) {
    SwitchWorld w;
    auto& c = *w.controller;
    // The switch is off and one binding is changed, so the reset has both to put back.
    c.handleCommand(1, UICommand::SetHotKeysEnabled{{false}});
    c.handleCommand(2, UICommand::UpdateHotKeyBinding{HotKeyBinding{7, 0x100, false}, HotKeyAction::toggleEQ});
    EXPECT_EQ(c.state().hotKeyBindings.at(HotKeyAction::toggleEQ), (HotKeyBinding{7, 0x100, false}));
    // Gets the off state into the store, so that the read after the reset can tell the old value
    // from the new one.
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    ASSERT_FALSE(w.saved().hotKeysEnabled);
    // The two commands above have notified as well; without this the counts of 1 below would not
    // measure the reset alone.
    w.hotKeyChanges = w.stateChanges = 0;

    c.handleCommand(3, UICommand::ResetHotKeyBindings{});
    const std::pair<HotKeyAction, std::uint32_t> defaults[] = {
        {HotKeyAction::toggleMixer, 46}, {HotKeyAction::toggleEQ, 14}, {HotKeyAction::toggleMicLock, 40},
        {HotKeyAction::toggleAB, 0},     {HotKeyAction::toggleFocusBubble, 3},
    };
    // Together with the loop this shows that no action beyond the five listed is bound.
    ASSERT_EQ(c.state().hotKeyBindings.size(), std::size(defaults));
    for (const auto& [action, keyCode] : defaults)
        EXPECT_EQ(c.state().hotKeyBindings.at(action), (HotKeyBinding{keyCode, 0x1800, true}));
    EXPECT_TRUE(c.state().hotKeysEnabled);
    EXPECT_EQ(w.hotKeyChanges, 1);
    EXPECT_EQ(w.stateChanges, 1);

    EXPECT_FALSE(w.saved().hotKeysEnabled) << "saved only after the debounce";
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    const MixerSettings saved = w.saved();
    EXPECT_TRUE(saved.hotKeysEnabled);
    EXPECT_EQ(saved.hotKeyBindings, c.state().hotKeyBindings);
}

TEST(CoreControllerSettingsSwitches, HotKeysSwitchedToTheirCurrentStateChangeNothing) {
    SwitchWorld w;
    auto& c = *w.controller;
    w.command(UICommand::SetHotKeysEnabled{c.state().hotKeysEnabled});
    EXPECT_EQ(w.hotKeyChanges, 0);
    EXPECT_EQ(w.stateChanges, 0);
    // Negating the present value makes this a real change whatever the default is.
    w.command(UICommand::SetHotKeysEnabled{!c.state().hotKeysEnabled});
    EXPECT_EQ(w.hotKeyChanges, 1);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerSettingsSwitches, URLAutomationIsSavedAtOnceAndLoggedOncePerChange) {
    SwitchWorld w;
    auto& c = *w.controller;
    c.handleCommand(1, UICommand::SetAllowExternalURLAutomation{{true}});
    EXPECT_TRUE(w.saved().allowExternalURLAutomation) << "written without the 0.15 s wait";
    EXPECT_EQ(w.logLines("External URL automation set to ON by user"), 1);
    EXPECT_EQ(w.stateChanges, 1);

    c.handleCommand(2, UICommand::SetAllowExternalURLAutomation{{true}});
    // The log was emptied at set-up, so a total of one shows that the repeated command added no
    // line of any wording.
    EXPECT_EQ(w.settings.lines->size(), 1u);
    EXPECT_EQ(w.stateChanges, 1);

    c.handleCommand(3, UICommand::SetAllowExternalURLAutomation{{false}});
    EXPECT_FALSE(w.saved().allowExternalURLAutomation);
    EXPECT_EQ(w.logLines("External URL automation set to OFF by user"), 1);
}

TEST(CoreControllerSettingsSwitches, ASurroundPolicyChangeRebuildsOnlyARunningEngineAfterATenthOfASecond) {
    for (const bool processing : {false, true}) {
        SCOPED_TRACE(processing ? "engine on" : "engine off");
        SwitchWorld w(processing);
        auto& c = *w.controller;
        auto& e = *w.engine;
        ASSERT_EQ(e.desiredOn(), processing);
        // Empties the slot, so an item found below was put there by the policy command and not by
        // start-up.
        heldState(e).rebuildWorkItem = {};
        c.handleCommand(1, UICommand::SetSurroundPolicy{{SurroundAudioPolicy::stereoEQPassThrough}});
        EXPECT_EQ(c.state().surroundPolicy, SurroundAudioPolicy::stereoEQPassThrough);
        EXPECT_EQ(e.state().inputs.surroundPolicy, SurroundAudioPolicy::stereoEQPassThrough);
        EXPECT_EQ(w.stateChanges, 1);
        EXPECT_EQ(bool(e.state().rebuildWorkItem), processing);
        if (processing) {
            // The two advances bracket the delay: at 0.09 s the item must still be held, at 0.11 s
            // it must be gone.
            w.manual->advance(0.09);
            EXPECT_TRUE(e.state().rebuildWorkItem) << "not run before 0.1 s";
            w.manual->advance(0.02);
            EXPECT_FALSE(e.state().rebuildWorkItem) << "the rebuild ran and cleared its item";
        }
        w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
        EXPECT_EQ(w.saved().surroundPolicy, SurroundAudioPolicy::stereoEQPassThrough);

        // The same policy sent again must neither notify nor schedule. In the engine-on pass the
        // slot is already empty after the rebuild, so an item here would be a new one.
        w.stateChanges = 0;
        w.command(UICommand::SetSurroundPolicy{SurroundAudioPolicy::stereoEQPassThrough});
        EXPECT_EQ(w.stateChanges, 0);
        EXPECT_FALSE(e.state().rebuildWorkItem);
    }
}

TEST(CoreControllerSettingsSwitches, AutomaticCrossfeedIsPausedOnlyOffHeadphonesWithACrossfeedPreset) {
    struct Case {
        bool autoCrossfeed;
        bool headphones;
        std::optional<CrossfeedMode> crossfeed;
        bool paused;
    };
    // Paused needs three things at once: the automatic switch on, an output that is not
    // headphones, and a preset whose crossfeed is set and not off. The first two rows meet them
    // all, and each later row breaks exactly one.
    const Case cases[] = {
        {true, false, CrossfeedMode::gentle, true},
        {true, false, CrossfeedMode::studio, true},
        {true, false, std::nullopt, false},
        {true, false, CrossfeedMode::off, false},
        {true, true, CrossfeedMode::gentle, false},
        {false, false, CrossfeedMode::gentle, false},
    };
    SwitchWorld w;
    auto& c = *w.controller;
    for (const Case& k : cases) {
        // One world serves all the rows, so the switch is flipped only when it differs from the
        // row; an unconditional toggle would depend on the row before.
        if (c.state().autoHeadphoneCrossfeed != k.autoCrossfeed) c.toggleAutoHeadphoneCrossfeed();
        w.hw->setDataSource("Speakers", k.headphones ? dataSource::headphones : dataSource::speakers);
        c.refreshOutputDeviceState();
        ASSERT_EQ(c.state().currentDeviceIsHeadphones, k.headphones);
        w.editCurve([&](EQPreset& p) { p.crossfeed = k.crossfeed; });
        EXPECT_EQ(c.makeDiagnosticsReport(false, false).report.autoCrossfeedPaused, k.paused)
            << k.autoCrossfeed << k.headphones << (k.crossfeed ? int(*k.crossfeed) : -1);
    }
}

} // namespace
} // namespace tavrix::test
