/*
 * Checks how EQStore takes in a CoreStateSnapshot: a test fills a snapshot, applies it and then
 * reads the store's fields, its notice count or the counters behind its handlers. Time comes from
 * a fake clock that starts at 1000 seconds, so a test crosses the window protecting a local edit
 * by advancing that clock. Steps within a test build on each other, because the store keeps what
 * the previous apply left and the same snapshot variable is often changed and applied again. The
 * last two tests go the other way as well, turning the store back into a snapshot and comparing
 * the two.
 */
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/EQStoreTestAccess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

using namespace tavrix;

namespace {

// Each call draws a new random id, so two bands with the same frequency are still different bands
// to the store, which tracks the selection by id.
EQBand band(double freq) {
    EQBand b;
    b.id = UUID::random();
    b.type = FilterType::peaking;
    b.freq = freq;
    b.q = 1;
    b.gain = 2;
    return b;
}

// Only the bands are replaced; every other field stays as flat() gives it.
EQPreset presetOf(std::vector<EQBand> bands) {
    EQPreset p = EQPreset::flat();
    p.bands = std::move(bands);
    return p;
}

AudioDeviceInfo device(uint32_t id, std::string name) {
    AudioDeviceInfo d;
    d.id = id;
    d.uid = "uid-" + std::to_string(id);
    d.name = std::move(name);
    return d;
}

// Members are built in declaration order: the fake clock first, then the scope that takes it, then
// the store. Moving the store above them would construct it before the fake clock is in place.
struct SnapshotFixture : ::testing::Test {
    dispatch::FakeClock clock{1000.0};
    dispatch::ScopedClock scoped{clock};
    EQStore store;
    std::vector<UIToCoreMessage> sent;
    int stateChanges = 0, themeChanges = 0, layoutChanges = 0;

    SnapshotFixture() {
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        store.setStateChangeHandler([this] { ++stateChanges; });
        store.setOnThemeChanged([this] { ++themeChanges; });
        store.setOnMixerLayoutChanged([this] { ++layoutChanges; });
    }

    void resetCounts() {
        stateChanges = themeChanges = layoutChanges = 0;
    }
};

} // namespace

// The edit is made at 1000.0 and is protected for 0.55 s, so until 1000.55. A snapshot that has
// not acknowledged it may change only the unprotected fields before then.
TEST_F(SnapshotFixture, AnOlderSnapshotKeepsTheProtectedBlockUntilTheDeadlineOrAnAcknowledgement) {
    CoreStateSnapshot base;
    base.ackedClientSeq = 0;
    base.masterVolume = 0.8f;
    base.isOn = true;
    base.preset = presetOf({band(100), band(1000)});
    store.apply(base);
    ASSERT_FLOAT_EQ(store.masterVolume(), 0.8f);

    // The edit gets sequence number 1 while the base snapshot acknowledges 0, which is what makes
    // later copies of that snapshot count as older than the edit.
    store.setMasterVolume(0.3f);
    const uint64_t editSeq = store.clientSeqState().pendingLocalEditSeq();
    ASSERT_EQ(editSeq, 1u);

    // The copy keeps acknowledgement 0 and volume 0.8, so taking it too early would show as the
    // volume jumping back from 0.3.
    CoreStateSnapshot older = base;
    older.isOn = false;
    older.preset = presetOf({band(50)});
    older.mixerRules = {{"com.app", AppMixerRule::defaultRule("com.app", "App")}};
    older.outputDevices = {device(7, "Desk")};
    older.engineState = EngineState::Active{"Desk", 48000, 0};

    // The time is now 1000.3, before the deadline. Volume, on/off, preset and mixer rules are held
    // as one block, although the user edited only the volume.
    clock.advanceBy(0.3);
    store.apply(older);
    EXPECT_FLOAT_EQ(store.masterVolume(), 0.3f);
    EXPECT_TRUE(store.isOn());
    EXPECT_EQ(store.preset(), base.preset);
    EXPECT_TRUE(store.mixerRules().empty());
    EXPECT_EQ(store.outputDevices(), older.outputDevices) << "unprotected fields still update";
    EXPECT_EQ(store.engineState(), older.engineState);

    // At 1000.6 the deadline has passed, so the very same snapshot is now taken in full, still
    // without an acknowledgement.
    clock.advanceBy(0.3);
    store.apply(older);
    EXPECT_FLOAT_EQ(store.masterVolume(), 0.8f);
    EXPECT_FALSE(store.isOn());
    EXPECT_EQ(store.preset(), older.preset);
    EXPECT_EQ(store.mixerRules(), older.mixerRules);
    // Negative infinity stands for no pending edit: every clock reading is later than it.
    EXPECT_EQ(store.clientSeqState().pendingLocalEditDeadline(), -std::numeric_limits<double>::infinity());

    store.setMasterVolume(0.25f);
    CoreStateSnapshot acking = older;
    acking.ackedClientSeq = store.clientSeqState().pendingLocalEditSeq();
    acking.masterVolume = 0.5f;
    // Only 0.01 s has passed since the second edit, so the 0.5 below can get through because of
    // the acknowledgement and not because the window ran out.
    clock.advanceBy(0.01);
    store.apply(acking);
    EXPECT_FLOAT_EQ(store.masterVolume(), 0.5f) << "an acknowledging snapshot applies at once";
}

