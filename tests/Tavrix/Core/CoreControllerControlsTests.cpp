/*
 * Exercises the controls a user operates, from master volume, loudness and quick EQ to presets,
 * the mixer, bypass, application focus and the microphone lock. A change goes in as a controller
 * call or a command, and its effect is followed into the controller's state, the engine's inputs,
 * the undo stack or the saved settings. Several controls also switch processing back on, so those
 * tests turn it off first to make the effect visible. Where set-up steps notify, the counters are
 * cleared before the step whose notifications are counted.
 */
#include "ControllerWorld.hpp"

#include "Tavrix/Devices/OutputVolume.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix::test {
namespace {

using World = StartedControllerWorld;

// The queue runs first so that reactions to the new default output are finished, then the refresh
// reads that device. Clearing the counters last keeps the switch out of the caller's counts.
void useOutput(World& w, const std::string& uid) {
    w.hw->setDefaultOutput(uid);
    w.manual->runUntilIdle();
    w.controller->refreshOutputDeviceState();
    w.resetCounts();
}

TEST(CoreControllerMasterVolume, TheSoftwareMasterSnapsToUnityAndKeepsOnlyAttenuatingEntries) {
    World w;
    auto& c = *w.controller;
    ASSERT_TRUE(c.isSoftwareMasterVolumeActive()) << "the speakers have no hardware volume";
    const double before = c.state().lastMasterVolumeWriteUptime;
    // The clock stands still unless it is advanced, so without this step the write could carry the
    // same uptime as before and the strict comparison would fail.
    w.manual->advance(1.0);

    c.setMasterVolume(0.5f);
    EXPECT_EQ(c.state().softwareDeviceVolumes.at("Speakers"), 0.5f);
    EXPECT_FALSE(c.state().softwareDeviceMutes.at("Speakers"));
    EXPECT_GT(c.state().lastMasterVolumeWriteUptime, before);
    EXPECT_EQ(w.stateChanges, 1);

    // 0.995 is close enough to snap to exactly 1.0, and both maps then drop the device. A missing
    // entry therefore means full volume, unmuted.
    c.setMasterVolume(0.995f);
    EXPECT_EQ(c.state().masterVolume, 1.0f);
    EXPECT_EQ(c.state().softwareDeviceVolumes.count("Speakers"), 0u) << "unity needs no entry";
    EXPECT_EQ(c.state().softwareDeviceMutes.count("Speakers"), 0u);

    // NaN compares false with every number and can slip through a plain range check. The state has
    // to keep a real value, here the 1.0 it already had.
    c.setMasterVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(c.state().masterVolume, 1.0f);

    c.setMasterVolume(0.3f);
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().mixer.softwareDeviceVolumes.at("Speakers"), 0.3f) << "saved after the debounce";
}

TEST(CoreControllerMasterVolume, AVolumeAboveTheFloorUnmutesAndOneBelowKeepsTheMute) {
    // The limit itself still counts as silence: 0.005 keeps the mute and 0.006 lifts it.
    const struct {
        float volume;
        bool mutedAfter;
    } cases[] = {{0.5f, false}, {0.004f, true}, {0.005f, true}, {0.006f, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.volume);
        // A new world for each case, so that neither mute nor volume carries over from the one
        // before.
        World w;
        auto& c = *w.controller;
        c.toggleMasterMute();
        ASSERT_TRUE(c.state().masterMuted);
        ASSERT_TRUE(c.state().softwareDeviceMutes.at("Speakers"));
        c.setMasterVolume(k.volume);
        EXPECT_EQ(c.state().masterMuted, k.mutedAfter);
        // The mute is held in the controller, in the device's entry and in the engine's input, and
        // the three must agree. at() also demands that the entry exists: 0.006 and 0.5 still
        // attenuate, so unmuting sets it to false instead of removing it.
        EXPECT_EQ(c.state().softwareDeviceMutes.at("Speakers"), k.mutedAfter);
        EXPECT_EQ(c.state().engine->state().inputs.softwareMaster.muted, k.mutedAfter);
    }
}

