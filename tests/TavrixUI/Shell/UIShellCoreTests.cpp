/*
 * Runs the UI shell inside the test process, with a fake core on the other end of its channel and
 * fake windows, toast panels and process functions around it. Messages go in through the peer, the
 * manual dispatch runs the resulting work and moves the clock, and the tests then look at the
 * recorded window calls, the frames sent back and the shell's own state. Nothing happens until the
 * dispatch is run or advanced, so delays can be checked to a tenth of a second. Idle exit runs
 * through many of the tests: a timer leads to a numbered request, and the core's answer must carry
 * a number that is still current.
 */
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TestSupport/TestPaths.hpp"

#include "FakeWindowHost.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "UITestSupport/FakeCorePeer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace tavrix;
using tavrix::test::FakeCorePeer;
using tavrix::test::FakeWindowHost;
using M = CoreToUIMessage;

namespace {

// Holds the shell together with what it talks to. A test calls launch first, or make when it needs
// to act before the launch has finished, and then feeds messages with deliver.
class UIShellCoreTest : public ::testing::Test {
protected:
    UIShellCoreTest() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        // Texts cached from another bundle by an earlier test would otherwise still be served
        // after the path has changed.
        L10n::clearBundleCache();
    }
    // The bundle path is shared by the process, so it is reset for the tests that follow.
    ~UIShellCoreTest() override { Bundle::setMainBundlePath(std::nullopt); }

    void make(bool prewarm) {
        UIShellEnvironment env;
        // Only records the status and returns, unlike a real exit. The shell therefore lives on,
        // and a test can inspect it after its teardown.
        env.exitProcess = [this](int status) { exits.push_back(status); };
        env.setClipboardText = [this](const std::string& text) { clipboard = text; };
        env.releaseFreeMemory = [this] { ++memoryReliefs; };
        env.logLine = [this](std::string line) { logLines.push_back(std::move(line)); };
        // Signal handling belongs to the whole process, and here that process is the test runner.
        env.installSignalHandlers = false;
        shell = UIShellCore::make(peer.takeUIEnd(), nullptr, prewarm, host, hud, std::move(env));
    }
    void launch(bool prewarm = false) {
        make(prewarm);
        shell->didFinishLaunching();
        manual.runUntilIdle();
    }
    // Drains the work that is ready, so checks after it see the full effect of the message.
    // Delayed work stays pending until the clock is advanced.
    void deliver(const CoreToUIMessage& message) {
        peer.send(message);
        manual.runUntilIdle();
    }
    // Sends the payload as it is, for frames that no CoreToUIMessage could produce.
    void deliverRaw(std::string_view payload) {
        peer.sendRaw(payload);
        manual.runUntilIdle();
    }
    std::vector<std::string> sentCaseNames() const {
        std::vector<std::string> names;
        for (const auto& m : peer.received()) names.emplace_back(m.caseName());
        return names;
    }
    // Compares the whole recorded string, arguments included: "buildAppMenu:de" does not count for
    // "buildAppMenu:system".
    size_t callCount(std::string_view call) const {
        return std::count(host.calls.begin(), host.calls.end(), std::string(call));
    }

    // Members are destroyed in reverse order, so the shell releases its reference before the host,
    // the peer and the dispatch go away.
    dispatch::ManualDispatch manual;
    FakeCorePeer peer;
    FakeWindowHost host;
    HUDToastController hud{test::fakeToastPanels(std::make_shared<test::FakeToastPanels>()), nullptr};
    std::shared_ptr<UIShellCore> shell;
    std::vector<int> exits;
    std::vector<std::string> logLines;
    std::optional<std::string> clipboard;
    int memoryReliefs = 0;
};

// The acknowledged sequence number and the volume keep their defaults; a test that depends on them
// sets them itself.
CoreStateSnapshot snapshotWith(std::string presetID, AppLanguage language = AppLanguage::system) {
    CoreStateSnapshot s;
    s.isOn = true;
    s.activePresetID = std::move(presetID);
    s.preset = EQPreset::defaultPreset();
    s.slotBPreset = EQPreset::flat();
    s.currentSampleRate = 44100;
    s.language = language;
    return s;
}

std::string encoded(const CoreToUIMessage& m) { return *json::encode(m); }

} // namespace