// The first apply moves theme and layout away from their initial values. The second finds every
// field equal and publishes nothing, yet the state change handler still runs once per apply.
TEST_F(SnapshotFixture, AnIdenticalSnapshotPublishesNothingAndOnlyReportsTheStateChange) {
    CoreStateSnapshot s;
    s.themeMode = AppThemeMode::dark;
    s.popoverMode = PopoverLayoutMode::compact;
    s.preset = presetOf({band(100)});
    s.selectedBandID = s.preset.bands[0].id;
    s.audioApps = {AudioAppInfo{}};
    s.hotKeyBindings = {};
    store.apply(s);
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(layoutChanges, 1);

    resetCounts();
    // The notice count only grows, so the test compares it with the value taken just before the
    // second apply.
    const uint64_t notices = store.notifier().noticeCount();
    store.apply(s);
    EXPECT_EQ(store.notifier().noticeCount(), notices);
    EXPECT_EQ(themeChanges, 0);
    EXPECT_EQ(layoutChanges, 0);
    EXPECT_EQ(stateChanges, 1);
    EXPECT_TRUE(sent.empty()) << "applying sends nothing";
}

// A small difference from the stored value is ignored, and so is a value that is not a number.
TEST_F(SnapshotFixture, ToleratedFieldsMoveOnlyBeyondTheirTolerance) {
    CoreStateSnapshot s;
    s.masterVolume = 0.5f;
    s.duckingDepthDB = 10;
    s.currentSampleRate = 44100;
    store.apply(s);

    struct Case {
        float volume;
        double depth, rate;
        float shownVolume;
        double shownDepth, shownRate;
    };
    // The rows run in order on one store. Row one differs by 0.0004, 0.04 and 0.4 and moves
    // nothing; row two differs from the stored 0.5, 10 and 44100 by 0.001, 0.06 and 1 and is
    // taken. The NaN row must leave row two's values standing.
    const Case cases[] = {
        {0.5004f, 10.04, 44100.4, 0.5f, 10, 44100},
        {0.501f, 10.06, 44101, 0.501f, 10.06, 44101},
        {std::numeric_limits<float>::quiet_NaN(), std::nan(""), std::nan(""), 0.501f, 10.06, 44101},
    };
    for (const Case& c : cases) {
        s.masterVolume = c.volume;
        s.duckingDepthDB = c.depth;
        s.currentSampleRate = c.rate;
        store.apply(s);
        EXPECT_FLOAT_EQ(store.masterVolume(), c.shownVolume) << c.volume;
        EXPECT_DOUBLE_EQ(store.duckingDepthDB(), c.shownDepth) << c.depth;
        EXPECT_DOUBLE_EQ(store.currentSampleRate(), c.shownRate) << c.rate;
    }
}