TEST(CoreControllerMasterVolume, MutingTheSoftwareMasterSwitchesProcessingOnAndUnmutingAtUnityForgetsTheDevice) {
    World w;
    auto& c = *w.controller;
    c.setEnabled(false);
    c.toggleMasterMute();
    EXPECT_TRUE(c.state().isOn) << "the software mute is applied by the processing";
    EXPECT_TRUE(c.state().engine->state().inputs.softwareMaster.muted);
    // The volume was not lowered in between, so unmuting returns to full volume and leaves nothing
    // to remember for this device.
    c.toggleMasterMute();
    EXPECT_FALSE(c.state().masterMuted);
    EXPECT_TRUE(c.state().softwareDeviceMutes.empty());
    EXPECT_TRUE(c.state().softwareDeviceVolumes.empty());
}

TEST(CoreControllerMasterVolume, AHardwareVolumeIsWrittenToTheDeviceUnsnapped) {
    World w;
    useOutput(w, "Headset");
    auto& c = *w.controller;
    ASSERT_TRUE(c.state().canHardwareControlMasterVolume);
    const AudioObjectID headset = ControllerWorld::deviceID("Headset");

    // The same 0.995 that snaps to 1.0 in software stays as it is here. Reading it back from the
    // device shows that the hardware was written, and the software maps stay empty.
    c.setMasterVolume(0.995f);
    EXPECT_FLOAT_EQ(readOutputVolume(headset).volume, 0.995f);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.995f);
    EXPECT_TRUE(c.state().softwareDeviceVolumes.empty());
    EXPECT_EQ(w.stateChanges, 1);

    c.toggleMasterMute();
    EXPECT_TRUE(readOutputVolume(headset).isMuted);
    c.setMasterVolume(0.4f);
    EXPECT_FALSE(readOutputVolume(headset).isMuted) << "raising the volume unmutes the device";
    EXPECT_FLOAT_EQ(readOutputVolume(headset).volume, 0.4f);
}

TEST(CoreControllerMasterVolume, AnOutputWithoutAnyControlIgnoresVolumeAndMute) {
    World w;
    auto& c = *w.controller;
    // The speakers have no hardware volume, so switching off the software volume leaves them with
    // no control at all.
    w.command(UICommand::ToggleSoftwareMasterVolume{});
    c.refreshOutputDeviceState();
    w.resetCounts();
    ASSERT_FALSE(c.state().canControlMasterVolume);
    c.setMasterVolume(0.3f);
    c.toggleMasterMute();
    EXPECT_EQ(c.state().masterVolume, 1.0f);
    EXPECT_FALSE(c.state().masterMuted);
    EXPECT_TRUE(c.state().softwareDeviceVolumes.empty());
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerLoudness, TheAmountFollowsTheEffectiveMasterVolume) {
    World w;
    auto& c = *w.controller;
    c.toggleLoudness();
    // The unmuted points lie on a falling line from 1 at 0.05 to 0 at 0.6. Halfway, at 0.325, the
    // amount is (0.6 - 0.325) / 0.55 = 0.5. A mute counts as silence, so even 0.8 gives the full
    // amount.
    const struct {
        float volume;
        bool muted;
        double amount;
    } cases[] = {{0.05f, false, 1.0}, {0.325f, false, 0.5}, {0.6f, false, 0.0}, {0.8f, true, 1.0}};
    for (const auto& k : cases) {
        if (c.state().masterMuted) c.toggleMasterMute();
        c.setMasterVolume(k.volume);
        // Muting comes after the volume, because setting 0.8 on a muted output would lift the mute
        // again.
        if (k.muted) c.toggleMasterMute();
        EXPECT_NEAR(c.currentLoudnessAmount(), k.amount, 1e-6) << k.volume << (k.muted ? " muted" : "");
    }
}