TEST_F(UIShellCoreTest, LaunchWiresTheChannelAndSendsReadyAsTheFirstFrame) {
    launch();
    ASSERT_FALSE(peer.received().empty());
    EXPECT_EQ(*json::encode(peer.received().front()), R"({"ready":{}})");
    EXPECT_EQ(callCount("buildAppMenu:system"), 1u);
    // A normal launch does not start the idle timer; only a prewarm launch does so by itself.
    EXPECT_FALSE(shell->isIdleExitArmed());

    deliver(M::Snapshot{snapshotWith("builtin_flat")});
    EXPECT_EQ(shell->store().activePresetID(), "builtin_flat");
    EXPECT_EQ(shell->store().currentSampleRate(), 44100);
}

TEST_F(UIShellCoreTest, APrewarmLaunchAsksToExitAfterFiveSecondsAndAnApprovalEndsTheProgramOnce) {
    launch(true);
    // Stopping at 4.9 seconds and going on by 0.1 pins the delay to five seconds from both sides.
    manual.advance(4.9);
    EXPECT_EQ(sentCaseNames(), std::vector<std::string>{"ready"});
    manual.advance(0.1);
    ASSERT_EQ(peer.received().size(), 2u);
    const auto* request = std::get_if<UIToCoreMessage::RequestIdleShutdown>(&peer.received()[1].value);
    ASSERT_NE(request, nullptr);
    // The arming counted once, the request once more.
    EXPECT_EQ(request->generation, 2u);

    deliver(M::ApproveShutdown{1});
    EXPECT_TRUE(exits.empty()) << "a stale generation is refused";
    // The stale approval also ends the waiting. The approval for 2 is still accepted below, so it
    // is judged by the current generation and not by this field.
    EXPECT_FALSE(shell->awaitingShutdownApprovalGen());
    deliver(M::ApproveShutdown{2});
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(shell->isTornDown());
    EXPECT_FALSE(shell->channel()->isOpen());
}

TEST_F(UIShellCoreTest, UndecodableFramesAreDroppedAndLoggedOnceAMinuteEachAndTheNextSnapshotApplies) {
    launch();
    deliverRaw("{}");
    deliverRaw(R"({"noSuchCase":{}})");
    deliverRaw("{}");
    deliverRaw(R"({"noSuchCase":{}})");
    // Four bad frames with two different errors give two lines: the limit applies to each error,
    // so one does not hide the other.
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_NE(logLines[0].find("no case"), std::string::npos) << logLines[0];
    EXPECT_NE(logLines[1].find("case noSuchCase"), std::string::npos) << logLines[1];
    EXPECT_TRUE(peer.peerDisconnected() == false && shell->channel()->isOpen());

    // A snapshot the two programs disagree on names its case and the failing field.
    auto bad = json::parseText(encoded(M::Snapshot{snapshotWith("builtin_flat")}));
    (*bad)["snapshot"]["_0"]["currentSampleRate"] = "fast";
    deliverRaw(json::dump(*bad));
    ASSERT_EQ(logLines.size(), 3u);
    EXPECT_NE(logLines[2].find("case snapshot"), std::string::npos) << logLines[2];
    EXPECT_NE(logLines[2].find("currentSampleRate"), std::string::npos) << logLines[2];
    // The store still has its initial preset, so nothing of the rejected snapshot was applied, not
    // even the fields that were valid.
    EXPECT_EQ(shell->store().activePresetID(), "builtin_speakers");

    manual.advance(60);
    deliverRaw("{}");
    EXPECT_EQ(logLines.size(), 4u) << "the same error is logged again after a minute";

    deliver(M::Snapshot{snapshotWith("builtin_flat")});
    EXPECT_EQ(shell->store().activePresetID(), "builtin_flat");
    EXPECT_TRUE(exits.empty());
}

