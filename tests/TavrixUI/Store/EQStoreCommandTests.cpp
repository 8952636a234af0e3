/*
 * Puts an EQStore through its public setters and checks what each request leaves behind: the value
 * in the store's own fields, the message handed to the sender callback, and whether the change is
 * marked as a pending local edit. The usual path is a snapshot applied through givenCoreChange to
 * set the starting state, then the setter, then a look at the recorded messages. A mark is a
 * sequence number together with a deadline, judged against a fake clock standing at 1000. The
 * settings cases near the end build a new store per setting, so that the numbering and the
 * defaults start afresh, and compare encoded JSON or command types.
 */
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/DirectExclusionCatalog.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/EQStoreTestAccess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// Compares false with every number, so a limit built from comparisons alone can let it through.
// The tests pass it to see which fallback a setter picks.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A filter type that uses gain, with a new random id on each call, so several of these can sit in
// one preset and still be addressed one by one.
EQBand peakingBand() {
    EQBand b;
    b.id = UUID::random();
    b.type = FilterType::peaking;
    b.freq = 1000;
    b.q = 1;
    b.gain = 3;
    return b;
}

// Member order matters: members are built from top to bottom and destroyed in reverse, so the fake
// clock is in place before the store is built and is still there while the store is torn down.
struct CommandFixture : ::testing::Test {
    dispatch::FakeClock clock{1000.0};
    dispatch::ScopedClock scoped{clock};
    EQStore store;
    // Messages in sending order. Tests clear it, or note its size, so that a later check counts
    // only what came after.
    std::vector<UIToCoreMessage> sent;

    CommandFixture() {
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
    }

    // Needs at least one recorded message, since back() on an empty vector is undefined. std::get
    // throws if the newest message is not a numbered command, which fails the test.
    const UIToCoreMessage::Command& lastCommand() const {
        return std::get<UIToCoreMessage::Command>(sent.back().value);
    }
    // Unwraps the second variant, the command inside the numbered envelope, and throws when its
    // type is not C. The reference points into sent, so read it before the next setter call or
    // clear().
    template <class C> const C& last() const { return std::get<C>(lastCommand().command.value); }
    // Both halves are needed: a matching number with a lapsed deadline protects nothing, and a
    // live deadline may belong to an earlier command. No test here advances the clock, so a mark
    // does not run out midway.
    bool lastWasMarked() const {
        return store.clientSeqState().pendingLocalEditSeq() == lastCommand().clientSeq &&
               store.clientSeqState().pendingLocalEditDeadline() > clock.now();
    }
};

} // namespace

TEST_F(CommandFixture, QuickEQGainMovesInHalfDecibelsWithinTwelve) {
    struct Case {
        double given, expected;
    };
    // Values go to the nearest half step and stay within 12 either way: 0.76 is 1.52 half steps,
    // rounded to 2, giving 1.0; -0.75 is -1.5 half steps and rounds away from zero to -1.0; 3.26
    // is 6.52 half steps, giving 3.5. Not-a-number becomes 0.
    const Case cases[] = {{12.3, 12}, {0.2, 0}, {0.76, 1.0}, {-0.75, -1.0}, {-13, -12}, {3.26, 3.5}, {notANumber, 0}};
    for (const Case& c : cases) {
        // Bass starts at 5, a result that no case expects, so each request is a real change. A
        // request that ends on the value already held would send nothing and fail the size check.
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{5, 0, 0}; });
        sent.clear();
        store.setQuickEQGain(QuickEQZone::bass, c.given, "qeq_bass");
        ASSERT_EQ(sent.size(), 1u) << c.given;
        EXPECT_DOUBLE_EQ(last<UICommand::SetQuickEQGain>().db, c.expected) << c.given;
        EXPECT_EQ(last<UICommand::SetQuickEQGain>().coalescedKey, "qeq_bass");
        EXPECT_DOUBLE_EQ(store.quickEQOffset().bassDB, c.expected) << c.given;
        EXPECT_TRUE(lastWasMarked());
    }
    sent.clear();
    // The last case left bass at 0, and 0.1 also rounds to 0, so the comparison with the current
    // value has to come after rounding.
    store.setQuickEQGain(QuickEQZone::bass, 0.1);
    EXPECT_TRUE(sent.empty()) << "the current value again sends nothing";
}

TEST_F(CommandFixture, QuickEQGainTurnsTheLocalEqualizerOnWithoutSendingEnableOrBypass) {
    // The equalizer starts both off and bypassed, so that the two local flags have something to
    // change.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.isOn = false;
        core.isBypassed = true;
    });
    store.setQuickEQGain(QuickEQZone::treble, 2);
    EXPECT_TRUE(store.isOn());
    EXPECT_TRUE(store.cachedIsOn());
    EXPECT_FALSE(store.isBypassed());
    // Exactly one message proves that the flag changes travel without commands of their own; an
    // extra enable or bypass command would make the count 2.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(lastCommand().command.is<UICommand::SetQuickEQGain>());
}