TEST(CoreControllerLoudness, TurningItOnStartsProcessingOnlyTheFirstTime) {
    {
        World w;
        auto& c = *w.controller;
        // Processing has already run in this world, so the off state is the user's choice and
        // loudness must respect it.
        c.setEnabled(false);
        w.resetCounts();
        c.toggleLoudness();
        EXPECT_TRUE(c.state().loudnessEnabled);
        EXPECT_FALSE(c.state().isOn) << "the user switched processing off";
        EXPECT_GE(w.stateChanges, 1);
    }
    {
        // In this world processing has not started yet, as the assertion confirms, so switching
        // loudness on may start it.
        World w(true);
        auto& c = *w.controller;
        ASSERT_FALSE(c.state().didStartEngineProcessing);
        c.toggleLoudness();
        EXPECT_TRUE(c.state().isOn);
    }
    {
        World w;
        auto& c = *w.controller;
        c.setEnabled(false);
        // The bypass changes the outcome of the first block: turning loudness on lifts it, and
        // lifting it switches processing on although the user had it off.
        c.setBypass(true);
        c.toggleLoudness();
        EXPECT_FALSE(c.state().isBypassed);
        EXPECT_TRUE(c.state().isOn) << "lifting the bypass switches processing on";
    }
}

TEST(CoreControllerQuickEQ, TheSliderValueIsSnappedToHalfDecibels) {
    // Values are rounded to the nearest multiple of 0.5 and limited to 12 either way: 0.75 / 0.5 =
    // 1.5 rounds to 2 and gives 1.0, while 0.74 gives 1.48, so 1 and 0.5. Infinity is not limited
    // to 12 but stored as 0, just like NaN.
    const struct {
        double db, stored;
    } cases[] = {{0.2, 0}, {0.24, 0}, {-0.26, -0.5}, {0.74, 0.5}, {0.75, 1.0}, {-0.75, -1.0}, {11.9, 12},
                 {30, 12}, {-30, -12}, {std::numeric_limits<double>::infinity(), 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.db);
        World w;
        auto& c = *w.controller;
        // Starting from 3, which no case expects, makes a stored 0 distinguishable from a command
        // that was ignored.
        w.command(UICommand::SetQuickEQGain{QuickEQZone::mid, 3, std::nullopt});
        w.command(UICommand::SetQuickEQGain{QuickEQZone::mid, k.db, std::nullopt});
        EXPECT_EQ(c.state().quickEQOffset.midDB, k.stored);
        EXPECT_EQ(c.state().undoStack.undoCount(), 0u) << "no key, no undo entry";
    }
}

TEST(CoreControllerQuickEQ, TheSameValueAgainChangesNothingAndAKeyCoalescesOneStep) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::SetQuickEQGain{QuickEQZone::bass, 2, "bass-drag"});
    // The same key as the command before, so both moves of the drag form one undo step.
    w.command(UICommand::SetQuickEQGain{QuickEQZone::bass, 3, "bass-drag"});
    EXPECT_EQ(c.state().quickEQOffset.bassDB, 3);
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
    EXPECT_TRUE(c.state().canUndo);
    w.resetCounts();
    // 3.1 snaps to 3, the value already held. The comparison is made after snapping, so this small
    // move neither notifies nor adds an undo step.
    w.command(UICommand::SetQuickEQGain{QuickEQZone::bass, 3.1, "bass-drag"});
    EXPECT_EQ(w.stateChanges, 0);
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
    EXPECT_EQ(c.state().slotAPreset, c.state().preset);
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().presets.quickEQOffset.bassDB, 3);
}