// A local selection that still exists in the new preset is kept; the snapshot's own choice does
// not replace it.
TEST_F(SnapshotFixture, TheSelectionFollowsTheLocalPresetFirst) {
    const EQBand a = band(100), b = band(1000);
    CoreStateSnapshot s;
    s.preset = presetOf({a, b});
    s.selectedBandID = a.id;
    store.apply(s);
    EXPECT_EQ(store.selectedBandID(), a.id);

    store.selectBand(b.id);
    // This id belongs to no band in the preset, so adopting it would leave the selection pointing
    // at nothing.
    s.selectedBandID = UUID::random();
    store.apply(s);
    EXPECT_EQ(store.selectedBandID(), b.id) << "an unknown snapshot id keeps a valid local selection";

    s.selectedBandID = a.id;
    store.apply(s);
    EXPECT_EQ(store.selectedBandID(), b.id) << "a valid local selection wins over the snapshot's";

    // The selected band b is missing from the next preset. The new band c is put ahead of the
    // surviving a, so the result shows that the fallback goes by position and not by which band
    // was known before.
    const EQBand c = band(5000);
    s.preset = presetOf({c, a});
    s.selectedBandID = std::nullopt;
    store.apply(s);
    EXPECT_EQ(store.selectedBandID(), c.id) << "a vanished selection moves to the first band";

    // Without bands there is no first one to fall back to, so the selection becomes empty.
    s.preset = presetOf({});
    store.apply(s);
    EXPECT_EQ(store.selectedBandID(), std::nullopt);
}

// This is the exception to the local choice winning: a snapshot that brings a new band and selects
// it moves the selection there. The added band shares its frequency with b, so only the id tells
// them apart.
TEST_F(SnapshotFixture, ABandTheCoreAddsAndSelectsIsSelectedOverTheLocalSelection) {
    const EQBand a = band(100), b = band(1000), added = band(1000);
    CoreStateSnapshot s;
    s.preset = presetOf({a, b});
    s.selectedBandID = a.id;
    store.apply(s);
    store.selectBand(b.id);
    s.preset = presetOf({a, b, added});
    s.selectedBandID = added.id;
    store.apply(s);
    EXPECT_EQ(store.selectedBandID(), added.id);

    // The snapshot is applied again unchanged. The added band is already in the store's preset by
    // now, so it no longer counts as new and the local choice of b stands.
    store.selectBand(b.id);
    store.apply(s);
    EXPECT_EQ(store.selectedBandID(), b.id) << "once held, the band no longer overrides the local choice";
}

// The snapshot keys hot keys by raw name and the store keys them by action, so applying has to
// translate the names and fill in actions the snapshot leaves out.
TEST_F(SnapshotFixture, HotKeysAreBuiltFromRawNamesWithDefaultsAndOnlyRealErrors) {
    CoreStateSnapshot s;
    const auto [firstAction, firstRaw] = json::EnumCases<HotKeyAction>::cases[0];
    HotKeyBinding custom = defaultBinding(firstAction);
    custom.enabled = false;
    s.hotKeyBindings = {{std::string(firstRaw), custom}};
    // The second entry names no known action and must be dropped instead of failing the whole
    // snapshot.
    s.hotKeyRegistrationErrors = {{std::string(firstRaw), -9878}, {"noSuchAction", -1}};
    const auto [secondAction, secondRaw] = json::EnumCases<HotKeyAction>::cases[1];
    // A code of 0 is no error, so this entry must not reach the store's error map.
    s.hotKeyRegistrationErrors[std::string(secondRaw)] = 0;
    store.apply(s);

    ASSERT_EQ(store.hotKeyBindings().size(), json::EnumCases<HotKeyAction>::cases.size());
    EXPECT_EQ(store.hotKeyBindings().at(firstAction), custom);
    EXPECT_EQ(store.hotKeyBindings().at(secondAction), defaultBinding(secondAction));
    EXPECT_EQ(store.hotKeyRegistrationErrors(), (std::map<HotKeyAction, int32_t>{{firstAction, -9878}}));
}

