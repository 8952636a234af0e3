/*
 * Checks when settings are written, what the written documents contain and that they load back.
 * The saver tests change the harness's plain mixer and preset values, call the persistence object,
 * and then look at the files in a temporary home. Time moves only when a test advances the manual
 * dispatcher, so delays are exact and need no sleeping. The build counters tell a save that was
 * dropped or merged from one that ran. The document tests at the end work on the encoding and slot
 * functions directly, without files.
 */
#include "SettingsSaverHarness.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using testing::SettingsSaverHarness;
using testing::SettingsTestHome;
namespace fs = std::filesystem;

// Reads the mixer file back from disk. A missing file becomes empty text, which does not parse, so
// the test fails and goes on with a default document instead of dereferencing an error.
MixerConfig storedMixer(const SettingsTestHome& t) {
    auto config = json::parse<MixerConfig>(t.read("mixer.json").value_or(""));
    EXPECT_TRUE(config.ok());
    return config.ok() ? *config : MixerConfig{};
}

// Each edit restarts a delay of 150 ms. The edits fall at 0, 50, ... 450 ms; a delay counted from
// the first edit would already have written during the loop.
TEST(SettingsPersistence, TenEditsFiftyMillisecondsApartAreWrittenOnceAfterTheLast) {
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    SettingsSaverHarness saver(t);

    for (int i = 1; i <= 10; ++i) {
        saver.mixer.rules["app"] = AppMixerRule::defaultRule("app", "App");
        saver.mixer.rules["app"].volume = i / 10.0;
        saver.persistence.scheduleMixerSave();
        // No step after the tenth edit, so the times below count from that edit.
        if (i < 10) dispatch.advance(0.05);
    }
    // One millisecond short of the delay: the document has not even been built.
    dispatch.advance(0.149);
    EXPECT_EQ(saver.mixerBuilds, 0);
    EXPECT_FALSE(fs::exists(t.file("mixer.json")));

    dispatch.advance(0.001);
    EXPECT_EQ(saver.mixerBuilds, 1);
    // The tenth edit set 10 / 10.0, so the file carries the last value and not the one present
    // when the first save was scheduled.
    EXPECT_EQ(storedMixer(t).rules.at("app").volume, 1.0);
    // Long past the delay, to show that the nine replaced saves do not run late.
    dispatch.advance(10);
    EXPECT_EQ(saver.mixerBuilds, 1);
    // Scheduling one document leaves the other alone.
    EXPECT_EQ(saver.presetBuilds, 0);
}

// The order matters: pending saves are cancelled first, then both files are written with waiting
// saves. A pending save left in place would build its document a second time after shutdown.
TEST(SettingsPersistence, ShutdownDropsPendingSavesAndWritesBothFilesBeforeReturning) {
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    SettingsSaverHarness saver(t);
    saver.persistence.scheduleMixerSave();
    saver.persistence.schedulePresetSave();
    // Changed after scheduling, so the files can hold these values only if the documents are built
    // when the save runs.
    saver.mixer.loudnessEnabled = true;
    saver.presets.activePresetID = "builtin_flat";

    saver.persistence.cancelPendingSaves();
    saver.persistence.savePresetLibrary(true);
    saver.persistence.saveMixerConfig(true);

    // Nothing has been run by hand: the files exist because the saves waited for their writes.
    EXPECT_TRUE(storedMixer(t).loudnessEnabled.value_or(false));
    auto library = json::parse<PresetLibrary>(t.read("presets.json").value_or(""));
    ASSERT_TRUE(library.ok());
    EXPECT_EQ(library->activePresetID, "builtin_flat");
    // Gives a save that escaped cancelling the time to run; the counts of one below would then
    // become two.
    dispatch.advance(1);
    EXPECT_EQ(saver.mixerBuilds, 1);
    EXPECT_EQ(saver.presetBuilds, 1);
}

// Covers a save already pending when saving stops, and scheduled, queued and waiting saves
// requested afterwards.
TEST(SettingsPersistence, AfterStoppingForGoodNoSaveOfAnyKindWrites) {
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    SettingsSaverHarness saver(t);
    saver.persistence.scheduleMixerSave();

    saver.persistence.stopSavingForGood();
    saver.persistence.scheduleMixerSave();
    saver.persistence.saveMixerConfig(false);
    saver.persistence.savePresetLibrary(true);
    dispatch.advance(1);

    EXPECT_EQ(saver.mixerBuilds + saver.presetBuilds, 0);
    // Even the settings folder must not appear, so a stopped saver leaves no trace on disk.
    EXPECT_FALSE(fs::exists(t.folder()));
}

// Two outcomes are ruled out: writing through the link would change the target's text, and
// renaming a new file over the link would replace the link itself.
TEST(SettingsPersistence, SymlinkedMixerFileIsRefusedWithOneLineAndLeftAlone) {
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    t.write("elsewhere.json", "keep");
    fs::create_symlink(t.file("elsewhere.json"), t.file("mixer.json"));
    SettingsSaverHarness saver(t);

    saver.persistence.saveMixerConfig(true);

    ASSERT_EQ(t.lines->size(), 1u);
    EXPECT_TRUE(t.lines->front().starts_with("Error saving mixer.json: ")) << t.lines->front();
    EXPECT_TRUE(fs::is_symlink(t.file("mixer.json")));
    EXPECT_EQ(t.read("elsewhere.json"), "keep");
}