TEST(CoreControllerQuickEQ, AGainSwitchesProcessingOnButAResetDoesNot) {
    World w;
    auto& c = *w.controller;
    c.setEnabled(false);
    c.setBypass(true);
    w.command(UICommand::SetQuickEQGain{QuickEQZone::treble, 4, std::nullopt});
    EXPECT_TRUE(c.state().isOn);
    EXPECT_FALSE(c.state().isBypassed);

    c.setEnabled(false);
    w.resetCounts();
    // The gain above came without a key and left no undo entry, so the count of 1 below belongs to
    // this reset.
    w.command(UICommand::ResetQuickEQGain{QuickEQZone::treble});
    EXPECT_EQ(c.state().quickEQOffset.trebleDB, 0);
    EXPECT_FALSE(c.state().isOn);
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
    EXPECT_GE(w.stateChanges, 1);

    w.resetCounts();
    w.command(UICommand::ResetQuickEQGain{QuickEQZone::treble});
    w.command(UICommand::ResetAllQuickEQ{});
    EXPECT_EQ(w.stateChanges, 0) << "nothing left to reset";
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);

    // The two gains have no key and add nothing to the undo stack. Resetting both zones together
    // adds a single step, which takes the count from 1 to 2.
    w.command(UICommand::SetQuickEQGain{QuickEQZone::bass, 1, std::nullopt});
    w.command(UICommand::SetQuickEQGain{QuickEQZone::mid, -2, std::nullopt});
    w.command(UICommand::ResetAllQuickEQ{});
    EXPECT_EQ(c.state().quickEQOffset, QuickEQOffset::zero());
    EXPECT_EQ(c.state().undoStack.undoCount(), 2u);
}

TEST(CoreControllerPresetSwitches, TheLimiterCountsAnAbsentFlagAsOn) {
    World w;
    auto& c = *w.controller;
    // Written into the held state directly, so that no undo step or notification is made on the
    // way.
    heldState(c).preset.limiterEnabled.reset();
    // An absent flag already acts as on, so this is no change, and the flag must stay absent
    // instead of being filled in with true.
    w.command(UICommand::SetLimiterEnabled{true});
    EXPECT_FALSE(c.state().preset.limiterEnabled.has_value());
    EXPECT_EQ(c.state().undoStack.undoCount(), 0u);
    EXPECT_EQ(w.stateChanges, 0);

    w.command(UICommand::SetLimiterEnabled{false});
    EXPECT_EQ(c.state().preset.limiterEnabled, false);
    EXPECT_EQ(c.state().slotAPreset.limiterEnabled, false) << "stored in the active slot";
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
    EXPECT_FALSE(c.state().engine->state().inputs.equalizer.preset.effectiveLimiterEnabled());
}

TEST(CoreControllerPresetSwitches, CrossfeedCountsAnAbsentModeAsOff) {
    World w;
    auto& c = *w.controller;
    // The absent mode is put in place by a live edit, which may notify, hence the cleared
    // counters. The edit leaves no undo step: the single one counted at the end comes from
    // switching to gentle.
    w.editCurve([](EQPreset& p) { p.crossfeed.reset(); });
    w.resetCounts();
    c.setCrossfeed(CrossfeedMode::off);
    EXPECT_EQ(w.stateChanges, 0);
    c.setCrossfeed(CrossfeedMode::gentle);
    EXPECT_EQ(c.state().preset.crossfeed, CrossfeedMode::gentle);
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
}

TEST(CoreControllerPresetSwitches, SwitchingToBAndBackReturnsTheFirstCurveInTwoUndoSteps) {
    World w;
    auto& c = *w.controller;
    // Live edits made this way add no undo step, so the two counted at the end are the two slot
    // switches.
    w.editCurve([](EQPreset& p) { p.preamp = -1.5; });
    const EQPreset first = c.state().preset;
    c.switchABSlot(ABSlot::b);
    EXPECT_EQ(c.state().activeSlot, ABSlot::b);
    EXPECT_EQ(c.state().preset, c.state().slotBPreset);
    EXPECT_EQ(c.state().slotAPreset, first) << "the live edit went with slot A";
    // Leaving slot B has to store this edit there, just as leaving A stored the first one.
    // Otherwise -6 would be lost on the way back.
    w.editCurve([](EQPreset& p) { p.preamp = -6; });
    c.switchABSlot(ABSlot::a);
    EXPECT_EQ(c.state().preset, first);
    EXPECT_EQ(c.state().slotBPreset.preamp, -6);
    EXPECT_EQ(c.state().undoStack.undoCount(), 2u);
    // front() on an empty vector is undefined, so the bands are checked first. The selection has
    // to name a band of the curve that is now live, and the first one is taken.
    ASSERT_FALSE(first.bands.empty());
    EXPECT_EQ(c.state().selectedBandID, first.bands.front().id);

    w.resetCounts();
    c.switchABSlot(ABSlot::a);
    EXPECT_EQ(w.stateChanges, 0);
    EXPECT_EQ(c.state().undoStack.undoCount(), 2u);
}

