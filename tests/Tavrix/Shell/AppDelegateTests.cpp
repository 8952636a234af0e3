/*
 * Runs the app delegate through whole launches on simulated hardware, with a scripted child
 * process as the UI, and checks what reaches that child, the status items, the log and a temporary
 * home. A test writes the settings file before launch, since launch reads it, and sets the child's
 * script before the child starts. Delayed work in the delegate moves on with manual.advance,
 * whereas anything that depends on the child is awaited with pumpUntil or waitForFrame. Frames are
 * looked up by the child's process ID, so a test fetches child() after the call that starts it.
 */
#include "FakeUIHarness.hpp"

#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/HotKeys/SimulatedHotKeyRegistrar.hpp"
#include "Platform/ServiceManagement/FakeLoginItemService.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "Tavrix/Shell/AppDelegate.hpp"
#include "Tavrix/Shell/SimulatedStatusBar.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"
#include "TestSupport/EQCoreControllerTestAccess.hpp"

namespace tavrix::testing {
namespace {

using M = CoreToUIMessage;

/// The delegate of a launch with the given arguments, on the default simulated machine, under
/// manual dispatch, in a temporary home, with the fake UI program in its bundle and a simulated
/// status bar and hot-key registrar.
class Delegate : public FakeUIHarness {
public:
    void SetUp() override {
        FakeUIHarness::SetUp();
        installHelper();
        // This is the default script; a test that needs more replaces it before the child starts.
        script({"ready"});
        home = root / "home";
        // writeMixer opens a file in this folder before any launch, and an ofstream would not
        // create the folder.
        fs::create_directories(AppIdentity::appSupportDirectory(home));
        homeScope.emplace(home);
    }

    void TearDown() override {
        // A test may have ended or dropped the delegate itself, so both are checked to keep the
        // quit sequence from running twice.
        if (delegate && !delegate->isTerminated()) delegate->applicationWillTerminate();
        delegate.reset();
        // Work still queued after the delegate is gone runs here, while the temporary home is
        // still in force.
        manual.runUntilIdle();
        homeScope.reset();
        FakeUIHarness::TearDown();
    }

    void writeMixer(const std::string& json) const {
        std::ofstream(AppIdentity::mixerFileURL(home)) << json;
    }

    /// Creates the delegate and runs its launch; the deferred start has run on return.
    void launch(std::vector<std::string> arguments) {
        // Takes the place of argv[0], so tests pass just the arguments that matter.
        arguments.insert(arguments.begin(), "/Applications/Tavrix.app/Contents/MacOS/Tavrix");
        AppDelegate::Environment environment{home, arguments, statusBar, registrar, nullptr, trust, workspace,
                                             table, loginItems, bundle};
        // The request is counted and not acted on, so a test that wants the quit sequence calls
        // applicationWillTerminate itself.
        environment.requestTerminate = [this] { ++terminateRequests; };
        environment.log = [this](std::string_view line) { lines.emplace_back(line); };
        environment.disableLog = [this] { ++logDisables; };
        environment.installSignalSources = false;
        environment.ownPID = [this] { return hw->ownPID(); };
        environment.supervisor.ownSignature =
            []() -> Result<security::SigningInformation, security::CodeSignatureError> {
            return makeErr(security::CodeSignatureError::notInBundle);
        };
        environment.adjustCoreEnvironment = [this](EQCoreController::Environment& core) {
            // The core logs into the same list as the delegate, so hasLine finds the lines of
            // either.
            core.log = [this](std::string_view line) { lines.emplace_back(line); };
            core.releaseFreeMemory = [] {};
            core.isRunningFromAppBundle = [] { return true; };
        };
        delegate = AppDelegate::create(std::move(environment));
        delegate->applicationDidFinishLaunching();
        manual.runUntilIdle();
    }

