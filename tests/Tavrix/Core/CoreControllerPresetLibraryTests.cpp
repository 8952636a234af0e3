/*
 * Sends preset commands to the controller and checks what they leave in its state, in the saved
 * settings and in the notices shown to the user: saving, importing, applying a reference profile,
 * deleting, undoing, resetting and copying slots. The tests build a fresh PresetEditingWorld, load
 * a small library with useLibrary, send commands through handleCommand and read the result from
 * c.state(). Where a starting value is awkward to reach by command, heldState writes it straight
 * into the controller's state. The five-second undo banner is driven by advancing w.manual. Files
 * are read back after settle or a synchronous save, so that finished writes are compared.
 */
#include "PresetEditingWorld.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Protocol/SnapshotBudget.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace tavrix::test {
namespace {

/// [user_1, user_2, builtin_a, builtin_b] with user_1 active.
void useFourPresets(PresetEditingWorld& w, const std::string& active = "user_1") {
    // The custom entries stand ahead of the built-ins, so index 2 holds builtin_a and is the place
    // where the tests expect a new preset to land. The gains 1 to 4 differ, so the first band
    // tells which entry a curve came from.
    w.useLibrary({w.entry("user_1", w.curve({1})), w.entry("user_2", w.curve({2})),
                  w.entry("builtin_a", w.curve({3}), true), w.entry("builtin_b", w.curve({4}), true)},
                 active);
}

TEST(CoreControllerPresetLibrary, SavingAsNewInsertsACleanNamedCustomPresetBeforeTheBuiltIns) {
    struct Row {
        std::string name;
        // Holds the name as it must appear in the library, or nothing when the cleaned name is
        // empty and the command has to be refused.
        std::optional<std::string> stored;
    };
    // Runs of white space shrink to one blank, the ends are trimmed and the length is cut to 80:
    // "a  b\n" becomes "a b", while a name of blanks, tabs and line breaks cleans down to nothing.
    const Row rows[] = {
        {"Mine", "Mine"},
        {"a  b\n", "a b"},
        {"  \t\n ", std::nullopt},
        {"", std::nullopt},
        {std::string(100, 'x'), std::string(80, 'x')},
    };
    for (const Row& row : rows) {
        PresetEditingWorld w;
        auto& c = *w.controller;
        useFourPresets(w);
        // From here the live curve has gain 7 and the stored user_1 still has 1. The gap between
        // them shows below that the new preset takes the live curve and that saving as new does
        // not write the edit back to user_1, whereas selecting another preset does commit it.
        w.editCurve([](EQPreset& p) { p.bands[0].gain = 7; }); // a live edit of user_1
        // The edit itself may count as a state change, so the counter is cleared to leave only
        // what the command causes.
        w.resetCounts();
        const EQPreset live = c.state().preset;
        c.handleCommand(1, UICommand::SaveCurrentAsNewPreset{row.name});
        SCOPED_TRACE(row.name);
        if (!row.stored) {
            EXPECT_EQ(c.state().presets.size(), 4u);
            EXPECT_EQ(w.stateChanges, 0);
            continue;
        }
        ASSERT_EQ(c.state().presets.size(), 5u);
        // This is a reference into the library's own storage, so no command that adds or removes
        // presets may run while it is in use.
        const NamedPreset& added = c.state().presets[2];
        // regex_match has to cover the whole id: the prefix and exactly eight upper-case hex
        // digits, nothing before or after.
        EXPECT_TRUE(std::regex_match(added.id, std::regex("user_[0-9A-F]{8}"))) << added.id;
        EXPECT_EQ(added.name, *row.stored);
        EXPECT_FALSE(added.isBuiltIn);
        EXPECT_EQ(added.preset.bands, live.bands);
        EXPECT_EQ(c.state().activePresetID, added.id);
        EXPECT_EQ(c.state().preset, live);
        EXPECT_EQ(w.find("user_1")->preset.bands[0].gain, 1) << "the old preset keeps its stored curve";
        EXPECT_EQ(c.state().devicePresetMap.at(c.state().currentDeviceUID), added.id);
        EXPECT_FALSE(c.state().canUndo) << "saving as new is no undo step";
        EXPECT_EQ(w.stateChanges, 1);
        // The lines above looked at memory; settle comes first here because the next check reads
        // the settings back from storage.
        w.settle();
        EXPECT_EQ(w.settings.load().presets.activePresetID, added.id);
    }
}

TEST(CoreControllerPresetLibrary, ANewPresetIsMappedToTheCurrentDeviceOnlyWhileDeviceProfilesAreOn) {
    for (const bool profiles : {true, false}) {
        SCOPED_TRACE(profiles);
        PresetEditingWorld w;
        auto& c = *w.controller;
        useFourPresets(w);
        // With an empty device id the count below would say nothing about the profile setting, so
        // the test stops here in that case.
        ASSERT_FALSE(c.state().currentDeviceUID.empty());
        // The toggle is sent only when the current value differs, so both rounds work whatever the
        // setting starts as.
        if (c.state().autoDeviceProfiles != profiles) w.command(UICommand::ToggleAutoDeviceProfiles{});
        // An emptied map means that an entry found afterwards can only come from the save.
        heldState(c).devicePresetMap.clear();
        c.handleCommand(1, UICommand::SaveCurrentAsNewPreset{"Mine"});
        ASSERT_EQ(c.state().presets.size(), 5u);
        EXPECT_EQ(c.state().devicePresetMap.count(c.state().currentDeviceUID), profiles ? 1u : 0u);
    }
}

TEST(CoreControllerPresetLibrary, SavingAsNewFromSlotBMakesSlotAActiveWithTheBCurve) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    useFourPresets(w);
    const EQPreset slotB = w.curve({-5, 5});
    c.switchABSlot(ABSlot::b);
    // The whole live curve is replaced while B is active, so B holds gains -5 and 5 and A still
    // has the curve it was left with. Saving then has to carry B's curve over to A and leave B as
    // it is.
    w.editCurve([&](EQPreset& p) { p = slotB; });
    ASSERT_EQ(c.state().slotBPreset, slotB);
    c.handleCommand(1, UICommand::SaveCurrentAsNewPreset{"From B"});
    EXPECT_EQ(c.state().activeSlot, ABSlot::a);
    EXPECT_EQ(c.state().slotAPreset, slotB);
    EXPECT_EQ(c.state().slotBPreset, slotB);
    EXPECT_EQ(c.state().preset, slotB);
    EXPECT_EQ(w.find(c.state().activePresetID)->name, "From B");
}