// The peaks arrive before any snapshot. One that reports active routes leaves them alone, and one
// that reports none empties them, so no old levels stay behind.
TEST_F(SnapshotFixture, WithoutActiveRoutesTheRoutePeaksAreDiscarded) {
    store.receiveRoutePeaks({{"com.app", 0.4f}});
    CoreStateSnapshot s;
    s.hasActiveRoutes = true;
    store.apply(s);
    EXPECT_EQ(store.latestRoutePeaks().size(), 1u);
    s.hasActiveRoutes = false;
    store.apply(s);
    EXPECT_TRUE(store.latestRoutePeaks().empty());
}

TEST_F(SnapshotFixture, TheMeterHooksFollowTheSpectrumEditorAndPopoverState) {
    std::vector<std::string> calls;
    // Starting from the store's current hooks keeps those the test does not replace.
    EQStore::MeterHooks hooks = store.meterHooks();
    hooks.releaseAnalyzer = [&] { calls.push_back("release"); };
    hooks.reevaluateUITimer = [&] { calls.push_back("reevaluate"); };
    hooks.runPopoverMetersActive = [&] { calls.push_back("active"); };
    hooks.quietPopoverMeters = [&] { calls.push_back("quiet"); };
    store.replaceMeterHooks(std::move(hooks));

    CoreStateSnapshot s;
    s.spectrumEnabled = false;
    TestAccess<EQStore>::markWindowsShown(store, true, false, true);
    store.apply(s);
    // The vector compares order as well as content: the analyzer is released before the timer is
    // evaluated again.
    EXPECT_EQ(calls, (std::vector<std::string>{"release", "reevaluate", "quiet"}));

    calls.clear();
    // Three inputs change before the second apply: the spectrum flag, the engine state and the
    // second window flag. Only the popover meters hook may run then, with no release.
    s.spectrumEnabled = true;
    s.engineState = EngineState::Active{"Desk", 48000, 0};
    TestAccess<EQStore>::markWindowsShown(store, true, true, true);
    store.apply(s);
    EXPECT_EQ(calls, (std::vector<std::string>{"active"}));
}

// After an acknowledgement of 40 the next command is numbered 41, not 2. A lower number would look
// as if the core had already handled it.
TEST_F(SnapshotFixture, TheFirstSnapshotLiftsTheNumberingAboveWhatTheCoreSaw) {
    store.toggleSpectrum();
    ASSERT_EQ(std::get<UIToCoreMessage::Command>(sent.back().value).clientSeq, 1u);
    CoreStateSnapshot s;
    s.ackedClientSeq = 40;
    store.apply(s);
    store.toggleSpectrum();
    EXPECT_EQ(std::get<UIToCoreMessage::Command>(sent.back().value).clientSeq, 41u);
}

// The edits fall at 1000.0 and 1000.2. The later one restarts the window, so the deadline is
// 1000.75 and not 1000.55.
TEST_F(SnapshotFixture, TwoMarkedCommandsProtectTheSecondForTheWindowAfterIt) {
    store.setEnabled(false);
    clock.advanceBy(0.2);
    store.setBypass(true);
    EXPECT_EQ(store.clientSeqState().pendingLocalEditSeq(), 2u);
    EXPECT_DOUBLE_EQ(store.clientSeqState().pendingLocalEditDeadline(), 1000.2 + 0.55);
}