    pid_t child() const { return delegate->uiHelper().childPID(); }
    bool hasLine(std::string_view line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    bool hasLineContaining(std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }
    // Frames of other types are skipped, so the order is kept within one type but lost between
    // types. The result covers everything the child has received so far, not just what is new
    // since the last call.
    template <class C> std::vector<C> received(pid_t pid) const {
        std::vector<C> found;
        for (const auto& m : framesReceived(pid))
            if (const auto* c = std::get_if<C>(&m.value)) found.push_back(*c);
        return found;
    }
    /// Waits until the child has received a frame of type C.
    template <class C> bool waitForFrame(pid_t pid) {
        return pumpUntil([&] { return !received<C>(pid).empty(); });
    }

    // The order of these members matters: installed and bridge are built from hw, workspace and
    // table, and members are destroyed in reverse, so the bridge goes before the objects it was
    // given.
    std::shared_ptr<coreaudio::SimulatedHardware> hw = std::make_shared<coreaudio::SimulatedHardware>();
    coreaudio::ScopedAudioHardware installed{hw};
    std::shared_ptr<workspace::SimulatedWorkspace> workspace = std::make_shared<workspace::SimulatedWorkspace>();
    std::shared_ptr<process::SimulatedProcessInformation> table = std::make_shared<process::SimulatedProcessInformation>();
    coreaudio::MachineWorkspaceBridge bridge{*hw, *workspace, table.get()};
    fs::path home;
    std::optional<ScopedHomeDirectory> homeScope;
    SimulatedStatusBar statusBar;
    std::shared_ptr<hotkeys::SimulatedHotKeyRegistrar> registrar = std::make_shared<hotkeys::SimulatedHotKeyRegistrar>();
    accessibility::SimulatedAccessibilityTrust trust;
    servicemanagement::FakeLoginItemService loginItems;
    std::vector<std::string> lines;
    int terminateRequests = 0;
    int logDisables = 0;
    std::shared_ptr<AppDelegate> delegate;
};

// This and newUserMixer differ in onboardingCompleted alone, which decides whether a plain launch
// opens the mixer or the onboarding.
constexpr std::string_view onboardedMixer =
    R"({"configVersion":2,"rules":{},"allowExternalURLAutomation":true,"onboardingCompleted":true})";
constexpr std::string_view newUserMixer =
    R"({"configVersion":2,"rules":{},"allowExternalURLAutomation":true,"onboardingCompleted":false})";

TEST_F(Delegate, ABackgroundLaunchStartsTheCoreAndShowsNothing) {
    writeMixer(std::string(newUserMixer));
    launch({"--background"});
    EXPECT_TRUE(delegate->hasStartedEngine());
    EXPECT_TRUE(delegate->core().state().didStartEngineProcessing) << "no onboarding is waited for";
    // One second is well past the delay of about 0.12 s after which a launch without --background
    // opens a window, so no child now means none was scheduled.
    manual.advance(1.0);
    EXPECT_EQ(child(), 0);
    // Item 0 is the mixer's and item 1 the equalizer's; the other tests rely on this order.
    ASSERT_EQ(statusBar.items.size(), 2u);
    EXPECT_TRUE(statusBar.items[0]->image.has_value()) << "the items are drawn";
    EXPECT_NE(delegate->localIPCServer(), nullptr);
}

// The parameter is the saved showEQMenuIcon value, so the toggle below is tried in both
// directions.
class StatusItemsAtLaunch : public Delegate, public ::testing::WithParamInterface<bool> {};

TEST_P(StatusItemsAtLaunch, TheMixerItemShowsOnceDrawnAndTheEqualizerItemFollowsItsSetting) {
    const bool showEQ = GetParam();
    // Gives the position of the first call with that name. A name that was not called gives the
    // length of the list, which sorts after every real call.
    const auto firstCall = [](const SimulatedStatusItem& item, const std::string& name) {
        return std::find(item.calls.begin(), item.calls.end(), name) - item.calls.begin();
    };
    writeMixer(R"({"configVersion":2,"rules":{},"onboardingCompleted":true,"showEQMenuIcon":)" +
               std::string(showEQ ? "true" : "false") + "}");
    launch({"--background"});
    ASSERT_EQ(statusBar.items.size(), 2u);
    const SimulatedStatusItem& mixer = *statusBar.items[0];
    SimulatedStatusItem& eq = *statusBar.items[1];
    EXPECT_EQ(mixer.visible, true);
    EXPECT_LT(firstCall(mixer, "setImage"), firstCall(mixer, "setVisible")) << "drawn, then shown";
    EXPECT_EQ(eq.visible, showEQ);
    ASSERT_FALSE(eq.calls.empty());
    EXPECT_EQ(eq.calls.back(), "setVisible") << "the equalizer item is drawn before its visibility is set";

    // Clearing the record leaves just the calls caused by the command, which shows that changing
    // the setting switches visibility without drawing the item again.
    eq.calls.clear();
    delegate->core().handleCommand(1, UICommand::SetShowEQMenuIcon{!showEQ});
    manual.runUntilIdle();
    EXPECT_EQ(eq.visible, !showEQ);
    EXPECT_EQ(eq.calls, std::vector<std::string>{"setVisible"});
    EXPECT_EQ(mixer.visible, true);
}

INSTANTIATE_TEST_SUITE_P(EqualizerItemSetting, StatusItemsAtLaunch, ::testing::Bool());

TEST_F(Delegate, AFirstLaunchShowsOnboardingAtStepZeroAFifthOfASecondLaterWithProcessingOff) {
    // No settings file is written, and its absence counts as a first launch.
    launch({});
    EXPECT_FALSE(delegate->core().state().didStartEngineProcessing);
    // The delay is bracketed: no child after 0.11 s, and one after 0.11 + 0.02 = 0.13 s.
    manual.advance(0.11);
    EXPECT_EQ(child(), 0);
    manual.advance(0.02);
    const pid_t pid = child();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForFrame<M::ShowOnboarding>(pid));
    EXPECT_EQ(received<M::ShowOnboarding>(pid), (std::vector<M::ShowOnboarding>{{0, false}}));
    EXPECT_TRUE(received<M::ShowMixer>(pid).empty());
}

TEST_F(Delegate, WithProcessingDeferredByOnboardingTheEditorShownAloneStartsIt) {
    launch({});
    ASSERT_FALSE(delegate->core().state().didStartEngineProcessing);
    ASSERT_FALSE(delegate->core().state().engine->desiredOn());
    // Nothing is advanced between this call and the checks, so showing the editor has to start
    // processing and the child before it returns.
    delegate->showEQ(false);
    EXPECT_TRUE(delegate->core().state().didStartEngineProcessing);
    EXPECT_TRUE(delegate->core().state().engine->desiredOn());
    const pid_t pid = child();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(waitForFrame<M::ShowEQ>(pid));
}

TEST_F(Delegate, ALaterLaunchShowsTheMixerAnchoredBelowTheTopRightOfTheScreenWithoutAnItemRect) {
    writeMixer(std::string(onboardedMixer));
    launch({});
    manual.advance(0.12);
    const pid_t pid = child();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForFrame<M::ShowMixer>(pid));
    const auto shown = received<M::ShowMixer>(pid);
    ASSERT_EQ(shown.size(), 1u);
    // The simulated item has no rect here, so the fallback is used: x = 1280 - 180 = 1100, y =
    // 800, size 28 by 22.
    EXPECT_EQ(shown[0].anchor, (IPCAnchorRect{1280 - 180, 800, 28, 22}));
    EXPECT_FALSE(shown[0].toggleIfVisible);
    EXPECT_TRUE(received<M::ShowOnboarding>(pid).empty());
}

TEST_F(Delegate, TheMixerIsAnchoredAtTheItemWhenItHasARectAndAtTheScreenWhenItIsTooSmall) {
    writeMixer(std::string(onboardedMixer));
    launch({"--background"});
    // The item does have a rect, but a width of 1 is treated as unusable and gives the fallback
    // anchor. The 24 wide rect set afterwards is passed on unchanged.
    statusBar.items[0]->rect = IPCAnchorRect{900, 1050, 1, 22};
    delegate->showMixer(false);
    statusBar.items[0]->rect = IPCAnchorRect{900, 1050, 24, 22};
    delegate->showMixer(true);
    const pid_t pid = child();
    ASSERT_TRUE(pumpUntil([&] { return received<M::ShowMixer>(pid).size() == 2; }));
    const auto shown = received<M::ShowMixer>(pid);
    EXPECT_EQ(shown[0].anchor, (IPCAnchorRect{1100, 800, 28, 22}));
    EXPECT_EQ(shown[1].anchor, (IPCAnchorRect{900, 1050, 24, 22}));
    EXPECT_TRUE(shown[1].toggleIfVisible);
}

TEST_F(Delegate, AStartupURLStartsProcessingWithoutOnboardingAndRunsWithTheSourceURL) {
    writeMixer(std::string(newUserMixer));
    launch({"tavrix://open-diagnostics"});
    EXPECT_TRUE(delegate->core().state().didStartEngineProcessing)
        << "start was told no onboarding is needed";
    EXPECT_TRUE(hasLine("Handling URL command (url): tavrix://open-diagnostics"));
    const pid_t pid = child();
    ASSERT_GT(pid, 0);
    // Moves past the point where a plain launch would open a window, so that the missing
    // onboarding and mixer frames below mean something.
    manual.advance(1.0);
    ASSERT_TRUE(waitForFrame<M::ShowDiagnostics>(pid));
    EXPECT_TRUE(received<M::ShowOnboarding>(pid).empty());
    EXPECT_TRUE(received<M::ShowMixer>(pid).empty());
}

TEST_F(Delegate, OfNineStartupURLsEightAreKeptAndAnOversizedOneTakesNoPlace) {
    writeMixer(std::string(onboardedMixer));
    // The text before the padding is 30 characters long, so 2019 more make 2049. This URL comes
    // first on purpose: if it took one of the eight places, n=8 would be the one missing.
    std::vector<std::string> arguments{"tavrix://open-diagnostics?pad=" + std::string(2049 - 30, 'x')};
    ASSERT_EQ(arguments[0].size(), 2049u);
    for (int i = 1; i <= 9; ++i)
        arguments.push_back("tavrix://open-diagnostics?n=" + std::to_string(i));
    launch(arguments);
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(hasLine("Handling URL command (url): tavrix://open-diagnostics?n=" + std::to_string(i))) << i;
    EXPECT_FALSE(hasLineContaining("n=9"));
    EXPECT_FALSE(hasLineContaining("pad="));
    EXPECT_FALSE(hasLineContaining("rate-limited")) << "the ninth never reached the gate";
}

TEST_F(Delegate, AfterTheUIExitsTheNextChildStartsAtAcknowledgementZeroWithHotKeysBackAndNothingVisible) {
    writeMixer(std::string(onboardedMixer));
    // The child reports an open popover and a visible editor, then stays alive until signalled and
    // exits with status 0. Those two flags are what the core has to clear once the child is gone.
    script({"ready", "send " + std::string(R"({"visibilityChanged":{"popoverOpen":true,"editorVisible":true,"editorOccluded":false}})"),
            "wait", "exit 0"});
    launch({"--background"});
    // This is the full set of shortcuts; the same count is expected again after the child exits
    // while they are suspended.
    ASSERT_EQ(registrar->registered().size(), 5u);

    delegate->showMixer(false);
    const pid_t first = child();
    ASSERT_TRUE(waitForEvent(first, "start"));
    ASSERT_TRUE(pumpUntil([&] { return delegate->core().state().isPopoverOpen; }));
    delegate->core().handleCommand(6, UICommand::SetHotKeysSuspended{true});
    EXPECT_TRUE(registrar->registered().empty()) << "suspended while a shortcut is recorded";
    delegate->core().handleCommand(7, UICommand::RefreshLoginItemStatus{});
    ASSERT_EQ(delegate->core().makeSnapshot().ackedClientSeq, 7u);

    manual.advance(3.0); // past the window in which a crash replays the request
    signalChild(first);
    // Both conditions are needed: the process has ended, and the delegate has noticed and
    // forgotten its ID.
    ASSERT_TRUE(pumpUntil([&] { return child() == 0 && isGone(first); }));
    EXPECT_FALSE(delegate->core().state().isPopoverOpen);
    EXPECT_FALSE(delegate->core().state().isEditorOpen);
    EXPECT_EQ(registrar->registered().size(), 5u);
    EXPECT_FALSE(delegate->areHotKeysSuspended());

    // Without the new script the second child would again report its windows as visible.
    script({"ready"});
    // A command numbered 9 is handled while no UI runs. The next child counts its own commands
    // from the start, so its first snapshot must show 0 and neither 7 nor 9.
    delegate->core().handleCommand(9, UICommand::RefreshLoginItemStatus{});
    delegate->showEQ(false);
    const pid_t second = child();
    ASSERT_GT(second, 0);
    ASSERT_TRUE(waitForFrame<M::Snapshot>(second));
    EXPECT_EQ(received<M::Snapshot>(second).front().value.ackedClientSeq, 0u);
}

TEST_F(Delegate, ABackupPayloadWithNoUIRunningIsDroppedAndNotRepeatedLater) {
    writeMixer(std::string(onboardedMixer));
    launch({"--background"});
    // The callbacks are called directly on the core's state, so no real export or import has to
    // run.
    test::heldState(delegate->core()).onBackupExportReady(BinaryData{{1, 2, 3}}, "settings.tavrix-backup");
    test::heldState(delegate->core()).onBackupImportResult(true, "Imported");
    manual.runUntilIdle();
    EXPECT_EQ(child(), 0) << "a plain send never starts the UI";

    delegate->showEQ(false);
    const pid_t pid = child();
    ASSERT_TRUE(waitForFrame<M::ShowEQ>(pid));
    manual.runUntilIdle();
    // This result serves as a marker. Had the earlier payload or the "Imported" result been held
    // for the next child, they would show up beside it in the checks below.
    test::heldState(delegate->core()).onBackupImportResult(false, "Later");
    ASSERT_TRUE(waitForFrame<M::BackupImportResult>(pid));
    EXPECT_TRUE(received<M::BackupExportPayload>(pid).empty());
    EXPECT_EQ(received<M::BackupImportResult>(pid), (std::vector<M::BackupImportResult>{{false, "Later"}}));
}

TEST_F(Delegate, ARequestToShowTheMixerFromTheUIKeepsAnOpenPopoverOpen) {
    writeMixer(std::string(onboardedMixer));
    // The child asks for the mixer as soon as it is ready, so it gets two ShowMixer frames, one
    // from the call below and one in answer. A toggling answer would close the popover it already
    // has open.
    script({"ready", "send " + std::string(R"({"requestShowMixer":{}})")});
    launch({"--background"});
    delegate->showMixer(false);
    const pid_t pid = child();
    ASSERT_TRUE(pumpUntil([&] { return received<M::ShowMixer>(pid).size() == 2; }));
    for (const auto& shown : received<M::ShowMixer>(pid))
        EXPECT_FALSE(shown.toggleIfVisible);
}

TEST_F(Delegate, TheQuitSequenceStopsTheServerEndsTheUIAndSavesTheSettings) {
    writeMixer(std::string(onboardedMixer));
    launch({"--background"});
    delegate->showEQ(false);
    const pid_t pid = child();
    ASSERT_TRUE(waitForFrame<M::ShowEQ>(pid));
    // Launching may already have written this file, so it is removed to make sure that finding it
    // later proves the quit saved it.
    fs::remove(AppIdentity::presetsFileURL(home));

    delegate->applicationWillTerminate();
    // Checked without pumping, so the quit sequence must not return before the child has ended.
    EXPECT_TRUE(isGone(pid));
    // symlink_status looks at the entry itself, so even a dangling link left at the socket's path
    // would fail the check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(AppIdentity::localIPCSocketURL(home))));
    EXPECT_TRUE(fs::exists(AppIdentity::presetsFileURL(home)));
    EXPECT_TRUE(registrar->registered().empty());
    EXPECT_FALSE(registrar->isHandlerInstalled());
}

TEST_F(Delegate, TheCoresQuitRequestAndTheMenusQuitAskTheApplicationToTerminate) {
    launch({"--background"});
    delegate->core().handleCommand(1, UICommand::QuitApplication{});
    ASSERT_EQ(statusBar.items.size(), 2u);
    statusBar.items[0]->click(StatusItemMouseButton::right);
    const auto& menu = statusBar.items[0]->openedMenus.back();
    const auto quit = std::find_if(menu.begin(), menu.end(),
                                   [](const StatusMenuItem& i) { return i.action == StatusItemMenuAction::menuQuit; });
    ASSERT_NE(quit, menu.end());
    // A choice is given as a path of indexes, here the position of the quit item in the top level
    // of the menu.
    ASSERT_TRUE(statusBar.items[0]->choose({size_t(quit - menu.begin())}));
    // One request comes from the command and one from the menu.
    EXPECT_EQ(terminateRequests, 2);
}

TEST_F(Delegate, ACommandFromTheUIIsPerformedAndAcknowledgedByTheNextSnapshotAndRedrawsTheItems) {
    writeMixer(std::string(onboardedMixer));
    script({"ready", "send " + std::string(R"({"command":{"clientSeq":4,"command":{"setEnabled":{"_0":false}}}})")});
    launch({"--background"});
    // An alpha that was never set reads as -1, so setting it for the first time also counts as a
    // change.
    const double alphaBefore = statusBar.items[0]->alpha.value_or(-1);
    delegate->showEQ(false);
    const pid_t pid = child();
    // Snapshots sent before the command was handled carry a lower number, so the wait looks at the
    // latest one until it acknowledges 4.
    ASSERT_TRUE(pumpUntil([&] {
        const auto snapshots = received<M::Snapshot>(pid);
        return !snapshots.empty() && snapshots.back().value.ackedClientSeq == 4;
    }));
    EXPECT_FALSE(received<M::Snapshot>(pid).back().value.isOn);
    EXPECT_FALSE(delegate->core().state().isOn);
    EXPECT_NE(statusBar.items[0]->alpha.value_or(-1), alphaBefore) << "the paused mixer item is dimmed";
}

TEST_F(Delegate, RoutePeaksAndTheDiagnosticsReportAreAnsweredWithTheFlagsAsked) {
    writeMixer(std::string(onboardedMixer));
    script({"ready", "send " + std::string(R"({"requestRoutePeaks":{}})"),
            "send " + std::string(R"({"requestDiagnostics":{"includeNames":true,"copyToClipboard":false}})")});
    launch({"--background"});
    delegate->showEQ(false);
    const pid_t pid = child();
    // The peaks were asked for before the report, so once the report has arrived the answer to the
    // first request is expected to be there too.
    ASSERT_TRUE(waitForFrame<M::DiagnosticsReport>(pid));
    EXPECT_EQ(received<M::RoutePeaks>(pid).size(), 1u);
    const auto report = received<M::DiagnosticsReport>(pid).front();
    EXPECT_TRUE(report.includeNames);
    EXPECT_FALSE(report.copyToClipboard);
    EXPECT_EQ(report.report.deviceName, delegate->core().state().currentDeviceName);
    EXPECT_TRUE(report.knownDeviceNames.empty()) << "the name lists travel only with a clipboard copy";
}

TEST_F(Delegate, ALostCapturePermissionReopensOnboardingAtItsPermissionStep) {
    writeMixer(std::string(onboardedMixer));
    launch({"--background"});
    // With no child running beforehand, the one found below must have been started by the
    // permission error.
    ASSERT_EQ(child(), 0);
    delegate->core().state().engine->state().onHardTCCPermissionError(-66748);
    const pid_t pid = child();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForFrame<M::ShowOnboarding>(pid));
    // A first launch sends step 0 with false; a lost permission sends step 1 with true.
    EXPECT_EQ(received<M::ShowOnboarding>(pid), (std::vector<M::ShowOnboarding>{{1, true}}));
}