TEST(CoreControllerPresetLibrary, ALibraryWithoutBuiltInsTakesTheNewPresetAtItsEnd) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    w.useLibrary({w.entry("user_1", w.curve({1})), w.entry("user_2", w.curve({2}))}, "user_1");
    // A blank name is no reason to refuse an import, unlike saving as new: it falls back to a
    // default name. The gain of 40 is deliberately out of range and is limited to 24.
    c.handleCommand(1, UICommand::ImportConfirmedPreset{"  ", w.curve({40})});
    ASSERT_EQ(c.state().presets.size(), 3u);
    EXPECT_EQ(c.state().presets[2].name, "Imported Preset");
    EXPECT_EQ(c.state().presets[2].preset.bands[0].gain, 24) << "the imported curve is cleaned";
    EXPECT_EQ(c.state().activePresetID, c.state().presets[2].id);
    EXPECT_EQ(c.state().preset, c.state().presets[2].preset);
    EXPECT_EQ(c.state().devicePresetMap.at(c.state().currentDeviceUID), c.state().presets[2].id)
        << "an import is mapped to the device";

    // The import inserted an entry, selected it and mapped it to the device, yet all of this has
    // to count as a single undo step.
    c.handleCommand(2, UICommand::Undo{});
    EXPECT_EQ(c.state().activePresetID, "user_1") << "one undo returns to the state before the import";
    EXPECT_EQ(c.state().preset, w.find("user_1")->preset);
}

