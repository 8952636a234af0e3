#include "ControllerWorld.hpp"

#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tavrix::test {
namespace {

const std::string cinema{BuiltInPresets::cinemaID};
const std::string night{BuiltInPresets::nightID};

const NamedPreset& entry(const EQCoreController& c, const std::string& id) {
    for (const auto& p : c.presets)
        if (p.id == id) return p;
    ADD_FAILURE() << "no preset " << id;
    return c.presets.front();
}

using StartedWorld = StartedControllerWorld;

TEST(CoreControllerPresetSelection, SelectingAPresetCommitsTheLiveEditAndMakesOneUndoStep) {
    StartedWorld w;
    auto& c = *w.controller;
    const std::string previous = c.activePresetID;
    ASSERT_NE(previous, cinema);
    c.preset.preamp = -3.5;
    c.soloBandID = c.preset.bands.empty() ? UUID::random() : c.preset.bands.front().id;

    c.selectPreset(cinema, false);

    EXPECT_EQ(entry(c, previous).preset.preamp, -3.5) << "the edit stays with the preset it was made on";
    EXPECT_EQ(c.activePresetID, cinema);
    EXPECT_EQ(c.activeSlot, ABSlot::a);
    EXPECT_EQ(c.preset, entry(c, cinema).preset);
    EXPECT_EQ(c.slotAPreset, c.preset);
    ASSERT_FALSE(c.preset.bands.empty());
    EXPECT_EQ(c.selectedBandID, c.preset.bands.front().id);
    EXPECT_FALSE(c.soloBandID);
    EXPECT_EQ(c.undoStack.undoCount(), 1u);
    EXPECT_TRUE(c.canUndo);
    EXPECT_GE(w.stateChanges, 1);

    c.persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().presets.activePresetID, cinema) << "saved at once, without the debounce";
    EXPECT_EQ(c.undoStack.undoEntries().back().activePresetID, previous);
    EXPECT_EQ(c.undoStack.undoEntries().back().preset.preamp, -3.5);
}

TEST(CoreControllerPresetSelection, AnUnknownIdChangesNothing) {
    StartedWorld w;
    auto& c = *w.controller;
    const auto before = c.makeUndoSnapshot();
    c.selectPreset("user_MISSING0", true);
    EXPECT_EQ(c.makeUndoSnapshot(), before);
    EXPECT_EQ(c.undoStack.undoCount(), 0u);
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerPresetSelection, EachCallerGetsItsActivationMappingUndoAndSceneHandling) {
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
        StartedWorld w(true);
        auto& c = *w.controller;
        ASSERT_FALSE(c.isOn);
        ASSERT_FALSE(c.didStartEngineProcessing);
        c.isBypassed = true;
        c.devicePresetMap.clear();
        c.activeAutoSceneAppKey = "com.example.player";
        c.activeAutoScenePresetID = night;

        c.selectPreset(cinema, k.recordDeviceMapping, k.activate, k.recordUndo, k.isAutomatic);

        EXPECT_EQ(c.activePresetID, cinema);
        EXPECT_EQ(c.isOn, k.activates);
        EXPECT_EQ(c.isBypassed, !k.activates);
        EXPECT_EQ(c.devicePresetMap.count("Speakers"), k.maps ? 1u : 0u);
        EXPECT_EQ(c.undoStack.undoCount(), k.undoes ? 1u : 0u);
        EXPECT_EQ(c.appSceneMachine.deviceBasePresetID() == cinema, k.tellsSceneMachine);
        EXPECT_EQ(c.activeAutoSceneAppKey.has_value(), !k.tellsSceneMachine);
        EXPECT_EQ(c.activeAutoScenePresetID.has_value(), !k.tellsSceneMachine);
    }
}

TEST(CoreControllerPresetSelection, ActivationLeavesProcessingOffWhenTheUserSwitchedItOff) {
    StartedWorld w;
    auto& c = *w.controller;
    c.setEnabled(false);
    c.selectPreset(cinema, true);
    EXPECT_FALSE(c.isOn) << "processing ran before, so a selection does not switch it back on";
}