TEST(CoreControllerSwitches, MixerSwitchClearsSoloAndFocusAndOnSwitchesProcessingOn) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAppSolo{"com.example.player"});
    ASSERT_EQ(c.state().soloAppKey, "com.example.player");
    c.setMixerEnabled(false);
    EXPECT_FALSE(c.state().mixerEnabled);
    EXPECT_FALSE(c.state().soloAppKey);
    EXPECT_FALSE(c.state().engine->state().inputs.mixer.mixerEnabled);

    w.resetCounts();
    // Switching off what is already off is silent. Switching on again is not treated the same way:
    // it still has an effect when processing is off.
    c.setMixerEnabled(false);
    EXPECT_EQ(w.stateChanges, 0);

    c.setEnabled(false);
    c.setMixerEnabled(true);
    EXPECT_TRUE(c.state().mixerEnabled);
    EXPECT_TRUE(c.state().isOn);
    c.setEnabled(false);
    c.setMixerEnabled(true);
    EXPECT_TRUE(c.state().isOn) << "the mixer already on still switches processing on";
}

TEST(CoreControllerSwitches, LiftingTheBypassWhileOffSwitchesProcessingOn) {
    World w;
    auto& c = *w.controller;
    c.setBypass(true);
    EXPECT_TRUE(c.state().isBypassed);
    EXPECT_TRUE(c.state().engine->state().inputs.equalizer.eqBypass);
    // Switching processing off leaves the bypass in place, so there is still one to lift. Lifting
    // it alone would leave the curve unprocessed, which is why processing comes on with it.
    c.setEnabled(false);
    c.setBypass(false);
    EXPECT_FALSE(c.state().isBypassed);
    EXPECT_TRUE(c.state().isOn);
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_TRUE(w.settings.load().mixer.eqActive);
}

TEST(CoreControllerSwitches, TheSpectrumSwitchIsSavedAtOnce) {
    World w;
    auto& c = *w.controller;
    const bool was = c.state().spectrumEnabled;
    w.command(UICommand::ToggleSpectrum{});
    // The clock isn't advanced before this, so a save waiting for the debounce would still be
    // missing from the settings.
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().presets.spectrumEnabled, !was);
    c.toggleAutoHeadphoneCrossfeed();
    EXPECT_EQ(c.state().engine->state().inputs.equalizer.autoHeadphoneCrossfeed, c.state().autoHeadphoneCrossfeed);
    // One notification for each of the two switches.
    EXPECT_EQ(w.stateChanges, 2);
}

TEST(CoreControllerPresetNames, ANameFromAURLIsFoundPassByPass) {
    World w;
    auto& c = *w.controller;
    // Ahead of the exact match, so a containment pass run too early would pick it.
    heldState(c).presets.insert(c.state().presets.begin(),
                                NamedPreset{"user_00000001", "Bass Boost Extreme", false, EQPreset::flat()});
    // begin() is taken anew, since the first insertion may have moved the vector's storage. The
    // longer name now stands directly ahead of the shorter one it contains.
    heldState(c).presets.insert(c.state().presets.begin() + 1,
                                NamedPreset{"user_00000002", "Bass Boost", false, EQPreset::flat()});
    const std::string cinema{BuiltInPresets::cinemaID};
    // The display name depends on the language, so it is looked up and not written out.
    std::string cinemaName;
    for (const auto& p : c.state().presets)
        if (p.id == cinema) cinemaName = p.displayName(c.state().language);
    // Escapes are decoded, outer blanks dropped, case ignored, and a hyphen or underscore matches
    // a space: "%20Bass%2DBoost " becomes "Bass-Boost" and finds "Bass Boost". The text "boost" is
    // contained in both added names, so the first in the list wins. Blank text must find nothing,
    // although an empty string is contained in every name, and so must the incomplete escape "%2".
    const struct {
        std::string text;
        std::optional<std::string> id;
    } cases[] = {
        {"%20Bass%2DBoost ", "user_00000002"},
        {"bass_boost", "user_00000002"},
        {"BASS BOOST EXTREME", "user_00000001"},
        {"BUILTIN_CINEMA", cinema},
        {cinemaName, cinema},
        {"00000002", "user_00000002"},
        {"boost", "user_00000001"},
        {"  \n", std::nullopt},
        {"%2", std::nullopt},
        {"no such preset", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        const auto found = c.selectPresetNamed(k.text);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, k.id);
        // A name that is found is also selected, not merely returned.
        if (k.id) {
            EXPECT_EQ(c.state().activePresetID, *k.id);
        }
    }
}