TEST_F(Delegate, FinishingOnboardingOpensTheMixerATenthOfASecondLaterOnlyWhenAsked) {
    for (bool openMixer : {true, false}) {
        SCOPED_TRACE(openMixer);
        // Both rounds share one home folder and the first finishes onboarding, so the settings are
        // put back to a new user's each time.
        writeMixer(std::string(newUserMixer));
        launch({});
        manual.advance(0.2);
        const pid_t pid = child();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitForFrame<M::ShowOnboarding>(pid));

        delegate->core().handleCommand(1, UICommand::CompleteOnboarding{openMixer});
        EXPECT_TRUE(delegate->core().state().didStartEngineProcessing);
        // The delay is bracketed again: no mixer after 0.09 s, and one after 0.09 + 0.02 = 0.11 s
        // if it was asked for.
        manual.advance(0.09);
        delegate->showEQ(false); // a marker: frames arrive in order
        ASSERT_TRUE(waitForFrame<M::ShowEQ>(pid));
        EXPECT_TRUE(received<M::ShowMixer>(pid).empty()) << "not before the delay";
        manual.advance(0.02);
        delegate->showEQ(false);
        // The second marker makes the count below reliable for the false round as well, where no
        // mixer frame can be awaited.
        ASSERT_TRUE(pumpUntil([&] { return received<M::ShowEQ>(pid).size() == 2; }));
        EXPECT_EQ(received<M::ShowMixer>(pid).size(), openMixer ? 1u : 0u);

        delegate->applicationWillTerminate();
        delegate.reset();
        manual.runUntilIdle();
        // The old child has to be gone before the next round launches another.
        ASSERT_TRUE(pumpUntil([&] { return isGone(pid); }));
    }
}

TEST_F(Delegate, OnlyTheQuitThatEndsACleanUninstallSilencesTheLog) {
    writeMixer(std::string(onboardedMixer));
    launch({"--background"});
    delegate->applicationWillTerminate();
    EXPECT_EQ(logDisables, 0) << "an ordinary quit keeps logging to the end";
    delegate.reset();
    manual.runUntilIdle();

    // The second launch uses the same fixture, so the counters carry on from the first;
    // logDisables is still 0 at this point.
    writeMixer(std::string(onboardedMixer));
    launch({"--background"});
    delegate->core().handleCommand(1, UICommand::PrepareForCleanUninstall{false});
    // The uninstall's request to quit is expected within this time, and the test then runs the
    // quit sequence itself.
    manual.advance(0.2);
    EXPECT_EQ(terminateRequests, 1) << "the uninstall asks to quit";
    delegate->applicationWillTerminate();
    // The quit call is the same as in the first round; what differs is the uninstall command
    // handled before it.
    EXPECT_EQ(logDisables, 1);
}

} // namespace
} // namespace tavrix::testing