TEST_F(UIShellCoreTest, TheVolumeHUDGetsTheOutputFallbackAndSilenceTextsInTheStoresLanguage) {
    launch();
    M::ShowHUDVolume volume;
    volume.level = 0.0f;
    volume.deviceName = "";
    // Level 0 selects the silence text instead of a decibel number, and the empty device name
    // selects the general output text.
    deliver(volume);
    const auto* shown = std::get_if<HUDToastContent::Volume>(&hud.state().content().value);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->deviceName, L10n::trRaw("outputShort", AppLanguage::system).value());
    EXPECT_EQ(shown->dbText, L10n::trRaw("meterSilenceDB", AppLanguage::system).value());
    EXPECT_TRUE(shell->hasEverPresentedUI());
    EXPECT_TRUE(hud.isVisible());

    // The fade-out re-arms the idle exit with the longer delay.
    manual.advance(HUDToast::volumeSeconds + HUDToastController::fadeOutSeconds);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_TRUE(shell->isIdleExitArmed());
    // The delay is twelve seconds once some UI has been presented, against five for a prewarm
    // launch that showed nothing.
    manual.advance(11.9);
    EXPECT_EQ(sentCaseNames(), std::vector<std::string>{"ready"});
    manual.advance(0.1);
    EXPECT_EQ(sentCaseNames().back(), "requestIdleShutdown");
}

TEST_F(UIShellCoreTest, ADiagnosticsReportTouchesTheClipboardOnlyWhenAskedTo) {
    launch();
    M::DiagnosticsReport message;
    message.report = DiagnosticsReport::placeholder();
    message.recentLogLines = {"[2026-01-01T00:00:00Z] a line"};
    deliver(message);
    EXPECT_FALSE(clipboard);
    // The window gets the report whether or not a copy was asked for; the flag decides about the
    // clipboard alone.
    EXPECT_EQ(callCount("updateDiagnosticsReport"), 1u);

    message.copyToClipboard = true;
    deliver(message);
    ASSERT_TRUE(clipboard);
    EXPECT_NE(clipboard->find("a line"), std::string::npos);
}

TEST_F(UIShellCoreTest, CloseAllWindowsWithNothingOpenOnlyRearmsTheIdleExit) {
    launch();
    // Drops the calls made during launch, so the loop below sees only what this message caused.
    host.calls.clear();
    deliver(M::CloseAllWindows{});
    for (const auto& call : host.calls) EXPECT_EQ(call, "closeMixerPanel") << "unexpected " << call;
    EXPECT_TRUE(shell->isIdleExitArmed());
    // Nothing has been presented yet, so the short delay of five seconds applies.
    manual.advance(5);
    EXPECT_EQ(sentCaseNames().back(), "requestIdleShutdown");
}

TEST_F(UIShellCoreTest, CloseAllWindowsClosesEveryOpenWindowAndFreesMemory) {
    launch();
    deliver(M::ShowEQ{});
    deliver(M::ShowDiagnostics{});
    deliver(M::ShowHotKeys{});
    deliver(M::ShowOnboarding{1, true});
    deliver(M::ShowAbout{});
    // ShowHotKeys has no window of its own: it opens the settings window on the controls tab. The
    // five messages therefore match the five closes checked below.
    EXPECT_EQ(callCount("showSettingsWindow:controls"), 1u);
    EXPECT_EQ(callCount("showOnboardingWindow:1:recovery"), 1u);
    deliver(M::CloseAllWindows{});
    EXPECT_TRUE(host.windows.empty());
    for (const char* call : {"closeEQWindow", "closeWindow:diagnostics", "closeWindow:settings",
                             "closeWindow:onboarding", "closeWindow:about"})
        EXPECT_EQ(callCount(call), 1u) << call;
    // Memory is freed once for the whole message, not once for each closed window.
    EXPECT_EQ(memoryReliefs, 1);
    EXPECT_TRUE(shell->isIdleExitArmed());
}

TEST_F(UIShellCoreTest, ShutdownTearsDownOnceAndExitsWithZero) {
    launch();
    deliver(M::Shutdown{});
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(callCount("destroyMixerPanel"), 1u);
    EXPECT_EQ(callCount("removeKeyboardCommands"), 1u);
    EXPECT_FALSE(shell->channel()->isOpen());
    // Calls the teardown directly on a shell that is already torn down, as can happen when two
    // reasons to quit come together.
    shell->teardownAndExit();
    EXPECT_EQ(callCount("destroyMixerPanel"), 1u) << "a second teardown does nothing";
}

TEST_F(UIShellCoreTest, TheCoreClosingItsEndTearsDownAndExitsWithZero) {
    launch();
    peer.close();
    // The end of the channel has the same result as a Shutdown message, so the UI does not outlive
    // its core.
    manual.runUntilIdle();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(shell->isTornDown());
}