TEST(CoreControllerPresetNames, ANamedSelectionMapsTheDeviceAndIsOneUndoStep) {
    World w;
    auto& c = *w.controller;
    // Emptied first, so that the entry for the speakers can come from nothing but this selection.
    heldState(c).devicePresetMap.clear();
    ASSERT_TRUE(c.selectPresetNamed(std::string(BuiltInPresets::nightID)));
    EXPECT_EQ(c.state().devicePresetMap.at("Speakers"), BuiltInPresets::nightID);
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
}

TEST(CoreControllerFocusToggle, SetFocusIsClearedWhateverIsFrontmost) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAppFocus{"com.example.player"});
    ASSERT_EQ(c.state().focusAppKey, "com.example.player");
    w.resetCounts();
    // The application in front is a different one from the one in focus. The toggle clears the
    // focus instead of moving it there, and returns no name because no application received it.
    w.workspace->activate(502);
    EXPECT_EQ(c.toggleFocusBubbleForFrontmostApp(), std::nullopt);
    EXPECT_FALSE(c.state().focusAppKey);
    EXPECT_FALSE(c.state().engine->state().inputs.mixer.focusAppKey);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerFocusToggle, TheFrontmostPlayingApplicationGetsTheFocus) {
    World w;
    auto& c = *w.controller;
    w.workspace->activate(502);
    const auto name = c.toggleFocusBubbleForFrontmostApp();
    ASSERT_TRUE(name);
    EXPECT_EQ(c.state().focusAppKey, "com.example.voice");
    // The returned name must be the one shown in the application list, not the key.
    for (const auto& a : c.state().audioApps)
        if (a.appKey == "com.example.voice") {
            EXPECT_EQ(*name, a.displayName);
        }
    EXPECT_TRUE(c.isFocusBubbleActive());

    // Clears the focus again, so that the next toggle has to choose an application afresh.
    c.toggleFocusBubbleForFrontmostApp();
    // The excluded application is still in front. The choice therefore passes over it to another
    // one that is playing.
    w.command(UICommand::ToggleAppExcluded{"com.example.voice", "Voice"});
    EXPECT_TRUE(c.toggleFocusBubbleForFrontmostApp());
    EXPECT_EQ(c.state().focusAppKey, "com.example.player") << "an excluded application is no candidate";
}

TEST(CoreControllerMicLock, TheKillSwitchAnswersAtOnceAndTheShownStateFollows) {
    World w;
    auto& c = *w.controller;
    ASSERT_FALSE(c.micLockEngaged());
    EXPECT_TRUE(c.setMicLocked(true).isLocked);
    EXPECT_TRUE(c.micLockEngaged());
    // The return value and micLockEngaged follow at once, but isMicLocked is updated by queued
    // work. The queue has to run before the state is read, for locking and for unlocking alike.
    w.manual->runUntilIdle();
    EXPECT_TRUE(c.state().isMicLocked);
    c.setMicLocked(false);
    EXPECT_FALSE(c.micLockEngaged());
    w.manual->runUntilIdle();
    EXPECT_FALSE(c.state().isMicLocked);
}

} // namespace
} // namespace tavrix::test
