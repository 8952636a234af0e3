/*
 * Checks what selecting a preset does to the live curve, the A/B slots, undo, the device mapping,
 * scene handling and the files on disk. Most tests take a started controller, make an edit, call
 * selectPreset or send a command, and then compare c.state() with the library and the saved
 * settings. The central rule is that a live edit is committed to its own preset before another
 * curve replaces it. The later tests cover what undo steps record and when edits are written,
 * using the manual clock for the debounce and waitForQueuedWrites before reading files.
 */
#include "ControllerWorld.hpp"

#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tavrix::test {
namespace {

const std::string cinema{BuiltInPresets::cinemaID};
const std::string night{BuiltInPresets::nightID};

// The result refers to the controller's own library and must not be kept across a change to it. An
// unknown id marks the test as failed and returns the first entry so that the test can run on,
// which needs a library that is not empty.
const NamedPreset& entry(const EQCoreController& c, const std::string& id) {
    for (const auto& p : c.state().presets)
        if (p.id == id) return p;
    ADD_FAILURE() << "no preset " << id;
    return c.state().presets.front();
}

using StartedWorld = StartedControllerWorld;

TEST(CoreControllerPresetSelection, SelectingAPresetCommitsTheLiveEditAndMakesOneUndoStep) {
    StartedWorld w;
    auto& c = *w.controller;
    // This is a copy, since the selection overwrites the active id and the old one is needed
    // afterwards to find the edited entry.
    const std::string previous = c.state().activePresetID;
    ASSERT_NE(previous, cinema);
    w.editCurve([](EQPreset& p) { p.preamp = -3.5; });
    ASSERT_FALSE(c.state().preset.bands.empty());
    w.command(UICommand::ToggleBandSolo{c.state().preset.bands.front().id});
    ASSERT_TRUE(c.state().soloBandID);

    c.selectPreset(cinema, false);

    EXPECT_EQ(entry(c, previous).preset.preamp, -3.5) << "the edit stays with the preset it was made on";
    EXPECT_EQ(c.state().activePresetID, cinema);
    EXPECT_EQ(c.state().activeSlot, ABSlot::a);
    EXPECT_EQ(c.state().preset, entry(c, cinema).preset);
    EXPECT_EQ(c.state().slotAPreset, c.state().preset);
    ASSERT_FALSE(c.state().preset.bands.empty());
    EXPECT_EQ(c.state().selectedBandID, c.state().preset.bands.front().id);
    EXPECT_FALSE(c.state().soloBandID);
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
    EXPECT_TRUE(c.state().canUndo);
    EXPECT_GE(w.stateChanges, 1);

    // The clock is not advanced before this wait, so a save that depended on the debounce timer
    // would not be on disk yet.
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().presets.activePresetID, cinema) << "saved at once, without the debounce";
    // The step is recorded after the edit is committed and before the new curve is loaded, so
    // undoing returns to the previous preset with its preamp of -3.5.
    EXPECT_EQ(c.state().undoStack.undoEntries().back().activePresetID, previous);
    EXPECT_EQ(c.state().undoStack.undoEntries().back().preset.preamp, -3.5);
}

TEST(CoreControllerPresetSelection, ReselectingTheActivePresetRightAfterAnEditKeepsTheEdit) {
    StartedWorld w;
    auto& c = *w.controller;
    const std::string active = c.state().activePresetID;
    w.editCurve([](EQPreset& p) { p.preamp = -4.5; });

    // Selecting loads the library's curve into the live one. The edit therefore has to reach the
    // library entry first, or the older stored curve would overwrite the -4.5.
    c.selectPreset(active, true);

    EXPECT_EQ(c.state().preset.preamp, -4.5) << "the live curve keeps the edit";
    EXPECT_EQ(c.state().slotAPreset.preamp, -4.5);
    EXPECT_EQ(entry(c, active).preset.preamp, -4.5);
    // Time moves on before the file is read, so that a delayed save falling due within this second
    // is covered as well.
    w.manual->advance(1.0);
    c.state().persistence->waitForQueuedWrites();
    const auto saved = w.settings.load().presets;
    const auto stored = std::find_if(saved.presets.begin(), saved.presets.end(),
                                     [&](const NamedPreset& p) { return p.id == active; });
    ASSERT_NE(stored, saved.presets.end());
    EXPECT_EQ(stored->preset.preamp, -4.5) << "presets.json keeps the edit";
}