TEST_F(CommandFixture, MasterVolumeIsLimitedAndSnapsToFullOnlyInTheLocalSoftwareCopy) {
    struct Case {
        bool software;
        float given, shown, sentValue;
    };
    // Shown and sent values part only on the software path: 0.992 is shown as 1.0 but sent as
    // 0.992, while 0.991 is left alone, so the snap begins between those two. The limit to 0..1
    // applies to both values, and not-a-number ends as full volume in both.
    const Case cases[] = {
        {true, 0.995f, 1.0f, 0.995f},  {false, 0.995f, 0.995f, 0.995f},
        {true, 0.992f, 1.0f, 0.992f},  {true, 0.991f, 0.991f, 0.991f},
        {false, -0.2f, 0.0f, 0.0f},    {false, 1.4f, 1.0f, 1.0f},
        {false, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Three conditions make the software path active: no hardware control, the option switched
        // on, and a default device. The first two are held fixed here.
        test::givenCoreChange(store,
                              [](CoreStateSnapshot& core) { core.canHardwareControlMasterVolume = false; });
        givenCoreChange(store, [](CoreStateSnapshot& core) { core.softwareMasterVolumeEnabled = true; });
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
            // The device id alone tells the cases apart: 5 makes the software path active and 0
            // leaves it inactive, although the uid is filled in both times.
            core.defaultOutputDeviceID = c.software ? 5 : 0;
            core.defaultOutputDeviceUID = "uid-5";
        });
        // Starting from 0.5, which no case expects, exposes a setter that leaves the old value in
        // place.
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.5f; });
        store.setMasterVolume(c.given);
        EXPECT_FLOAT_EQ(store.masterVolume(), c.shown) << c.given;
        EXPECT_FLOAT_EQ(last<UICommand::SetMasterVolume>().value, c.sentValue) << c.given;
        EXPECT_TRUE(lastWasMarked());
    }
    // Moving the volume lifts the mute only when the new level is audible: 0.004 still counts as
    // silence and leaves it, 0.4 lifts it.
    store.toggleMasterMute();
    ASSERT_TRUE(store.masterMuted());
    store.setMasterVolume(0.004f);
    EXPECT_TRUE(store.masterMuted()) << "a near-silent volume keeps the mute";
    store.setMasterVolume(0.4f);
    EXPECT_FALSE(store.masterMuted());
}

TEST_F(CommandFixture, BassMagicStoresTheLimitedAmountAndCutoffButSendsWhatWasAsked) {
    // Slot B is made active so that the mirror check below shows the copy following the active
    // slot.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.activeSlot = ABSlot::b; });
    // An amount this close to zero is stored as absent, and the cutoff of 40 is raised to 55. The
    // command still carries 0.004 and 40, so for this call the local copy and the message differ
    // on purpose.
    store.setBassMagic(0.004, 40, UndoCommitMode::Discrete{});
    EXPECT_EQ(store.preset().bassMagicAmount, std::nullopt);
    EXPECT_EQ(store.preset().bassMagicCutoffHz, 55);
    EXPECT_EQ(store.slotBPreset(), store.preset()) << "the edited slot mirrors the preset";
    EXPECT_DOUBLE_EQ(last<UICommand::SetBassMagic>().amount, 0.004);
    EXPECT_EQ(last<UICommand::SetBassMagic>().cutoffHz, 40);
    EXPECT_TRUE(lastWasMarked());

    // Registered after the first call, so the counter covers just the two calls that follow, each
    // of which must report one layout change.
    int layoutChanges = 0;
    store.setOnMixerLayoutChanged([&] { ++layoutChanges; });
    // An amount beyond the range is limited before it is sent too: 1.7 goes out as 1.0, and -1
    // further down goes out as 0. What stays local is the near-zero cut and the lower limit of the
    // cutoff.
    store.setBassMagic(1.7, notANumber, UndoCommitMode::Discrete{});
    EXPECT_EQ(store.preset().bassMagicAmount, 1.0);
    EXPECT_EQ(store.preset().bassMagicCutoffHz, 55) << "a non-finite cutoff keeps the stored one";
    EXPECT_DOUBLE_EQ(last<UICommand::SetBassMagic>().amount, 1.0);
    EXPECT_EQ(last<UICommand::SetBassMagic>().cutoffHz, std::nullopt) << "a non-finite cutoff is not sent";
    EXPECT_EQ(layoutChanges, 1);

    store.setBassMagic(-1, std::nullopt, UndoCommitMode::Discrete{});
    EXPECT_DOUBLE_EQ(last<UICommand::SetBassMagic>().amount, 0);
    EXPECT_EQ(layoutChanges, 2);
}