TEST_F(UIShellCoreTest, ACoreGoneBeforeTheLaunchFinishedStillEndsTheProgram) {
    make(false);
    peer.close();
    manual.runUntilIdle();
    // The disconnect comes before the launch has finished and ends nothing yet. It must not be
    // lost either: the exit follows once didFinishLaunching has run.
    EXPECT_TRUE(exits.empty());
    shell->didFinishLaunching();
    manual.runUntilIdle();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(shell->isTornDown());
}

TEST_F(UIShellCoreTest, ALanguageChangeRebuildsTheMenuAndRetitlesOpenWindowsOnce) {
    launch();
    deliver(M::ShowSettings{SettingsTab::audio});
    // The menu was built for this same language at launch, so a first snapshot alone is no reason
    // to rebuild it.
    deliver(M::Snapshot{snapshotWith("builtin_speakers", AppLanguage::system)});
    EXPECT_EQ(callCount("buildAppMenu:system"), 1u) << "an unchanged language rebuilds nothing";
    deliver(M::Snapshot{snapshotWith("builtin_speakers", AppLanguage::de)});
    EXPECT_EQ(callCount("buildAppMenu:de"), 1u);
    EXPECT_FALSE(host.windows[UIWindowKind::settings].title.empty());
    // Only the preset differs from the snapshot before, so the count for German stays at one.
    deliver(M::Snapshot{snapshotWith("builtin_flat", AppLanguage::de)});
    EXPECT_EQ(callCount("buildAppMenu:de"), 1u);
}

// Each open window takes its own title in the new language (the onboarding window the one of
// its mode); a closed window is not made by the retitling.
TEST_F(UIShellCoreTest, AfterALanguageChangeEachOpenWindowHasItsTitleInTheNewLanguage) {
    // Pairs the messages that open windows with the title key expected for each window kind that
    // is then open.
    struct Case {
        std::vector<CoreToUIMessage> opened;
        std::map<UIWindowKind, L10nKey> titles;
    };
    const Case cases[] = {
        {{M::ShowSettings{SettingsTab::general}, M::ShowDiagnostics{}, M::ShowAbout{}},
         {{UIWindowKind::settings, L10nKey::settingsWindowTitle},
          {UIWindowKind::diagnostics, L10nKey::diagnosticsWindowTitle},
          {UIWindowKind::about, L10nKey::aboutWindowTitle}}},
        {{M::ShowOnboarding{1, false}}, {{UIWindowKind::onboarding, L10nKey::onboardingWindowTitle}}},
        {{M::ShowOnboarding{1, true}, M::ShowAbout{}},
         {{UIWindowKind::onboarding, L10nKey::onboardingRecoveryTitle}, {UIWindowKind::about, L10nKey::aboutWindowTitle}}},
        {{M::ShowDiagnostics{}}, {{UIWindowKind::diagnostics, L10nKey::diagnosticsWindowTitle}}},
    };
    launch();
    for (AppLanguage language : {AppLanguage::de, AppLanguage::ja}) {
        for (const Case& c : cases) {
            // Goes back to English before each case. Without it the second case would start in the
            // target language already, and its snapshot would change nothing.
            deliver(M::Snapshot{snapshotWith("builtin_flat", AppLanguage::en)});
            // Windows of the previous case would otherwise be retitled as well and appear in the
            // result.
            host.windows.clear();
            for (const auto& m : c.opened) deliver(m);
            deliver(M::Snapshot{snapshotWith("builtin_flat", language)});
            std::map<UIWindowKind, std::string> expected, shown;
            for (const auto& [kind, key] : c.titles) expected[kind] = L10n::tr(key, language);
            for (const auto& [kind, window] : host.windows) shown[kind] = window.title;
            // Comparing whole maps also catches a window that the retitling made by itself, since
            // its kind is missing from the expected titles.
            EXPECT_EQ(shown, expected) << json::toRaw(language) << ", " << c.opened.size() << " opened";
        }
    }
}