TEST(CoreControllerPresetLibrary, AReferenceProfileIsStoredUnderItsPrefixedIdAndReplacedWhenAppliedAgain) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    useFourPresets(w);
    const EQPreset first = w.curve({2, -2});
    // The id arrives without its prefix and is stored as ref_abc, ahead of the built-ins at index
    // 2. The final false leaves the profile unbound from the device.
    c.handleCommand(1, UICommand::ApplyReferenceProfile{"abc", "Studio Cans", first, false});
    ASSERT_EQ(c.state().presets.size(), 5u);
    EXPECT_EQ(c.state().presets[2].id, "ref_abc");
    EXPECT_EQ(c.state().activePresetID, "ref_abc");
    EXPECT_EQ(c.state().preset.bands, first.bands);

    const auto beforeSecond = w.editState();
    // An id that already carries the prefix must not get a second one, or "ref_abc" would end up
    // as a new entry instead of replacing the first. The name is only a line break, so it cleans
    // to nothing and the default name takes its place.
    c.handleCommand(2, UICommand::ApplyReferenceProfile{"ref_abc", "\n", w.curve({6}), false});
    ASSERT_EQ(c.state().presets.size(), 5u) << "the same entry is replaced";
    EXPECT_EQ(c.state().presets[2].id, "ref_abc");
    EXPECT_EQ(c.state().presets[2].name, "Reference Profile");
    EXPECT_EQ(c.state().presets[2].preset.bands[0].gain, 6);

    c.handleCommand(3, UICommand::Undo{});
    EXPECT_EQ(w.editState(), beforeSecond) << "one undo restores the state before";
    // The two applications are separate steps, so the second undo goes back past the first one to
    // user_1.
    c.handleCommand(4, UICommand::Undo{});
    EXPECT_EQ(c.state().activePresetID, "user_1");
}

TEST(CoreControllerPresetLibrary, AReferenceProfileBoundToTheDeviceSwitchesDeviceProfilesOn) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    useFourPresets(w);
    // Profiles are on at the start, so one toggle switches them off; the assertion below holds the
    // test to that. Binding has to turn them on again, or the new mapping would be stored while
    // the setting that governs mappings stays off.
    w.command(UICommand::ToggleAutoDeviceProfiles{});
    ASSERT_FALSE(c.state().autoDeviceProfiles);
    ASSERT_FALSE(c.state().currentDeviceUID.empty());
    c.handleCommand(1, UICommand::ApplyReferenceProfile{"xyz", "Phones", w.curve({1}), true});
    EXPECT_TRUE(c.state().autoDeviceProfiles);
    EXPECT_EQ(c.state().devicePresetMap.at(c.state().currentDeviceUID), "ref_xyz");
}

TEST(CoreControllerPresetLibrary, DeletingTheActiveLastPresetSelectsTheNewLastAndRefusesBuiltInsAndTheOnlyOne) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    // The active entry is the last one and has no follower. After the removal index 2 is past the
    // end, so the selection has to fall back to index 1, user_2.
    w.useLibrary({w.entry("user_1", w.curve({1})), w.entry("user_2", w.curve({2})), w.entry("user_3", w.curve({3}))},
                 "user_3");
    c.handleCommand(1, UICommand::DeleteActiveCustomPreset{});
    EXPECT_EQ(w.ids(), (std::vector<std::string>{"user_1", "user_2"}));
    EXPECT_EQ(c.state().activePresetID, "user_2");
    EXPECT_EQ(c.state().preset, w.find("user_2")->preset);
    EXPECT_EQ(c.state().deletedPresetUndoBanner, "Deleted \"Preset user_3\"");

    struct Refused {
        const char* name;
        std::vector<NamedPreset> library;
        std::string active;
    };
    const Refused refused[] = {
        {"a built-in", {w.entry("user_1", w.curve({1})), w.entry("builtin_a", w.curve({2}), true)}, "builtin_a"},
        {"the only one", {w.entry("user_1", w.curve({1}))}, "user_1"},
        {"an active id not in the library", {w.entry("user_1", w.curve({1}))}, "gone"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        // The change counter is compared with zero below without a reset in this loop, so the
        // check relies on useLibrary leaving it at zero.
        w.useLibrary(r.library, r.active);
        const std::vector<std::string> before = w.ids();
        c.handleCommand(2, UICommand::DeleteActiveCustomPreset{});
        EXPECT_EQ(w.ids(), before);
        EXPECT_EQ(c.state().activePresetID, r.active);
        EXPECT_EQ(w.stateChanges, 0);
    }
}