TEST_F(CommandFixture, BandDynamicsAreLimitedLocallyAndTheThresholdIsSentAsGiven) {
    EQBand b = peakingBand();
    // The band starts with both dynamic values set, so that the first call has something to
    // remove.
    b.dynamicRangeDB = -6;
    b.dynamicThresholdDB = -20;
    EQBand cut = peakingBand();
    // This band keeps its gain of 3, so the refusal at the end must come from the filter type and
    // not from a gain of zero.
    cut.type = FilterType::lowpass;
    EQPreset p = EQPreset::flat();
    p.bands = {b, cut};
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });

    // Returns a fresh copy of the band on each call, so a check reads the state after the latest
    // setter and not an earlier one.
    auto stored = [&] { return store.preset().bands[0]; };
    // A range of 0.03 counts as no dynamics at all. The threshold goes with it, because it has no
    // use without a range.
    store.setBandDynamic(b.id, 0.03, std::nullopt, UndoCommitMode::Discrete{});
    EXPECT_EQ(stored().dynamicRangeDB, std::nullopt);
    EXPECT_EQ(stored().dynamicThresholdDB, std::nullopt);
    EXPECT_EQ(last<UICommand::SetBandDynamic>().rangeDB, std::nullopt);
    EXPECT_TRUE(lastWasMarked());

    // The two numbers are treated differently: the range is limited to 24 both locally and in the
    // command, while the threshold is held at -60 locally and sent as the -80 that was asked for.
    store.setBandDynamic(b.id, 30, -80, UndoCommitMode::Discrete{});
    EXPECT_EQ(stored().dynamicRangeDB, 24);
    EXPECT_EQ(stored().dynamicThresholdDB, -60);
    EXPECT_EQ(last<UICommand::SetBandDynamic>().rangeDB, 24);
    EXPECT_EQ(last<UICommand::SetBandDynamic>().thresholdDB, -80);
    EXPECT_EQ(store.slotAPreset(), store.preset());

    store.setBandDynamic(b.id, -8, notANumber, UndoCommitMode::Discrete{});
    EXPECT_EQ(stored().dynamicThresholdDB, -60) << "a non-finite threshold keeps the stored one";
    EXPECT_EQ(last<UICommand::SetBandDynamic>().thresholdDB, std::nullopt) << "and is not sent";

    // Both calls below carry valid numbers, so an unchanged count can only mean that the band
    // itself was turned down.
    const size_t count = sent.size();
    store.setBandDynamic(cut.id, -6, -20, UndoCommitMode::Discrete{});
    store.setBandDynamic(UUID::random(), -6, -20, UndoCommitMode::Discrete{});
    EXPECT_EQ(sent.size(), count) << "unknown bands and filters without gain are refused";
}

TEST_F(CommandFixture, AddBandStopsAt32AndDropsTheProtection) {
    EQPreset p = EQPreset::flat();
    p.bands.clear();
    // With 31 bands there is room for exactly one more, so the first addBand is the last that may
    // succeed.
    for (int i = 0; i < 31; ++i) p.bands.push_back(peakingBand());
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    // Leaves a live mark behind. Without it the check that addBand drops the protection would pass
    // with nothing to drop.
    store.setEnabled(false);
    ASSERT_TRUE(lastWasMarked());

    store.addBand(440, 3);
    ASSERT_TRUE(lastCommand().command.is<UICommand::AddBand>());
    EXPECT_EQ(last<UICommand::AddBand>(), (UICommand::AddBand{440, 3}));
    EXPECT_EQ(store.preset(), p) << "the band arrives with the next snapshot";
    // Minus infinity lies before any clock reading, which is how an absent protection is
    // expressed.
    EXPECT_EQ(store.clientSeqState().pendingLocalEditDeadline(), -std::numeric_limits<double>::infinity());

    const size_t count = sent.size();
    // The local preset still has 31 bands here, so these two are refused for their non-finite
    // frequency and gain and not for lack of room.
    store.addBand(notANumber, 3);
    store.addBand(440, std::numeric_limits<double>::infinity());
    // The snapshot brings the 32nd band. The next request has valid numbers and is refused because
    // the preset is full.
    p.bands.push_back(peakingBand());
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    store.addBand(440, 3);
    EXPECT_EQ(sent.size(), count);
}

TEST_F(CommandFixture, CommandsThatNeedAFullAnswerClearTheEditStateAndTheProtection) {
    const UUID id = store.preset().bands.front().id;
    // Run after each command. The last line rules out a command that clears the deadline but still
    // records its own number as the pending edit.
    const auto check = [&](const char* what) {
        EXPECT_EQ(store.activeNumericEdit(), std::nullopt) << what;
        EXPECT_EQ(store.bandInteraction().draggingBandID(), std::nullopt) << what;
        EXPECT_EQ(store.clientSeqState().pendingLocalEditDeadline(), -std::numeric_limits<double>::infinity())
            << what;
        EXPECT_NE(store.clientSeqState().pendingLocalEditSeq(), lastCommand().clientSeq) << what;
    };
    // Sets up again everything that check() wants gone: a marked command, an open numeric edit and
    // a band drag. It has to run before each command, since the previous one has cleared all of
    // it. Asking for the opposite of isOn() makes the enable request a real change each time.
    const auto prepare = [&] {
        store.setEnabled(!store.isOn());
        store.beginNumericEdit(BandEditTarget{id, NumericFieldKind::gain});
        store.bandInteraction().draggingBandID.set(id);
    };
    prepare();
    store.undo();
    EXPECT_TRUE(lastCommand().command.is<UICommand::Undo>());
    check("undo");
    prepare();
    store.selectPreset("builtin_flat", true);
    EXPECT_EQ(last<UICommand::SelectPreset>(), (UICommand::SelectPreset{"builtin_flat", true}));
    check("selectPreset");
    prepare();
    store.removeBand(id);
    EXPECT_EQ(last<UICommand::RemoveBand>().value, id);
    check("removeBand");
}