TEST_F(UIShellCoreTest, ShowMixerTogglesAVisiblePanelAndKeepsTheNewAnchor) {
    launch();
    deliver(M::ShowMixer{{10, 20, 30, 22}, true});
    EXPECT_TRUE(host.mixerVisible);
    EXPECT_FALSE(shell->isIdleExitArmed());
    deliver(M::ShowMixer{{40, 20, 30, 22}, true});
    EXPECT_FALSE(host.mixerVisible);
    // The message that hides the panel still stores its anchor, so the x of 40 replaces the 10
    // from the first one.
    EXPECT_EQ(shell->lastMixerAnchorRect().x, 40);
    deliver(M::ShowMixer{{50, 20, 30, 22}, true});
    EXPECT_TRUE(host.mixerVisible) << "a hidden panel is presented again";
}

TEST_F(UIShellCoreTest, ADenialReArmsOnlyForTheAwaitedGeneration) {
    launch(true);
    manual.advance(5);
    const auto awaited = shell->awaitingShutdownApprovalGen();
    ASSERT_TRUE(awaited);
    // A number that was not asked for must leave the timer unarmed; only the denial of the awaited
    // request starts it again.
    deliver(M::DenyShutdown{*awaited + 5});
    EXPECT_FALSE(shell->isIdleExitArmed());
    deliver(M::DenyShutdown{*awaited});
    EXPECT_TRUE(shell->isIdleExitArmed());
    EXPECT_FALSE(shell->awaitingShutdownApprovalGen());
}

TEST_F(UIShellCoreTest, ResigningActiveClosesTheMixerUnlessItsMenuIsOpen) {
    launch();
    deliver(M::ShowMixer{{10, 20, 30, 22}, false});
    host.menuPresenting = true;
    shell->applicationDidResignActive();
    // The panel is still there after the queued work has run, so it is the open menu that keeps it
    // and not the delay.
    manual.runUntilIdle();
    EXPECT_TRUE(host.mixerVisible);
    host.menuPresenting = false;
    shell->applicationDidResignActive();
    EXPECT_TRUE(host.mixerVisible) << "the work runs on a later turn";
    manual.runUntilIdle();
    EXPECT_FALSE(host.mixerVisible);
}

TEST_F(UIShellCoreTest, ATrayToggleRightAfterDeactivationClosedThePanelLeavesItClosed) {
    launch();
    deliver(M::ShowMixer{{10, 20, 30, 22}, true});
    shell->applicationDidResignActive();
    manual.runUntilIdle();
    ASSERT_FALSE(host.mixerVisible);
    // The gap in which a toggle is absorbed lies between the two times used here: 0.2 seconds is
    // still inside it and 0.31 is outside.
    manual.advance(0.2);
    deliver(M::ShowMixer{{10, 20, 30, 22}, true});
    EXPECT_FALSE(host.mixerVisible) << "the click that deactivated us was the toggle";
    // The first toggle used up the absorption, so this one opens the panel although no time has
    // passed.
    deliver(M::ShowMixer{{10, 20, 30, 22}, true});
    EXPECT_TRUE(host.mixerVisible) << "the next click opens it";

    shell->applicationDidResignActive();
    manual.runUntilIdle();
    manual.advance(0.31);
    deliver(M::ShowMixer{{10, 20, 30, 22}, true});
    EXPECT_TRUE(host.mixerVisible) << "a later click is a new request";
    shell->applicationDidResignActive();
    manual.runUntilIdle();
    // The false flag asks to show the panel and not to toggle it, so it opens even directly after
    // the deactivation.
    deliver(M::ShowMixer{{10, 20, 30, 22}, false});
    EXPECT_TRUE(host.mixerVisible) << "only a toggle is absorbed";
}

TEST_F(UIShellCoreTest, BecomingActiveRefreshesTrustAndReportsTheReturnFromPrivacySettings) {
    launch();
    // Leaves a mark in the store that the privacy settings were opened from here; the next
    // activation reports the return and clears it.
    shell->store().openSystemAudioRecordingSettings();
    manual.runUntilIdle();
    const size_t beforeActivation = peer.received().size();
    shell->applicationDidBecomeActive();
    manual.runUntilIdle();
    const auto received = peer.received();
    std::vector<std::string> commands;
    // Starts behind the frames sent before the activation and skips those that are not commands,
    // so the comparison checks exactly these two and their order.
    for (size_t i = beforeActivation; i < received.size(); ++i)
        if (const auto* c = std::get_if<UIToCoreMessage::Command>(&received[i].value))
            commands.emplace_back(c->command.caseName());
    EXPECT_EQ(commands, (std::vector<std::string>{"refreshAccessibilityTrust", "notifyReturnedFromPrivacySettings"}));
    EXPECT_FALSE(shell->store().didOpenPrivacySettingsFromUI());
}