TEST(CoreControllerPresetLibrary, ADeletionUndoneWithinFiveSecondsRestoresThePresetAndItsMappings) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    useFourPresets(w, "user_2");
    // Two devices point at the preset to be deleted and one does not. Deletion may drop only the
    // first two, and undo has to bring back exactly those. The scene rules below follow the same
    // pattern with one entry of each kind.
    heldState(c).devicePresetMap = {{"Speakers", "user_2"}, {"Headset", "user_2"}, {"Other", "user_1"}};
    w.command(UICommand::SetAppSceneRule{"com.example.game", "user_2"});
    w.command(UICommand::SetAppSceneRule{"com.example.call", "user_1"});
    c.handleCommand(1, UICommand::DeleteActiveCustomPreset{});
    // No device is mapped to builtin_a either: the replacement is selected without recording a
    // mapping, otherwise the deletion would quietly bind a preset nobody chose.
    EXPECT_EQ(c.state().devicePresetMap, (std::map<std::string, std::string>{{"Other", "user_1"}}));
    EXPECT_EQ(c.state().appSceneRules, (std::map<std::string, std::string>{{"com.example.call", "user_1"}}));
    // user_2 was at index 1, and after the removal builtin_a has moved up to that index.
    EXPECT_EQ(c.state().activePresetID, "builtin_a") << "the follower";

    // This stops a tenth of a second before the banner's five seconds run out, so the deletion can
    // still be undone.
    w.manual->advance(4.9);
    ASSERT_TRUE(c.state().deletedPresetUndoBanner);
    c.handleCommand(2, UICommand::UndoLastPresetDeletion{});
    // The preset returns to its old place at index 1 and is not appended, which keeps custom
    // presets ahead of the built-ins.
    EXPECT_EQ(w.ids(), (std::vector<std::string>{"user_1", "user_2", "builtin_a", "builtin_b"}));
    EXPECT_EQ(c.state().activePresetID, "user_2");
    EXPECT_EQ(c.state().preset, w.find("user_2")->preset);
    EXPECT_EQ(c.state().devicePresetMap,
              (std::map<std::string, std::string>{
                  {"Speakers", "user_2"}, {"Headset", "user_2"}, {"Other", "user_1"}}));
    EXPECT_EQ(c.state().appSceneRules, (std::map<std::string, std::string>{{"com.example.game", "user_2"},
                                                                           {"com.example.call", "user_1"}}));
    EXPECT_FALSE(c.state().deletedPresetUndoBanner);
    EXPECT_FALSE(c.state().deletedPresetBackup);
    w.settle();
    EXPECT_EQ(w.settings.load().mixer.appSceneRules.at("com.example.game"), "user_2");

    w.resetCounts();
    // Together with the 4.9 seconds above this passes the original deadline. A timer still alive
    // after the undo would show up as a state change.
    w.manual->advance(1.0);
    EXPECT_EQ(w.stateChanges, 0) << "the cancelled banner timer does not fire";
}

TEST(CoreControllerPresetLibrary, AfterFiveSecondsTheBannerIsGoneAndTheDeletionStays) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    useFourPresets(w, "user_2");
    c.handleCommand(1, UICommand::DeleteActiveCustomPreset{});
    w.resetCounts();
    // Exactly five seconds is enough: the timer fires at the limit. It clears the banner and the
    // backup in one state change.
    w.manual->advance(5.0);
    EXPECT_FALSE(c.state().deletedPresetUndoBanner);
    EXPECT_FALSE(c.state().deletedPresetBackup);
    EXPECT_EQ(w.stateChanges, 1);
    // Without a backup there is nothing to restore, so the command leaves the library alone and
    // the counter stays at 1.
    c.handleCommand(2, UICommand::UndoLastPresetDeletion{});
    EXPECT_EQ(w.ids(), (std::vector<std::string>{"user_1", "builtin_a", "builtin_b"}));
    EXPECT_EQ(w.stateChanges, 1);

    useFourPresets(w, "user_1");
    c.handleCommand(3, UICommand::DeleteActiveCustomPreset{});
    c.handleCommand(4, UICommand::DismissDeletedPresetBanner{});
    EXPECT_FALSE(c.state().deletedPresetUndoBanner);
    c.handleCommand(5, UICommand::UndoLastPresetDeletion{});
    EXPECT_FALSE(w.find("user_1")) << "a dismissed banner ends the undo";
}