TEST_F(CommandFixture, LocalRulesAreKeptOnlyWhileCustomisedOrKeepingAKnownAppProcessed) {
    AppMixerRule custom = AppMixerRule::defaultRule("com.app", "App");
    // Muting is enough to make the rule differ from the defaults. The second call passes the plain
    // default rule, and that removes the entry instead of storing a copy of the defaults.
    custom.isMuted = true;
    store.applyLocalMixerRule(custom);
    EXPECT_EQ(store.mixerRules().count("com.app"), 1u);
    store.applyLocalMixerRule(AppMixerRule::defaultRule("com.app", "App"));
    EXPECT_EQ(store.mixerRules().count("com.app"), 0u);

    const std::string daw = "com.apple.logic10";
    // The rest of the test rests on the catalog knowing this key. Otherwise the rule would be
    // dropped in both halves and the failure would point at the wrong place.
    ASSERT_TRUE(DirectExclusionCatalog::isKnownDAWOrVoIP(daw));
    AppMixerRule keepProcessed = AppMixerRule::defaultRule(daw, "Logic");
    // Not excluded is also what a default rule says, so this rule has meaning only while known
    // apps are excluded automatically: there it keeps the app processed and must be stored. With
    // the option off, the same rule equals the defaults and is removed.
    keepProcessed.isExcludedFromProcessing = false;
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoExcludeDAWVoIP = true; });
    store.applyLocalMixerRule(keepProcessed);
    EXPECT_EQ(store.mixerRules().count(daw), 1u);
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoExcludeDAWVoIP = false; });
    store.applyLocalMixerRule(keepProcessed);
    EXPECT_EQ(store.mixerRules().count(daw), 0u);
}

TEST_F(CommandFixture, ToneEditsSkipExcludedAppsAndStoreTheSanitisedTrim) {
    AudioAppInfo app;
    app.appKey = "com.player";
    app.displayName = "Player";
    // 3.3 is 6.6 half steps, rounded to 7, which makes 3.5. The stored rule and the command must
    // both hold the rounded figure.
    store.setAppToneZoneGain(app, QuickEQZone::bass, 3.3);
    ASSERT_EQ(store.mixerRules().count("com.player"), 1u);
    EXPECT_DOUBLE_EQ(store.mixerRules().at("com.player").toneTrim->bassDB, 3.5);
    EXPECT_DOUBLE_EQ(last<UICommand::SetAppToneTrim>().trim.bassDB, 3.5);
    EXPECT_TRUE(lastWasMarked());

    store.resetAppToneTrim(app);
    EXPECT_EQ(store.mixerRules().count("com.player"), 0u) << "a rule back at its defaults is dropped";
    // The four setter calls from here to the end must send nothing, and the count is compared once
    // after the last. A failure therefore doesn't say which of them sent something.
    const size_t count = sent.size();
    // No rule is left after the first reset, so there is no trim to take away. The request for the
    // custom mode on the next line is ignored as well.
    store.resetAppToneTrim(app);
    store.applyAppToneMode(app, AppToneMode::custom);
    AppMixerRule excluded = AppMixerRule::defaultRule("com.player", "Player");
    excluded.isExcludedFromProcessing = true;
    // With the exclusion in place, even a tone mode that would change something is ignored, since
    // the app's sound is not processed.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.mixerRules = {{"com.player", excluded}}; });
    store.applyAppToneMode(app, AppToneMode::warm);
    AudioAppInfo system;
    system.appKey = std::string(AudioAppInfo::systemGroupKey);
    // The system group is not a single app, and a route request for it is ignored.
    system.isSystemGroup = true;
    store.setAppOutputRoute(system, "uid-1");
    EXPECT_EQ(sent.size(), count);
}

TEST_F(CommandFixture, SimpleCommandsChangeTheLocalCopyAndMarkAsTheyShould) {
    // Gives the mixer switch a solo and a focus to clear. The two clear requests further down then
    // find nothing left and must stay silent.
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.soloAppKey = "a";
        s.focusAppKey = "b";
    });
    int layoutChanges = 0, themeChanges = 0;
    store.setOnMixerLayoutChanged([&] { ++layoutChanges; });
    store.setOnThemeChanged([&] { ++themeChanges; });

    store.setMixerEnabled(false);
    EXPECT_EQ(store.soloAppKey(), std::nullopt);
    EXPECT_EQ(store.focusAppKey(), std::nullopt);
    EXPECT_TRUE(lastWasMarked());

    // Each of the five requests below asks for the state the store is already in. Two of them pass
    // the store's own current value back, so the test does not depend on what the defaults are.
    const size_t count = sent.size();
    store.clearAppSoloAndSend();
    store.clearAppFocusAndSend();
    store.setPopoverMode(store.popoverMode());
    store.setThemeMode(store.themeMode());
    store.setMomentaryBypass(false);
    EXPECT_EQ(sent.size(), count) << "no-op requests send nothing";

    store.setThemeMode(AppThemeMode::graphite);
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(last<UICommand::SetThemeMode>().value, AppThemeMode::graphite);
    EXPECT_TRUE(lastWasMarked());

    const UUID id = store.preset().bands.front().id;
    // The same call sets the solo and, on the band that already has it, removes it.
    store.toggleBandSolo(id);
    EXPECT_EQ(store.soloBandID(), id);
    store.toggleBandSolo(id);
    EXPECT_EQ(store.soloBandID(), std::nullopt);
    // The solo comes back through a snapshot, so that bypassing has one to clear.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloBandID = id; });
    store.setBypass(true);
    EXPECT_EQ(store.soloBandID(), std::nullopt) << "bypassing clears the band solo";
    // One notice in total since the callback was registered, across the mixer switch, the theme
    // change, the band solo and the bypass.
    EXPECT_EQ(layoutChanges, 1);

    // Switched on first so that the toggle has a known direction. This command changes the local
    // value without marking it, unlike the theme and mixer changes above.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoDeviceProfiles = true; });
    store.toggleAutoDeviceProfiles();
    EXPECT_FALSE(store.autoDeviceProfiles());
    EXPECT_TRUE(lastCommand().command.is<UICommand::ToggleAutoDeviceProfiles>());
    EXPECT_FALSE(lastWasMarked());
    store.setLaunchAtLoginEnabled(true);
    EXPECT_TRUE(store.launchAtLoginEnabled());
    EXPECT_TRUE(last<UICommand::SetLaunchAtLogin>().value);

    // Scenes are turned on only when the rule list was empty before. By the time com.y is added,
    // com.x already has a rule, so scenes that were switched off in between stay off.
    store.setAppSceneRule("com.x", "builtin_flat");
    EXPECT_TRUE(store.autoAppScenesEnabled()) << "the first scene rule turns scenes on";
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoAppScenesEnabled = false; });
    store.setAppSceneRule("com.y", "builtin_flat");
    EXPECT_FALSE(store.autoAppScenesEnabled());
    // An empty preset id removes the app's rule instead of storing an empty one.
    store.setAppSceneRule("com.x", std::nullopt);
    EXPECT_EQ(store.appSceneRules().count("com.x"), 0u);
}