TEST(CoreControllerPresetSelection, AnUnknownIdChangesNothing) {
    StartedWorld w;
    auto& c = *w.controller;
    const auto before = w.editState();
    c.selectPreset("user_MISSING0", true);
    EXPECT_EQ(w.editState(), before);
    EXPECT_EQ(c.state().undoStack.undoCount(), 0u);
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerPresetSelection, EachCallerGetsItsActivationMappingUndoAndSceneHandling) {
    // The four fields after the caller's name are passed to selectPreset and the last four are the
    // expected effects. An unset activate follows recordDeviceMapping: "import" has mapping on and
    // activates, "output-device switch" has it off and does not. An explicit value wins, as in
    // "reference profile unbound".
    struct Case {
        const char* caller;
        bool recordDeviceMapping;
        std::optional<bool> activate;
        bool recordUndo;
        bool isAutomatic;
        bool activates, maps, undoes, tellsSceneMachine;
    };
    const Case cases[] = {
        {"command with mapping", true, std::nullopt, true, false, true, true, true, true},
        {"command without mapping", false, std::nullopt, true, false, false, false, true, true},
        {"output-device switch", false, std::nullopt, false, true, false, false, false, false},
        {"scene", false, false, false, true, false, false, false, false},
        {"deletion", false, false, false, false, false, false, false, true},
        {"reference profile unbound", false, true, false, false, true, false, false, true},
        {"import", true, std::nullopt, false, false, true, true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.caller);
        // This world starts with processing off and never run before. Both matter, because a
        // selection switches processing on only if it has not run yet; bypass is set as well so
        // that its removal can be seen.
        StartedWorld w(true);
        auto& c = *w.controller;
        ASSERT_FALSE(c.state().isOn);
        ASSERT_FALSE(c.state().didStartEngineProcessing);
        c.setBypass(true);
        ASSERT_FALSE(c.state().isOn);
        heldState(c).devicePresetMap.clear();
        // An automatic scene is made to look active. A choice that is not automatic has to end it,
        // while an automatic switch has to leave both fields in place.
        heldState(c).activeAutoSceneAppKey = "com.example.player";
        heldState(c).activeAutoScenePresetID = night;

        c.selectPreset(cinema, k.recordDeviceMapping, k.activate, k.recordUndo, k.isAutomatic);

        EXPECT_EQ(c.state().activePresetID, cinema);
        EXPECT_EQ(c.state().isOn, k.activates);
        EXPECT_EQ(c.state().isBypassed, !k.activates);
        EXPECT_EQ(c.state().devicePresetMap.count("Speakers"), k.maps ? 1u : 0u);
        EXPECT_EQ(c.state().undoStack.undoCount(), k.undoes ? 1u : 0u);
        // The scene machine takes the preset as the device's base only for choices that are not
        // automatic. Otherwise a scene would become the state that it should later return to.
        EXPECT_EQ(c.state().appSceneMachine.deviceBasePresetID() == cinema, k.tellsSceneMachine);
        EXPECT_EQ(c.state().activeAutoSceneAppKey.has_value(), !k.tellsSceneMachine);
        EXPECT_EQ(c.state().activeAutoScenePresetID.has_value(), !k.tellsSceneMachine);
    }
}

TEST(CoreControllerPresetSelection, ActivationLeavesProcessingOffWhenTheUserSwitchedItOff) {
    StartedWorld w;
    auto& c = *w.controller;
    c.setEnabled(false);
    c.selectPreset(cinema, true);
    EXPECT_FALSE(c.state().isOn) << "processing ran before, so a selection does not switch it back on";
}

TEST(CoreControllerPresetSelection, NoDeviceMappingWithAutomaticProfilesOff) {
    StartedWorld w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAutoDeviceProfiles{});
    ASSERT_FALSE(c.state().autoDeviceProfiles);
    heldState(c).devicePresetMap.clear();
    // The call asks for a mapping, but the setting has priority, so the emptied map stays empty.
    c.selectPreset(cinema, true);
    EXPECT_TRUE(c.state().devicePresetMap.empty());
}

TEST(CoreControllerPresetSelection, TheSnapshotShowsTheLiveCurveInTheActiveSlot) {
    StartedWorld w;
    auto& c = *w.controller;
    // Each A/B switch records the state it leaves as its undo step.
    const auto recordedBySwitchTo = [&](ABSlot slot) {
        // Three different values make the source of each recorded slot visible. On leaving A, the
        // step must show the live -2 in A and not the stored 0, while B keeps its 1; on leaving B
        // it is the other way round.
        heldState(c).preset.preamp = -2;
        heldState(c).slotAPreset.preamp = 0;
        heldState(c).slotBPreset.preamp = 1;
        w.command(UICommand::SwitchABSlot{slot});
        return c.state().undoStack.undoEntries().back();
    };
    auto s = recordedBySwitchTo(ABSlot::b);
    EXPECT_EQ(s.slotAPreset.preamp, -2);
    EXPECT_EQ(s.slotBPreset.preamp, 1);
    ASSERT_EQ(c.state().activeSlot, ABSlot::b);
    s = recordedBySwitchTo(ABSlot::a);
    EXPECT_EQ(s.slotAPreset.preamp, 0);
    EXPECT_EQ(s.slotBPreset.preamp, -2);
    // The step names the slot that was left, so undoing it returns there.
    EXPECT_EQ(s.activeSlot, ABSlot::b);
    EXPECT_EQ(s.activePresetID, c.state().activePresetID);
}