TEST_F(UIShellCoreTest, TheFirstSnapshotAfterAPrewarmLaunchBuildsTheMixerWithoutShowingItOnce) {
    launch(true);
    deliver(M::Snapshot{snapshotWith("builtin_speakers")});
    EXPECT_EQ(callCount("showMixerPanel"), 1u);
    // The host is asked for the panel once, yet the panel stays hidden. That is why the idle timer
    // keeps running for a program that was only prewarmed.
    EXPECT_FALSE(host.mixerVisible);
    EXPECT_TRUE(shell->isIdleExitArmed()) << "building the panel shows nothing";
    deliver(M::Snapshot{snapshotWith("builtin_flat")});
    EXPECT_EQ(callCount("showMixerPanel"), 1u);
}

TEST_F(UIShellCoreTest, APanelShownBeforeTheApprovalKeepsTheProgramAndClosingItArmsTheLongerDelay) {
    launch(true);
    manual.advance(5.0);
    ASSERT_EQ(sentCaseNames().back(), "requestIdleShutdown");
    deliver(M::ShowMixer{IPCAnchorRect{100, 0, 20, 20}, false});
    ASSERT_TRUE(shell->hasVisibleUI());
    // Generation 2 was the number of the pending request. Showing the panel moved the count on, so
    // this approval no longer fits and the program stays.
    deliver(M::ApproveShutdown{2});
    EXPECT_TRUE(exits.empty()) << "showing the panel made the request stale";

    // Closing through the fake does not tell the shell, so the test starts the idle timer itself.
    host.closeMixerPanel();
    shell->scheduleIdleExit();
    const size_t sent = peer.received().size();
    manual.advance(11.9);
    EXPECT_EQ(peer.received().size(), sent);
    manual.advance(0.1);
    ASSERT_EQ(sentCaseNames().back(), "requestIdleShutdown");
    // The number is read from the new request, because showing the panel and arming again have
    // raised it since the first one.
    const auto& request = std::get<UIToCoreMessage::RequestIdleShutdown>(peer.received().back().value);
    deliver(M::ApproveShutdown{request.generation});
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(UIShellCoreTest, AMinimisedEditorCountsAsVisibleAndArmsNothing) {
    launch();
    host.showEQWindow();
    // Not visible but minimised: the user can still bring the window back, so the program must not
    // ask to leave.
    host.windows[UIWindowKind::editor].visible = false;
    host.windows[UIWindowKind::editor].miniaturized = true;
    EXPECT_TRUE(shell->hasVisibleUI());
    shell->scheduleIdleExit();
    EXPECT_FALSE(shell->isIdleExitArmed());
}

TEST_F(UIShellCoreTest, ACommandFromTheStoreReachesTheCoreNumberedAndAnOlderSnapshotDoesNotUndoIt) {
    launch();
    CoreStateSnapshot s = snapshotWith("builtin_flat");
    // The store counts on from the number the core acknowledged, so after 40 the next command is
    // 41.
    s.ackedClientSeq = 40;
    s.masterVolume = 0.8f;
    deliver(M::Snapshot{s});
    shell->store().setMasterVolume(0.3f);
    manual.runUntilIdle();
    const auto& command = std::get<UIToCoreMessage::Command>(peer.received().back().value);
    EXPECT_EQ(command.clientSeq, 41u);
    EXPECT_EQ(command.command, UICommand(UICommand::SetMasterVolume{0.3f}));

    // This snapshot still acknowledges 40 and carries 0.8, so it was made before command 41.
    // Applying its volume would make the slider jump back from 0.3.
    deliver(M::Snapshot{s});
    EXPECT_FLOAT_EQ(shell->store().masterVolume(), 0.3f);
    // With 41 acknowledged the core has seen the command, so its own value of 0.31 replaces the
    // local 0.3.
    s.ackedClientSeq = 41;
    s.masterVolume = 0.31f;
    deliver(M::Snapshot{s});
    EXPECT_FLOAT_EQ(shell->store().masterVolume(), 0.31f);
}