TEST_F(CommandFixture, PermissionAndDiagnosticsRequestsReachTheCore) {
    // The failure flag is raised first, so that its clearing by a new chime can be seen.
    test::givenCoreChange(store,
                          [](CoreStateSnapshot& core) { core.lastVerificationChimeFailedSilent = true; });
    store.playPermissionVerificationChime();
    EXPECT_EQ(store.audioPermissionProbeStatus(), AudioPermissionProbeStatus::checking);
    EXPECT_FALSE(store.lastVerificationChimeFailedSilent());
    EXPECT_TRUE(lastCommand().command.is<UICommand::PlayPermissionVerificationChime>());

    // The chime has already left the status at checking. Without going back to idle, the check
    // after the probe would pass even if the probe changed nothing.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.audioPermissionProbeStatus = AudioPermissionProbeStatus::idle;
    });
    store.probeSystemAudioPermission(true);
    EXPECT_EQ(store.audioPermissionProbeStatus(), AudioPermissionProbeStatus::checking);
    EXPECT_TRUE(last<UICommand::ProbeSystemAudioPermission>().openSettingsIfDenied);

    store.openSystemAudioRecordingSettings();
    EXPECT_TRUE(store.didOpenPrivacySettingsFromUI());
    EXPECT_TRUE(lastCommand().command.is<UICommand::OpenSystemAudioRecordingSettings>());

    // Diagnostics and visibility travel as message kinds of their own, outside the numbered
    // command envelope, so the counter noted here must not move.
    const uint64_t seq = store.clientSeqState().nextClientSeq();
    store.requestDiagnostics(true, false);
    EXPECT_EQ(sent.back(), UIToCoreMessage(UIToCoreMessage::RequestDiagnostics{true, false}));
    // The popover has to count as shown before the visibility message is sent, or its first flag
    // would not be true.
    test::givenPopoverShownWithoutMeterTimer(store);
    store.sendVisibility();
    EXPECT_EQ(sent.back(), UIToCoreMessage(UIToCoreMessage::VisibilityChanged{true, false, false}));
    EXPECT_EQ(store.clientSeqState().nextClientSeq(), seq) << "neither takes a number";
}

TEST_F(CommandFixture, WithoutAChannelTheLocalChangeAndTheNumberAreStillTaken) {
    // Clearing the sender must not stop a setter halfway: the field changes, the number is used up
    // and the edit is marked as if the command had gone out.
    store.setMessageSender(nullptr);
    store.setEnabled(false);
    EXPECT_FALSE(store.isOn());
    // After a single command nextClientSeq() reads 1, the number that command took, which is also
    // the pending one.
    EXPECT_EQ(store.clientSeqState().nextClientSeq(), 1u);
    EXPECT_EQ(store.clientSeqState().pendingLocalEditSeq(), 1u);
}

TEST_F(CommandFixture, SwitchingTheSpectrumOffReleasesTheAnalyzerAndClearsTheLastFrame) {
    std::vector<std::string> calls;
    // Starts from the store's current hooks and replaces two of them, so the others stay as they
    // were.
    EQStore::MeterHooks hooks = store.meterHooks();
    hooks.releaseAnalyzer = [&] { calls.push_back("release"); };
    hooks.clearSpectrumFrame = [&] { calls.push_back("clear"); };
    store.replaceMeterHooks(std::move(hooks));
    store.toggleSpectrum();
    EXPECT_FALSE(store.spectrumEnabled());
    EXPECT_FALSE(store.cachedSpectrumEnabled());
    // Comparing the whole list checks the order too: the analyzer is released before the last
    // frame is cleared.
    EXPECT_EQ(calls, (std::vector<std::string>{"release", "clear"}));
    store.toggleSpectrum();
    EXPECT_TRUE(store.cachedSpectrumEnabled());
    EXPECT_EQ(calls.size(), 2u) << "switching on touches neither";
    EXPECT_TRUE(lastCommand().command.is<UICommand::ToggleSpectrum>());
    EXPECT_FALSE(lastWasMarked());
}

TEST_F(CommandFixture, AfterUndoTheNextSnapshotAppliesInFullDespiteAPendingEdit) {
    // The volume edit leaves a mark, and redo() drops it the way undo() does. The snapshot below
    // knows nothing of the edit, yet its 0.9 must replace the local 0.2.
    store.setMasterVolume(0.2f);
    store.redo();
    CoreStateSnapshot older;
    older.masterVolume = 0.9f;
    store.apply(older);
    EXPECT_FLOAT_EQ(store.masterVolume(), 0.9f);
}