TEST(SettingsPersistence, SavedSettingsLoadBackUnchanged) {
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    SettingsSaverHarness saver(t);
    saver.mixer.rules["com.example.player"] = AppMixerRule::defaultRule("com.example.player", "Player");
    saver.mixer.rules["com.example.player"].isMuted = true;
    saver.mixer.eqActive = false;
    saver.mixer.liveAllAppMeters = false;
    // This depth, like 0.25, 1.5 and -2 below, has an exact binary form, so equality after a trip
    // through text is a fair test.
    saver.mixer.duckingDepthDB = 7.5;
    saver.mixer.focusAppKey = "com.example.player";
    saver.mixer.appSceneRules = {{"com.example.player", "builtin_cinema"}};
    saver.mixer.autoAppScenesEnabled = false;
    saver.mixer.softwareDeviceVolumes = {{"usb", 0.25f}};
    saver.presets.activePresetID = "builtin_night";
    saver.presets.devicePresetMap = {{"usb", "builtin_cinema"}};
    saver.presets.spectrumEnabled = false;
    saver.presets.quickEQOffset = {1.5, 0, -2};
    saver.presets.slotBPreset = EQPreset::cinema();

    saver.persistence.saveMixerConfig(true);
    saver.persistence.savePresetLibrary(true);
    // The loader works from the same home folder as the saver, so it reads the two files just
    // written.
    const LoadedSettings s = t.load();

    EXPECT_EQ(s.mixer, saver.mixer);
    // Cleaning spells out the options a curve leaves absent, so curves compare by their bands.
    ASSERT_EQ(s.presets.presets.size(), saver.presets.presets.size());
    for (size_t i = 0; i < s.presets.presets.size(); ++i) {
        EXPECT_EQ(s.presets.presets[i].id, saver.presets.presets[i].id);
        EXPECT_EQ(s.presets.presets[i].preset.bands, saver.presets.presets[i].preset.bands);
    }
    EXPECT_EQ(s.presets.activePresetID, "builtin_night");
    EXPECT_EQ(s.presets.devicePresetMap, saver.presets.devicePresetMap);
    EXPECT_FALSE(s.presets.spectrumEnabled);
    EXPECT_EQ(s.presets.quickEQOffset, saver.presets.quickEQOffset);
    EXPECT_EQ(s.presets.slotBPreset.bands, EQPreset::cinema().bands);
    // The live curve is not set by this test; it is resolved on loading from the active preset,
    // builtin_night, whose curve is lateNight.
    EXPECT_EQ(s.preset.bands, EQPreset::lateNight().bands);
    // Files written by the saver must load without a single warning.
    EXPECT_TRUE(t.lines->empty());
}

// Values that carry no information are omitted, while the version numbers are written even for a
// quiet document.
TEST(SettingsDocuments, QuietValuesAreLeftOutOfTheDocuments) {
    struct Case {
        QuickEQOffset offset;
        bool written;
    };
    // The limit lies between 0.05 and 0.06 in magnitude: -0.05 is still quiet, while -0.06 is
    // written. One loud component is enough, whichever end it is at and whatever its sign.
    for (const Case& c : {Case{{0.04, 0, -0.05}, false}, Case{{0.06, 0, 0}, true}, Case{{0, 0, -0.06}, true}}) {
        PresetSettings presets = PresetSettings::freshInstall();
        presets.quickEQOffset = c.offset;
        const std::string text = json::encode(makePresetLibrary(presets)).valueOr("");
        EXPECT_EQ(text.find("\"quickEQOffset\"") != std::string::npos, c.written) << c.offset.bassDB;
        EXPECT_NE(text.find("\"builtInCatalogVersion\":5"), std::string::npos);
    }
    // A default mixer has no scene rules and no focused app, so both keys must be absent rather
    // than empty or null.
    MixerSettings mixer;
    const std::string quiet = json::encode(makeMixerConfig(mixer)).valueOr("");
    EXPECT_EQ(quiet.find("appSceneRules"), std::string::npos);
    EXPECT_EQ(quiet.find("focusAppKey"), std::string::npos);
    EXPECT_NE(quiet.find("\"configVersion\":2"), std::string::npos);
    mixer.appSceneRules = {{"a", "builtin_flat"}};
    mixer.focusAppKey = "a";
    const std::string loud = json::encode(makeMixerConfig(mixer)).valueOr("");
    EXPECT_NE(loud.find("appSceneRules"), std::string::npos);
    EXPECT_NE(loud.find("focusAppKey"), std::string::npos);
}

// With slot A active, the live curve goes to slot A and to the library entry of the active preset.
// With slot B active, it goes to slot B only, and the library must stay untouched.
TEST(SettingsDocuments, TheLiveCurveGoesToTheActiveSlotsHome) {
    const EQPreset live = EQPreset::electronic();
    for (ABSlot slot : {ABSlot::a, ABSlot::b}) {
        PresetSettings presets = PresetSettings::freshInstall();
        presets.activePresetID = "builtin_night";
        // A copy from before the commit, so that the side that should not change can be compared
        // whole.
        const PresetSettings before = presets;
        EQPreset slotA = EQPreset::lateNight();

        commitLivePresetToLibrary(live, slot, presets, slotA);

        auto night = std::find_if(presets.presets.begin(), presets.presets.end(),
                                  [](const NamedPreset& p) { return p.id == "builtin_night"; });
        if (slot == ABSlot::a) {
            EXPECT_EQ(slotA, live);
            EXPECT_EQ(night->preset, live) << "built-in entries are updated too";
            EXPECT_EQ(presets.slotBPreset, before.slotBPreset);
        } else {
            EXPECT_EQ(presets.slotBPreset, live);
            EXPECT_EQ(slotA, EQPreset::lateNight());
            EXPECT_EQ(presets.presets, before.presets);
        }
    }
}

} // namespace
} // namespace tavrix