TEST(CoreControllerPresetSelection, RecordingAnUnchangedStateAddsNoStepButStillNotifies) {
    StartedWorld w;
    auto& c = *w.controller;
    // Copying to a slot that already holds the live curve records the state unchanged.
    heldState(c).slotBPreset = c.state().preset;
    w.command(UICommand::CopySlotAToBOrBack{});
    EXPECT_EQ(c.state().undoStack.undoCount(), 0u);
    EXPECT_FALSE(c.state().canUndo);
    EXPECT_EQ(w.stateChanges, 1);

    w.command(UICommand::SetQuickEQGain{QuickEQZone::bass, 3, std::nullopt});
    // Raising the gain adds no step of its own, so the single step counted later must come from
    // the reset.
    ASSERT_EQ(c.state().undoStack.undoCount(), 0u);
    // The reset records the state before it, the raised bass, as one step.
    w.command(UICommand::ResetQuickEQGain{QuickEQZone::bass});
    EXPECT_EQ(c.state().undoStack.undoCount(), 1u);
    EXPECT_TRUE(c.state().canUndo);
    EXPECT_FALSE(c.state().canRedo);
}

TEST(CoreControllerPresetSelection, TheEditTailStoresTheActiveSlotAndSavesAfterTheDebounce) {
    StartedWorld w;
    auto& c = *w.controller;
    w.command(UICommand::SwitchABSlot{ABSlot::b});
    // Writes caused by the slot switch are finished first, so they cannot be confused with the
    // save of the edit.
    c.state().persistence->waitForQueuedWrites();
    const EQPreset slotA = c.state().slotAPreset;
    w.editCurve([](EQPreset& p) { p.preamp = -4; });
    EXPECT_EQ(c.state().slotBPreset.preamp, -4);
    EXPECT_EQ(c.state().slotAPreset, slotA);
    EXPECT_EQ(c.state().engine->state().inputs.equalizer.preset.preamp, -4) << "pushed to the engine";

    // This stops 0.02 s short of the debounce, and the later 0.03 s goes 0.01 s past it. Waiting
    // for the queue before each read makes a write that came too early visible.
    w.manual->advance(SettingsPersistence::debounceSeconds - 0.02);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_NE(w.settings.load().presets.slotBPreset.preamp, -4);
    w.manual->advance(0.03);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().presets.slotBPreset.preamp, -4);
}

TEST(CoreControllerPresetSelection, AnEditOfTheLiveCurveReachesItsLibraryEntryOnDiskByEverySave) {
    // Each case is a different way for an edit to reach the disk, and all of them must commit the
    // live curve to its library entry on the way.
    struct Case {
        const char* name;
        std::function<void(StartedWorld&)> save;
    };
    const Case cases[] = {
        {"debounced save",
         [](StartedWorld& w) {
             w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
             w.controller->state().persistence->waitForQueuedWrites();
         }},
        {"synchronous save",
         [](StartedWorld& w) { w.controller->state().persistence->savePresetLibrary(true); }},
        {"shutdown", [](StartedWorld& w) { w.shutdown(); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        StartedWorld w;
        auto& c = *w.controller;
        const std::string active = c.state().activePresetID;
        ASSERT_EQ(c.state().activeSlot, ABSlot::a);
        w.editCurve([](EQPreset& p) { p.preamp = -7; });
        // One case shuts the controller down, so the checks after this use only the copied id and
        // w.settings, not c.
        test.save(w);
        const LoadedSettings loaded = w.settings.load();
        EXPECT_EQ(loaded.presets.activePresetID, active);
        const auto onDisk = std::find_if(loaded.presets.presets.begin(), loaded.presets.presets.end(),
                                         [&](const NamedPreset& p) { return p.id == active; });
        ASSERT_NE(onDisk, loaded.presets.presets.end());
        EXPECT_EQ(onDisk->preset.preamp, -7);
        EXPECT_EQ(loaded.preset.preamp, -7) << "the next start plays the edited curve";
    }
}

} // namespace
} // namespace tavrix::test