TEST_F(CommandFixture, ACommittedPresetEditGoesIntoTheActiveSlotAndIsSentWhole) {
    EQPreset edited = store.preset();
    edited.preamp = -4;
    // The snapshot changes the working preset and the active slot but neither of the slot copies,
    // so slot B can only come to equal the edit through the commit.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.activeSlot = ABSlot::b;
        s.preset = edited;
    });
    store.commitPresetEdit(UndoCommitMode::Discrete{});
    EXPECT_EQ(store.slotBPreset(), edited);
    EXPECT_NE(store.slotAPreset(), edited);
    EXPECT_EQ(last<UICommand::ApplyPreset>(),
              (UICommand::ApplyPreset{edited, store.selectedBandID(), UndoCommitMode::Discrete{}}));
    EXPECT_TRUE(lastWasMarked());

    // The same working preset is now committed with A active. Copying into the slot does not
    // depend on the undo mode, so None fills it just as Discrete did.
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.activeSlot = ABSlot::a; });
    store.commitPresetEdit(UndoCommitMode::None{});
    EXPECT_EQ(store.slotAPreset(), edited);
}

TEST_F(CommandFixture, AnEditOfThePresetIsPublishedMirroredAndSentAsOneStep) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.activeSlot = ABSlot::b; });
    int notices = 0;
    // Fields are told apart by address, so notices from other fields, such as the mirrored slot,
    // are not counted.
    store.notifier().subscribe([&](const PublishedField& f) { notices += &f == &store.preset; });
    // The edit function works on the preset before it is published, which is why one notice covers
    // the change. The coalescing key must reach the command unaltered.
    store.editPreset([](EQPreset& p) { p.preamp = -4.5; }, UndoCommitMode::Coalesced{"preamp"});
    EXPECT_EQ(notices, 1);
    EXPECT_DOUBLE_EQ(store.preset().preamp, -4.5);
    EXPECT_DOUBLE_EQ(store.slotBPreset().preamp, -4.5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(last<UICommand::ApplyPreset>(),
              (UICommand::ApplyPreset{store.preset(), store.selectedBandID(), UndoCommitMode::Coalesced{"preamp"}}));
    EXPECT_TRUE(lastWasMarked());
}

TEST_F(CommandFixture, ABandEditChangesOnlyThatBandAndAMissingBandStillCommits) {
    // A copy taken before the edit. Changing one gain in it gives the full expected preset, so a
    // stray change to any other band would show.
    const EQPreset before = store.preset();
    ASSERT_GE(before.bands.size(), 2u);
    const UUID second = before.bands[1].id;
    store.editBand(second, [](EQBand& b) { b.gain = 7.5; }, UndoCommitMode::Discrete{});
    EQPreset expected = before;
    expected.bands[1].gain = 7.5;
    EXPECT_EQ(store.preset(), expected);
    EXPECT_EQ(last<UICommand::ApplyPreset>().preset, expected);

    sent.clear();
    bool called = false;
    // An unknown id means that the edit function is never run, but the commit still goes ahead and
    // sends the unchanged preset.
    store.editBand(UUID::random(), [&](EQBand&) { called = true; }, UndoCommitMode::None{});
    EXPECT_FALSE(called);
    EXPECT_EQ(store.preset(), expected);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(last<UICommand::ApplyPreset>(), (UICommand::ApplyPreset{expected, store.selectedBandID(), UndoCommitMode::None{}}));
}

// The request is a message kind of its own and not a command, so lastCommand() could not read it.
TEST_F(CommandFixture, AskingForTheMixerSendsItsRequestUnnumbered) {
    const auto seqBefore = store.clientSeqState().nextClientSeq();
    store.requestShowMixer();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent.back().is<UIToCoreMessage::RequestShowMixer>());
    EXPECT_EQ(store.clientSeqState().nextClientSeq(), seqBefore) << "not a numbered command";
}

TEST_F(CommandFixture, PresetMenuListsThePresetsThenTheAutomaticEntriesAfterOneSeparator) {
    NamedPreset a, b;
    a.id = "user_a";
    a.name = "Evening";
    b.id = "user_b";
    b.name = "Podcast";
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.presets = {a, b};
        s.activePresetID = "user_b";
    });
    // Throws when the item is a separator, so using it on an index also proves that an action sits
    // there.
    const auto action = [](const PillMenuItem& item) { return std::get<PillMenuItem::Action>(item.value); };

    // With false, the automatic entries and their separator are left out, and the check mark
    // follows activePresetID.
    const auto plain = store.presetMenuItems(false);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(action(plain[0]).title, "Evening");
    EXPECT_FALSE(action(plain[0]).checked);
    EXPECT_TRUE(action(plain[1]).checked);

    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoDeviceProfiles = true; });
    int scenesChosen = 0;
    const auto full = store.presetMenuItems(true, [&] { ++scenesChosen; });
    // Two presets at 0 and 1, the separator at 2, automatic device profiles at 3 and app scenes at
    // 4. The handlers below are picked by these positions.
    ASSERT_EQ(full.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(full[2].value));
    EXPECT_EQ(action(full[3]).icon, "headphones.circle");
    EXPECT_TRUE(action(full[3]).checked);
    EXPECT_EQ(action(full[4]).icon, "sparkles.tv");

    // Handlers act on the store when called. Choosing a preset from the menu also asks for the
    // device mapping to be recorded.
    action(full[0]).handler();
    EXPECT_EQ(last<UICommand::SelectPreset>().id, "user_a");
    EXPECT_TRUE(last<UICommand::SelectPreset>().recordDeviceMapping);
    action(full[3]).handler();
    EXPECT_TRUE(std::holds_alternative<UICommand::ToggleAutoDeviceProfiles>(lastCommand().command.value));
    EXPECT_FALSE(store.autoDeviceProfiles());
    EXPECT_FALSE(lastWasMarked());
    // The scenes entry sends no command that is checked here; it calls the function passed to
    // presetMenuItems.
    action(full[4]).handler();
    EXPECT_EQ(scenesChosen, 1);
    // Neither presets nor automatic entries are left to show, so the menu is empty and has no lone
    // separator.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.presets = {}; });
    EXPECT_TRUE(store.presetMenuItems(false).empty());
}