TEST(CoreControllerPresetSelection, NoDeviceMappingWithAutomaticProfilesOff) {
    StartedWorld w;
    auto& c = *w.controller;
    c.autoDeviceProfiles = false;
    c.devicePresetMap.clear();
    c.selectPreset(cinema, true);
    EXPECT_TRUE(c.devicePresetMap.empty());
}

TEST(CoreControllerPresetSelection, TheSnapshotShowsTheLiveCurveInTheActiveSlot) {
    StartedWorld w;
    auto& c = *w.controller;
    c.preset.preamp = -2;
    c.slotAPreset.preamp = 0;
    c.slotBPreset.preamp = 1;
    auto s = c.makeUndoSnapshot();
    EXPECT_EQ(s.slotAPreset.preamp, -2);
    EXPECT_EQ(s.slotBPreset.preamp, 1);
    c.activeSlot = ABSlot::b;
    s = c.makeUndoSnapshot();
    EXPECT_EQ(s.slotAPreset.preamp, 0);
    EXPECT_EQ(s.slotBPreset.preamp, -2);
    EXPECT_EQ(s.activeSlot, ABSlot::b);
    EXPECT_EQ(s.activePresetID, c.activePresetID);
}

TEST(CoreControllerPresetSelection, RecordingAnUnchangedStateAddsNoStepButStillNotifies) {
    StartedWorld w;
    auto& c = *w.controller;
    c.recordUndo(c.makeUndoSnapshot());
    EXPECT_EQ(c.undoStack.undoCount(), 0u);
    EXPECT_FALSE(c.canUndo);
    EXPECT_EQ(w.stateChanges, 1);

    const auto before = c.makeUndoSnapshot();
    c.quickEQOffset.bassDB = 3;
    c.recordUndo(before);
    EXPECT_EQ(c.undoStack.undoCount(), 1u);
    EXPECT_TRUE(c.canUndo);
    EXPECT_FALSE(c.canRedo);
}

TEST(CoreControllerPresetSelection, TheEditTailStoresTheActiveSlotAndSavesAfterTheDebounce) {
    StartedWorld w;
    auto& c = *w.controller;
    c.activeSlot = ABSlot::b;
    c.preset.preamp = -4;
    const EQPreset slotA = c.slotAPreset;
    c.scheduleActivePresetSave();
    EXPECT_EQ(c.slotBPreset.preamp, -4);
    EXPECT_EQ(c.slotAPreset, slotA);
    EXPECT_EQ(c.engine->currentPreset.preamp, -4) << "pushed to the engine";

    w.manual->advance(SettingsPersistence::debounceSeconds - 0.02);
    c.persistence->waitForQueuedWrites();
    EXPECT_NE(w.settings.load().presets.slotBPreset.preamp, -4);
    w.manual->advance(0.03);
    c.persistence->waitForQueuedWrites();
    EXPECT_EQ(w.settings.load().presets.slotBPreset.preamp, -4);
}

TEST(CoreControllerPresetSelection, AnEditOfTheLiveCurveReachesItsLibraryEntryOnDiskByEverySave) {
    struct Case {
        const char* name;
        std::function<void(StartedWorld&)> save;
    };
    const Case cases[] = {
        {"debounced save",
         [](StartedWorld& w) {
             w.controller->scheduleActivePresetSave();
             w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
             w.controller->persistence->waitForQueuedWrites();
         }},
        {"synchronous save", [](StartedWorld& w) { w.controller->savePresetLibrary(true); }},
        {"shutdown", [](StartedWorld& w) { w.shutdown(); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        StartedWorld w;
        auto& c = *w.controller;
        const std::string active = c.activePresetID;
        ASSERT_EQ(c.activeSlot, ABSlot::a);
        c.preset.preamp = -7;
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