TEST(CoreControllerPresetLibrary, ASecondDeletionReplacesTheFirstAndRestartsTheBanner) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    useFourPresets(w, "user_1");
    c.handleCommand(1, UICommand::DeleteActiveCustomPreset{});
    // user_1 goes at 0 s and user_2 at 3 s. The next advance reaches 6 s, past the first deadline
    // at 5 s but short of the second at 8 s, so a first timer left running would have removed the
    // banner.
    w.manual->advance(3);
    ASSERT_EQ(c.state().activePresetID, "user_2");
    c.handleCommand(2, UICommand::DeleteActiveCustomPreset{});
    w.manual->advance(3);
    EXPECT_EQ(c.state().deletedPresetUndoBanner, "Deleted \"Preset user_2\"")
        << "five seconds from the second deletion";
    c.handleCommand(3, UICommand::UndoLastPresetDeletion{});
    // There is one backup only, and the second deletion took it over, so user_1 stays deleted.
    EXPECT_EQ(w.ids(), (std::vector<std::string>{"user_2", "builtin_a", "builtin_b"}));
}

TEST(CoreControllerPresetLibrary, ResettingRestoresTheFactoryCurveOrFlat) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    w.useLibrary({w.entry("builtin_warm", w.curve({9}), true), w.entry("user_1", w.curve({1}))}, "builtin_warm");
    // The quick EQ offset and the solo are put in place first so that the reset has something to
    // clear. Left behind, either one would keep acting on the restored curve.
    w.command(UICommand::SetQuickEQGain{QuickEQZone::bass, 3, std::nullopt});
    w.command(UICommand::ToggleBandSolo{c.state().preset.bands[0].id});
    c.handleCommand(1, UICommand::ResetActivePreset{});
    EXPECT_EQ(c.state().preset, EQPreset::studioWarmth()) << "a retired id resets to its successor";
    EXPECT_EQ(c.state().quickEQOffset, QuickEQOffset::zero());
    EXPECT_FALSE(c.state().soloBandID);
    EXPECT_EQ(c.state().selectedBandID, c.state().preset.bands.front().id);
    EXPECT_EQ(c.state().slotAPreset, c.state().preset);
    EXPECT_TRUE(c.state().canUndo);

    const EQPreset stored = w.curve({-3, 3});
    // The remembered curve (-3, 3) differs from the library's 9, so the result shows which of the
    // two the reset used.
    heldState(c).loadedBuiltInFallbacks["builtin_lost"] = stored;
    w.useLibrary({w.entry("builtin_lost", w.curve({9}), true)}, "builtin_lost");
    c.handleCommand(2, UICommand::ResetActivePreset{});
    EXPECT_EQ(c.state().preset, stored)
        << "a built-in unknown to the catalogue resets to its remembered curve";

    // A remembered curve is planted under a custom id on purpose: the reset must look at whether
    // the preset is built in and ignore this entry.
    heldState(c).loadedBuiltInFallbacks["user_1"] = stored;
    w.useLibrary({w.entry("user_1", w.curve({9}))}, "user_1");
    c.handleCommand(3, UICommand::ResetActivePreset{});
    EXPECT_EQ(c.state().preset, EQPreset::flat()) << "a custom preset resets to flat";
}

TEST(CoreControllerPresetLibrary, CopyingTheSlotsStoresTheLiveCurveInTheOtherOne) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    useFourPresets(w);
    const EQPreset live = c.state().preset;
    c.handleCommand(1, UICommand::CopySlotAToBOrBack{});
    EXPECT_EQ(c.state().slotBPreset, live);
    EXPECT_EQ(c.state().activeSlot, ABSlot::a);
    EXPECT_TRUE(c.state().canUndo);

    const EQPreset bLive = w.curve({-8});
    c.switchABSlot(ABSlot::b);
    w.editCurve([&](EQPreset& p) { p = bLive; });
    // The direction follows the active slot. The first copy went from A to B; with B active the
    // same command carries gain -8 from B to A.
    c.handleCommand(2, UICommand::CopySlotAToBOrBack{});
    EXPECT_EQ(c.state().slotAPreset, bLive);
    EXPECT_EQ(c.state().preset, bLive) << "the heard curve does not change";
}