namespace {

// What the settings' named senders put on the wire, byte for byte, from a fresh store.
struct PlainSenderCase {
    const char* label;
    // Plain function pointers suffice because the lambdas in the table capture nothing, and the
    // store is passed in.
    void (*change)(EQStore&);
    // True when the store holds the new value. For a setting that starts switched on, the row
    // therefore checks that it is now off.
    bool (*holdsTheChange)(const EQStore&);
    std::string_view frame;
};

// The number is 1 in each frame because each row runs on its own store. Setters carry their value
// under _0, while toggles send an empty object, so the receiver gets the request to flip but not
// the result. Key order counts, since the text is compared as a whole.
const PlainSenderCase plainSenderCases[] = {
    {"volume keys", [](EQStore& s) { s.setVolumeKeyInterceptEnabled(true); },
     [](const EQStore& s) { return s.volumeKeyInterceptEnabled(); },
     R"({"command":{"clientSeq":1,"command":{"setVolumeKeyInterceptEnabled":{"_0":true}}}})"},
    {"volume HUD", [](EQStore& s) { s.setReplaceNativeVolumeHUD(true); },
     [](const EQStore& s) { return s.replaceNativeVolumeHUD(); },
     R"({"command":{"clientSeq":1,"command":{"setReplaceNativeVolumeHUD":{"_0":true}}}})"},
    {"menu icon", [](EQStore& s) { s.setPlain<&EQStore::showEQMenuIcon>(true); },
     [](const EQStore& s) { return s.showEQMenuIcon(); },
     R"({"command":{"clientSeq":1,"command":{"setShowEQMenuIcon":{"_0":true}}}})"},
    {"software master", [](EQStore& s) { s.togglePlain<&EQStore::softwareMasterVolumeEnabled>(); },
     [](const EQStore& s) { return !s.softwareMasterVolumeEnabled(); },
     R"({"command":{"clientSeq":1,"command":{"toggleSoftwareMasterVolume":{}}}})"},
    {"DAW and VoIP", [](EQStore& s) { s.togglePlain<&EQStore::autoExcludeDAWVoIP>(); },
     [](const EQStore& s) { return s.autoExcludeDAWVoIP(); },
     R"({"command":{"clientSeq":1,"command":{"toggleAutoExcludeDAWVoIP":{}}}})"},
    {"headphone crossfeed", [](EQStore& s) { s.toggleAutoHeadphoneCrossfeed(); },
     [](const EQStore& s) { return !s.autoHeadphoneCrossfeed(); },
     R"({"command":{"clientSeq":1,"command":{"toggleAutoHeadphoneCrossfeed":{}}}})"},
    {"menu bar scroll", [](EQStore& s) { s.togglePlain<&EQStore::menuBarScrollEnabled>(); },
     [](const EQStore& s) { return !s.menuBarScrollEnabled(); },
     R"({"command":{"clientSeq":1,"command":{"toggleMenuBarScroll":{}}}})"},
    {"inverted scroll", [](EQStore& s) { s.togglePlain<&EQStore::menuBarScrollInverted>(); },
     [](const EQStore& s) { return s.menuBarScrollInverted(); },
     R"({"command":{"clientSeq":1,"command":{"toggleMenuBarScrollInverted":{}}}})"},
    {"built-in mic", [](EQStore& s) { s.toggleKeepBuiltInMicForBT(); },
     [](const EQStore& s) { return !s.keepBuiltInMicForBT(); },
     R"({"command":{"clientSeq":1,"command":{"toggleKeepBuiltInMicForBT":{}}}})"},
    {"surround", [](EQStore& s) { s.setSurroundPolicy(SurroundAudioPolicy::stereoEQPassThrough); },
     [](const EQStore& s) { return s.surroundPolicy() == SurroundAudioPolicy::stereoEQPassThrough; },
     R"({"command":{"clientSeq":1,"command":{"setSurroundPolicy":{"_0":"stereoEQPassThrough"}}}})"},
    {"ducking", [](EQStore& s) { s.toggleAutoDucking(); },
     [](const EQStore& s) { return s.autoDuckingEnabled(); },
     R"({"command":{"clientSeq":1,"command":{"toggleAutoDucking":{}}}})"},
    {"warm ducking", [](EQStore& s) { s.togglePlain<&EQStore::warmDuckingEnabled>(); },
     [](const EQStore& s) { return !s.warmDuckingEnabled(); },
     R"({"command":{"clientSeq":1,"command":{"toggleWarmDucking":{}}}})"},
    {"loudness", [](EQStore& s) { s.toggleLoudness(); }, [](const EQStore& s) { return s.loudnessEnabled(); },
     R"({"command":{"clientSeq":1,"command":{"toggleLoudness":{}}}})"},
    {"shortcuts", [](EQStore& s) { s.setHotKeysEnabled(false); },
     [](const EQStore& s) { return !s.hotKeysEnabled(); },
     R"({"command":{"clientSeq":1,"command":{"setHotKeysEnabled":{"_0":false}}}})"},
    {"URL automation", [](EQStore& s) { s.setAllowExternalURLAutomation(true); },
     [](const EQStore& s) { return s.allowExternalURLAutomation(); },
     R"({"command":{"clientSeq":1,"command":{"setAllowExternalURLAutomation":{"_0":true}}}})"},
    {"update checks", [](EQStore& s) { s.setAutomaticUpdateChecksEnabled(true); },
     [](const EQStore& s) { return s.automaticUpdateChecksEnabled(); },
     R"({"command":{"clientSeq":1,"command":{"setAutomaticUpdateChecksEnabled":{"_0":true}}}})"},
};

} // namespace