// The tests' snapshot of the store as it stands must carry every mirrored field back: one left
// out would be reset by each change a test makes through it.
TEST_F(SnapshotFixture, TheSnapshotOfTheStoreAsItStandsCarriesEveryMirroredFieldBack) {
    // One sent command makes the acknowledged number 1 instead of 0. Since the clock stands still,
    // that acknowledgement is also what lets the snapshot below through the edit's protection
    // window.
    store.setEnabled(false);
    CoreStateSnapshot given = test::snapshotOf(store);
    EXPECT_EQ(given.ackedClientSeq, 1u) << "it acknowledges what the store sent";
    given.canUndo = given.canRedo = true;
    given.deletedPresetUndoBanner = "Deleted \"Mix\"";
    given.isQuickEQExpanded = true;
    given.activeSlot = ABSlot::b;
    given.slotBPreset = presetOf({band(300)});
    given.preset = presetOf({band(200), band(2000)});
    // The second band is selected on purpose: the first is also the fallback, so a lost selection
    // would go unnoticed with it.
    given.selectedBandID = given.preset.bands[1].id;
    given.soloBandID = given.preset.bands[0].id;
    given.quickEQOffset = QuickEQOffset{1.5, -2, 3};
    given.appSceneRules = {{"io.mpv", "builtin_flat"}};
    given.autoAppScenesEnabled = true;
    given.activeAutoSceneAppKey = "io.mpv";
    given.activeAutoSceneAppName = "mpv";
    given.activeAutoScenePresetID = "builtin_flat";
    given.mainTapAppKeys = {"io.mpv"};
    given.slotTopologyGeneration = 3;
    given.sidecarMeterAppKeys = {"com.example.Player"};
    given.sidecarSlotTopologyGeneration = 2;
    given.hasActiveRoutes = true;
    given.duckingExemptKeys = {"a.first", "z.last"};
    given.hotKeyRegistrationErrors = {{"toggleEQ", -9878}};
    given.isMomentaryBypassed = true;
    given.outputDevices = {device(7, "USB DAC")};
    given.defaultOutputDeviceID = 7;
    store.apply(given);

    EXPECT_EQ(test::snapshotOf(store), given);
    const uint64_t notices = store.notifier().noticeCount();
    store.apply(test::snapshotOf(store));
    EXPECT_EQ(store.notifier().noticeCount(), notices);
}

// Applying a store's own snapshot must be a no-op, first with the defaults and then with as many
// fields as possible moved away from them.
TEST_F(SnapshotFixture, TheStoresOwnSnapshotHoldsEveryMirroredFieldSoApplyingItChangesNothing) {
    const uint64_t noticesBefore = store.notifier().noticeCount();
    store.apply(test::snapshotOf(store));
    EXPECT_EQ(store.notifier().noticeCount(), noticesBefore) << "a fresh store's defaults";

    CoreStateSnapshot changed = test::snapshotOf(store);
    // The encoded JSON gives a second count of the boolean members, independent of the field
    // visitor used below.
    const json::Value written = json::parseText(json::encode(changed).value()).value();
    const auto writtenAsTrueOrFalse = size_t(
        std::count_if(written.begin(), written.end(), [](const json::Value& v) { return v.is_boolean(); }));
    size_t flags = 0;
    // The visitor passes each member by reference, so plain bools are flipped in place and other
    // types are skipped at compile time. A bool added to the visited fields later is covered
    // without touching this test.
    CoreStateSnapshot::fields(changed, [&](const char*, auto& value) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, bool>) {
            value = !value;
            ++flags;
        }
    });
    ASSERT_EQ(flags, writtenAsTrueOrFalse) << "every member the snapshot writes as true or false is flipped";
    // Members that are not plain bools cannot be flipped, so they are given other values by hand;
    // a new one has to be added here to be covered.
    changed.language = AppLanguage::de;
    changed.themeMode = AppThemeMode::dark;
    changed.popoverMode = PopoverLayoutMode::compact;
    changed.surroundPolicy = SurroundAudioPolicy::stereoEQPassThrough;
    changed.duckingDepthDB = 18;
    changed.audioApps = {AudioAppInfo{}};
    changed.audioApps[0].appKey = "com.app";
    changed.mixerRules = {{"com.app", AppMixerRule::defaultRule("com.app", "App")}};
    changed.soloAppKey = "com.app";
    changed.focusAppKey = "com.other";
    changed.duckingExemptKeys = {"a", "b"};
    changed.hotKeyRegistrationErrors = {{"toggleAB", -50}};
    changed.hotKeyBindings["toggleEQ"].enabled = false;
    store.apply(changed);
    EXPECT_TRUE(test::snapshotOf(store) == changed);
}