TEST(CoreControllerPresetLibrary, ATakenIdIsDrawnAgain) {
    PresetEditingWorld w;
    // The first controller is shut down before the id source is replaced, and makeController then
    // builds one that draws from the list below.
    w.shutdown();
    // Only the first eight hex digits go into a preset id. The first two values differ further on
    // but both give user_ABCDEF01, which is taken, so the third is the first usable one.
    std::vector<UUID> draws = {*UUID::parse("ABCDEF01-0000-4000-8000-000000000000"),
                               *UUID::parse("ABCDEF01-1111-4000-8000-000000000000"),
                               *UUID::parse("12345678-0000-4000-8000-000000000000")};
    size_t next = 0;
    // Once the list is used up the last value is repeated, so an extra draw cannot read past the
    // end; the check on next would still reveal it.
    w.uuidSource = [&] { return draws[std::min(next++, draws.size() - 1)]; };
    w.makeController();
    auto& c = *w.controller;
    w.useLibrary({w.entry("user_ABCDEF01", w.curve({1})), w.entry("user_2", w.curve({2}))}, "user_2");
    c.handleCommand(1, UICommand::SaveCurrentAsNewPreset{"Fresh"});
    EXPECT_EQ(c.state().activePresetID, "user_12345678");
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(w.find("user_ABCDEF01")->name, "Preset user_ABCDEF01") << "the older entry is untouched";
}

TEST(CoreControllerPresetLibrary, AFullLibraryRefusesANewPresetAndSaysSo) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    std::vector<NamedPreset> library;
    // The loop adds one entry fewer than the limit and ref_keep fills the last place, so the
    // library is exactly full.
    for (size_t i = 0; i + 1 < InputSanitizer::maxPresetsInLibrary; ++i)
        library.push_back(w.entry("user_" + std::to_string(i), w.curve({1})));
    library.push_back(w.entry("ref_keep", w.curve({1})));
    w.useLibrary(library, "user_0");
    // A synchronous save puts the full library on disk first, giving a file to compare with after
    // the refusals.
    c.state().persistence->savePresetLibrary(true);
    const auto file = w.settings.read("presets.json");

    c.handleCommand(1, UICommand::SaveCurrentAsNewPreset{"One too many"});
    c.handleCommand(2, UICommand::ImportConfirmedPreset{"Also too many", w.curve({2})});
    c.handleCommand(3, UICommand::ApplyReferenceProfile{"new", "Too", w.curve({3}), false});
    EXPECT_EQ(c.state().presets.size(), InputSanitizer::maxPresetsInLibrary);
    EXPECT_EQ(c.state().activePresetID, "user_0");
    EXPECT_FALSE(c.state().canUndo);
    const HUDNotice full{"exclamationmark.triangle.fill",
                         "The preset library is full. Delete a preset to make room for a new one.", HUDTintName::orange};
    EXPECT_EQ(w.notices, (std::vector<HUDNotice>(3, full)));
    // Although nothing was stored, a change is reported for each command, so that a UI which
    // already showed the new preset returns to the real state.
    EXPECT_EQ(w.stateChanges, 3) << "each refusal corrects the UI";
    w.settle();
    EXPECT_EQ(w.settings.read("presets.json"), file);

    // "keep" resolves to ref_keep, which exists, so the entry count does not grow and the limit
    // does not apply.
    c.handleCommand(4, UICommand::ApplyReferenceProfile{"keep", "Replaced", w.curve({3}), false});
    EXPECT_EQ(c.state().presets.size(), InputSanitizer::maxPresetsInLibrary);
    EXPECT_EQ(w.find("ref_keep")->name, "Replaced") << "replacing an entry needs no room";
    EXPECT_EQ(w.notices.size(), 3u);
}