// The fixture is used here for its clock; its store and its list of messages play no part.
TEST_F(CommandFixture, EachPlainSettingsSenderWritesItAtOnceAndSendsItsCommandUnmarkedByteForByte) {
    for (const PlainSenderCase& c : plainSenderCases) {
        EQStore fresh;
        std::vector<UIToCoreMessage> frames;
        fresh.setMessageSender([&](const UIToCoreMessage& m) { frames.push_back(m); });
        c.change(fresh);
        EXPECT_TRUE(c.holdsTheChange(fresh)) << c.label;
        ASSERT_EQ(frames.size(), 1u) << c.label;
        EXPECT_EQ(json::encode(frames[0]).value(), c.frame) << c.label;
        // A mark would put the deadline after the clock's 1000, so a deadline before it shows that
        // none was made.
        EXPECT_LT(fresh.clientSeqState().pendingLocalEditDeadline(), clock.now()) << c.label << " is unmarked";
    }
}

namespace {

// Gives a value that is sure to differ from the one passed in, so that asking for it is a real
// change. A plain setting of another type needs an overload of its own here.
bool otherThan(bool value) { return !value; }
SurroundAudioPolicy otherThan(SurroundAudioPolicy value) {
    return value == SurroundAudioPolicy::autoBypass ? SurroundAudioPolicy::stereoEQPassThrough
                                                    : SurroundAudioPolicy::autoBypass;
}

// One plain setting through the store's sender, as its description names it: a value command is
// sent for every value asked, a toggle only for one that differs from the value held.
template <auto setting, class Command> void expectSentAsDescribed(const char* name) {
    // Adds the setting's name to a failure message; otherwise failures from different settings
    // would point at the same lines.
    SCOPED_TRACE(name);
    dispatch::FakeClock clock{1000.0};
    dispatch::ScopedClock scoped{clock};
    EQStore store;
    std::vector<UICommand> sent;
    store.setMessageSender(
        [&](const UIToCoreMessage& m) { sent.push_back(std::get<UIToCoreMessage::Command>(m.value).command); });
    // Decided at compile time from the command type: a value command has a member called value, a
    // toggle command has none.
    constexpr bool carriesTheValue = requires(Command c) { c.value; };
    const auto held = (store.*setting)();

    store.setPlain<setting>(held);
    EXPECT_EQ((store.*setting)(), held);
    // Asking for the held value tells the two kinds apart. Repeating a value does no harm, but a
    // toggle sent without a change would flip the setting on the receiving side.
    EXPECT_EQ(sent.size(), carriesTheValue ? 1u : 0u) << "the value held";

    sent.clear();
    store.setPlain<setting>(otherThan(held));
    EXPECT_EQ((store.*setting)(), otherThan(held));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].is<Command>());
    // Has to be if constexpr, because a toggle command has no value member and the line below
    // would not compile for it.
    if constexpr (carriesTheValue) {
        EXPECT_EQ(std::get<Command>(sent[0].value).value, otherThan(held));
    }
    EXPECT_LT(store.clientSeqState().pendingLocalEditDeadline(), clock.now()) << "unmarked";

    // Only a bool has an opposite to toggle to, so an enum setting stops here.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(held)>, bool>) {
        sent.clear();
        // The store holds the opposite of held at this point, so the first press returns to held
        // and the second leaves it again. Value commands must carry the two values in that order.
        store.togglePlain<setting>();
        store.togglePlain<setting>();
        EXPECT_EQ((store.*setting)(), otherThan(held)) << "two presses end where they began";
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_TRUE(sent[0].is<Command>() && sent[1].is<Command>());
        if constexpr (carriesTheValue) {
            EXPECT_EQ(std::get<Command>(sent[0].value).value, held);
            EXPECT_EQ(std::get<Command>(sent[1].value).value, otherThan(held));
        }
    }
}

} // namespace

TEST(PlainSettingSenders, EachSettingIsWrittenAndSendsTheCommandItsDescriptionNames) {
// Picks the field name and the command type from each row of the settings list and ignores the
// rest. A setting added to the list is therefore tested without a new line here, as long as
// otherThan accepts its type.
#define TAVRIX_EXPECT_SENDER(type, name, initial, kind, Command, ...)                                        \
    expectSentAsDescribed<&EQStore::name, UICommand::Command>(#name);
    TAVRIX_PLAIN_SETTINGS(TAVRIX_EXPECT_SENDER)
#undef TAVRIX_EXPECT_SENDER
}