/// Entries of one encoded length, as many as keep the snapshot within the budget, so that
/// one more would pass it.
size_t fillToTheBudget(PresetEditingWorld& w, const EQPreset& curve) {
    auto& c = *w.controller;
    const NamedPreset filler{"user_00000000", "Filler", false, curve};
    // The extra byte is the comma that separates one array element from the next in the encoded
    // snapshot.
    const size_t perEntry = json::encode(filler)->size() + 1;
    const size_t start = *encodedSnapshotMessageSize(c.makeSnapshot());
    // Integer division rounds down: with 1000 bytes left and 300 per entry it gives 3, and the 100
    // left over cannot hold a fourth. The starting snapshot must be smaller than the budget, since
    // the subtraction is unsigned and would wrap.
    const size_t count = (kSnapshotByteBudget - start) / perEntry;
    for (size_t i = 0; i < count; ++i) {
        NamedPreset p = filler;
        const std::string digits = std::to_string(i + 1);
        // Padding to eight digits keeps every entry at the length measured above: i = 0 gives
        // user_00000001 and i = 41 gives user_00000042.
        p.id = "user_" + std::string(8 - digits.size(), '0') + digits;
        // Fillers go in at the front, which leaves the entry that was there before at the end, out
        // of reach of the later erase.
        heldState(c).presets.insert(c.state().presets.begin(), std::move(p));
    }
    return count;
}

TEST(CoreControllerPresetLibrary, ALibraryOneEntryUnderTheSnapshotBudgetRefusesTheNextAndTwoUnderTakesIt) {
    PresetEditingWorld w;
    auto& c = *w.controller;
    EQPreset big;
    // Thirty-two bands with 60-character names make each entry large, so the byte budget runs out
    // well before the library reaches its limit on entries.
    for (int i = 0; i < 32; ++i) {
        EQBand b = w.curve({double(i % 9)}).bands.front();
        b.name = std::string(60, char('a' + i % 26));
        big.bands.push_back(b);
    }
    w.useLibrary({w.entry("user_live", InputSanitizer::sanitizePreset(big, -24, 12, -24, 24, 0.1, 20))}, "user_live");
    const EQPreset live = c.state().preset;
    const size_t filled = fillToTheBudget(w, live);
    ASSERT_LT(c.state().presets.size(), InputSanitizer::maxPresetsInLibrary)
        << "the budget, not the count, decides";
    ASSERT_FALSE(exceedsSnapshotBudget(c.makeSnapshot()));
    CoreStateSnapshot oneMore = c.makeSnapshot();
    // The probe goes into a copy of the snapshot and leaves the controller alone. Its id and name
    // are as long as those the save below would produce, so it stands for the real entry byte for
    // byte in length.
    oneMore.presets.push_back(NamedPreset{"user_ABCDEF12", "Filler", false, live});
    ASSERT_TRUE(exceedsSnapshotBudget(oneMore)) << "the fixture leaves no room for one more";

    c.state().persistence->savePresetLibrary(true);
    c.state().persistence->waitForQueuedWrites();
    const auto file = w.settings.read("presets.json");
    c.handleCommand(1, UICommand::SaveCurrentAsNewPreset{"Filler"});
    // The count is the fillers plus user_live, with nothing added.
    EXPECT_EQ(c.state().presets.size(), filled + 1);
    EXPECT_EQ(w.notices.size(), 1u);
    EXPECT_EQ(w.stateChanges, 1);
    w.settle();
    EXPECT_EQ(w.settings.read("presets.json"), file);

    // Two fillers leave from the front, so filled + 1 entries become filled - 1, and the save that
    // now succeeds brings them to filled.
    heldState(c).presets.erase(c.state().presets.begin(), c.state().presets.begin() + 2);
    c.handleCommand(2, UICommand::SaveCurrentAsNewPreset{"Filler"});
    EXPECT_EQ(c.state().presets.size(), filled) << "with room for it, the preset is saved";
    EXPECT_EQ(w.notices.size(), 1u);
    EXPECT_FALSE(exceedsSnapshotBudget(c.makeSnapshot()));
}

} // namespace
} // namespace tavrix::test
