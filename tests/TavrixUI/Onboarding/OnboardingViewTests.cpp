/*
 * Tests the onboarding window in two settings: opened by the real shell for a fake core, and as a
 * bare OnboardingView with recording callbacks. In the first, a ShowOnboarding message travels
 * from the peer through the shell to the host, which opens the window; clicks come back to the
 * peer as commands. That traffic runs on a manual dispatcher, so a test has to drain it before it
 * looks at the result. Store state is set directly with givenCoreChange instead of by messages.
 * Page transitions have no length here, so a click's new page can be checked at once.
 */
#include "TavrixUI/Onboarding/OnboardingView.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/UIBundleScope.hpp"
#include "TavrixUI/Onboarding/CalibrationCard.hpp"
#include "TavrixUI/Onboarding/HeadphoneCard.hpp"
#include "TavrixUI/Onboarding/Model/OnboardingViewModel.hpp"
#include "TavrixUI/Onboarding/OnboardingStyle.hpp"
#include "TavrixUI/Onboarding/PermissionPage.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavrix;
namespace fs = std::filesystem;
using M = CoreToUIMessage;
using S = AudioPermissionProbeStatus;
using tavrix::test::givenCoreChange;

namespace {

ReferenceProfileEntry fixtureProfile() {
    ReferenceProfileEntry e;
    e.id = "macbook_air_13";
    e.brand = "Tavrix Studio";
    // The calibration card builds its title from this: "Tuned for MacBook Air 13".
    e.model = "MacBook Air 13";
    e.category = ReferenceProfileCategory::macbook;
    e.filters = {ReferenceProfileFilter{}};
    return e;
}

// The length is a static shared by the views of the process. Zero lets a page change finish at
// once, and the destructor sets 300 milliseconds for tests that run later.
struct TransitionsOff {
    TransitionsOff() { OnboardingView::transitionMilliseconds = 0; }
    ~TransitionsOff() { OnboardingView::transitionMilliseconds = 300; }
};

/// The onboarding window in the program: a scripted core, the host and the shell.
class OnboardingWindowTest : public ::testing::Test {
protected:
    OnboardingWindowTest() {
        profiles.detectMacProfile = [] { return std::optional(fixtureProfile()); };
        profiles.clearCatalogCache = [] {};
        // The shared source belongs to the process. It is replaced before the shell exists, so the
        // view the shell opens finds the fixed profile and not one for the computer the test runs
        // on.
        saved = OnboardingProfileSource::shared();
        OnboardingProfileSource::shared() = profiles;
        UIShellEnvironment env;
        // Handlers would be installed for the whole test process.
        env.installSignalHandlers = false;
        shell = UIShellCore::make(peer.takeUIEnd(), nullptr, false, host, hud, std::move(env));
        // Shell and host need each other: the shell is made with a reference to the host, and the
        // host learns of the shell afterwards, before launching can open anything.
        host.attach(shell);
        shell->didFinishLaunching();
        manual.runUntilIdle();
        // Fixed because tests compare literal English texts such as "Step 2 of 2".
        givenCoreChange(store(), [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
    }
    ~OnboardingWindowTest() override {
        // Other tests in this process read the same shared source.
        OnboardingProfileSource::shared() = saved;
        fs::remove_all(framesFile.parent_path());
    }

    EQStore& store() { return shell->store(); }
    // Returns after the queue is drained, so the window is open, or an open one has turned to the
    // step, when the caller looks at it.
    void show(int64_t step, bool recovery) {
        peer.send(M::ShowOnboarding{step, recovery});
        manual.runUntilIdle();
    }
    // Looked up at the call and not kept, because a test may close the window and open another;
    // null while there is none.
    OnboardingView* view() const {
        QWidget* w = host.window(UIWindowKind::onboarding);
        return w ? w->findChild<OnboardingView*>() : nullptr;
    }
    // Drains the queue first, so commands sent by the last click are included. The result reaches
    // back to the start of the test: a test compares totals, or subtracts an earlier count.
    std::vector<UICommand> commands() {
        manual.runUntilIdle();
        std::vector<UICommand> out;
        for (const auto& m : peer.received())
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) out.push_back(c->command);
        return out;
    }
    template <class C> std::vector<C> sent() {
        std::vector<C> out;
        for (const UICommand& c : commands())
            if (const auto* v = std::get_if<C>(&c.value)) out.push_back(*v);
        return out;
    }
    /// The verification the permission step starts heard its chime.
    void verificationHeardAudio() {
        // Entering the permission step starts a verification, which turns even a granted status to
        // checking. Tests that need the granted page therefore call this after show(), not before.
        givenCoreChange(store(), [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::granted; });
    }
    void builtInSpeakers() {
        AudioDeviceInfo d;
        // The list entry and defaultOutputDeviceID carry the same id; with different ones the
        // output would not count as the built-in speakers.
        d.id = 41;
        d.isBuiltIn = true;
        d.name = "MacBook Air Speakers";
        test::givenCoreChange(store(), [&](CoreStateSnapshot& core) {
            core.outputDevices = {d};
            core.defaultOutputDeviceID = 41;
            core.currentDeviceName = "MacBook Air Speakers";
        });
    }

    // The order matters: members are destroyed from the bottom up, so the fixture lets go of the
    // shell while the peer, the host, the dispatcher and the bundle are still there. In the same
    // way framesFile comes before the store made from it, and that before the host.
    test::UIBundleScope bundle;
    TransitionsOff transitionsOff;
    OnboardingProfileSource profiles;
    OnboardingProfileSource saved;
    dispatch::ManualDispatch manual;
    // The process id keeps test programs running at the same time out of each other's directory,
    // which the destructor removes whole.
    fs::path framesFile = fs::temp_directory_path() / ("tavrix-onb-" + std::to_string(::getpid())) / "Frames.json";
    WindowFrameStore frames{framesFile};
    ShellWindowHost host{frames};
    test::FakeCorePeer peer;
    HUDToastController hud{test::fakeToastPanels(std::make_shared<test::FakeToastPanels>()), nullptr};
    std::shared_ptr<UIShellCore> shell;
};

} // namespace

TEST_F(OnboardingWindowTest, TheRequestedStepOpensAndTheFirstVerificationLeavesOnceOnThePermissionStep) {
    // 5 is brought down to the permission step, and this first showing starts the one verification
    // the test counts at its end.
    show(5, false);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->model().step(), 1);
    show(1, false);
    view()->backButton()->click();
    EXPECT_EQ(view()->model().step(), 0);
    // Puts back the status that would start a verification, so the next visit is held back by the
    // window's memory and not by a running check.
    test::givenCoreChange(store(),
                          [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::idle; });
    view()->continueButton()->click();
    EXPECT_EQ(sent<UICommand::PlayPermissionVerificationChime>().size(), 1u);
    // The page starts the verification with its chime, not the plain probe, which can report a
    // grant where no audio arrives.
    EXPECT_TRUE(sent<UICommand::ProbeSystemAudioPermission>().empty());
    EXPECT_EQ(view()->stepText()->text(), "Step 2 of 2");
}

TEST_F(OnboardingWindowTest, OnASilentlyDeniedCaptureThePageNeverShowsSuccessBeforeAudioWasHeard) {
    // Where the capture is silently denied the probe finds the permission granted and the taps
    // deliver zeros: only the verification, which listens for its chime, finds the block.
    show(-1, false);
    // The commands so far are from opening at step -1, which lands on the welcome page.
    EXPECT_TRUE(commands().empty()) << "the welcome step checks nothing";
    test::givenCoreChange(store(),
                          [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::granted; });
    view()->continueButton()->click();
    EXPECT_EQ(sent<UICommand::PlayPermissionVerificationChime>().size(), 1u);
    PermissionPage* page = view()->permissionPage();
    // The store said granted a moment ago; the verification has replaced that with checking, so
    // the page has no moment in which it shows success.
    EXPECT_EQ(page->look().statusTextKey, "onboardingStatusChecking");
    EXPECT_FALSE(page->look().statusTextGreen);
    // Both fields are needed for the silent block's text: needsAttention alone shows the general
    // one.
    test::givenCoreChange(store(), [](CoreStateSnapshot& core) {
        core.audioPermissionProbeStatus = S::needsAttention;
        core.lastVerificationChimeFailedSilent = true;
    });
    QApplication::processEvents();
    EXPECT_EQ(page->look().statusTextKey, "onboardingStatusConfirmedSilentBlock");
    EXPECT_FALSE(page->look().statusTextGreen);
    view()->backButton()->click();
    view()->continueButton()->click();
    EXPECT_EQ(sent<UICommand::PlayPermissionVerificationChime>().size(), 1u) << "once per window";
}

// The welcome page is open when a second request asks for the permission step (a revoked
// permission, the menu's setup guide): the window turns to that step and its one verification
// leaves, as on a first showing there; a second request for the welcome page checks nothing.
TEST_F(OnboardingWindowTest, ASecondRequestForThePermissionStepOverTheWelcomePageVerifies) {
    struct Case {
        int64_t firstStep, secondStep;
        bool recovery;
        int64_t step;
        size_t verifications;
    };
    // The second row uses steps outside the range: -1 opens the welcome page and 3 the permission
    // page. The last row asks for the welcome page twice and expects no verification.
    const Case cases[] = {
        {0, 1, false, 1, 1}, {-1, 3, false, 1, 1}, {0, 1, true, 1, 1}, {0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The peer's record covers the whole test, so a row counts what was added to it.
        const size_t before = sent<UICommand::PlayPermissionVerificationChime>().size();
        // The row before may have left the status at checking, which would keep the verification
        // from starting.
        test::givenCoreChange(store(),
                              [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::idle; });
        show(c.firstStep, false);
        ASSERT_EQ(view()->model().step(), 0);
        show(c.secondStep, c.recovery);
        EXPECT_EQ(view()->model().step(), c.step) << c.firstStep << " then " << c.secondStep;
        EXPECT_EQ(sent<UICommand::PlayPermissionVerificationChime>().size() - before, c.verifications)
            << c.firstStep << " then " << c.secondStep;
        EXPECT_TRUE(sent<UICommand::ProbeSystemAudioPermission>().empty());
        // Gives the next row a new window, whose one verification is not yet used up.
        host.closeWindow(UIWindowKind::onboarding);
        manual.runUntilIdle();
    }
}

TEST_F(OnboardingWindowTest, BecomingActiveAfterTheSettingsVerifiesAgain) {
    // With needsAttention the first visit sends no verification, so the one counted below comes
    // from the return. The status also makes the primary button open the settings.
    test::givenCoreChange(
        store(), [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::needsAttention; });
    show(1, false);
    view()->permissionPage()->primaryButton()->click();
    EXPECT_TRUE(view()->model().openedSystemSettings());
    shell->applicationDidBecomeActive();
    manual.runUntilIdle();
    EXPECT_FALSE(view()->model().openedSystemSettings());
    EXPECT_EQ(sent<UICommand::PlayPermissionVerificationChime>().size(), 1u);
    // The return sends two separate commands: the page's verification, and this notice to the
    // core.
    EXPECT_EQ(sent<UICommand::NotifyReturnedFromPrivacySettings>().size(), 1u);
}

// The counterpart of the recovery test: the same button, outside recovery, asks the core to open
// the mixer.
TEST_F(OnboardingWindowTest, DoneOnAFirstLaunchOpensTheMixerAndClosesTheWindow) {
    show(0, false);
    view()->continueButton()->click();
    view()->doneButton()->click();
    manual.runUntilIdle();
    const auto done = sent<UICommand::CompleteOnboarding>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].openMixer);
    EXPECT_EQ(host.window(UIWindowKind::onboarding), nullptr);
    EXPECT_TRUE(shell->isIdleExitArmed() || shell->hasEverPresentedUI());
}

// Return: the focused button, as Space presses it; with the focus elsewhere the page's default.
TEST_F(OnboardingWindowTest, ReturnPressesContinueAndStartTavrixAsSpaceDoes) {
    show(0, false);
    // Delivers the key to the given widget directly, so where the key arrives and which widget has
    // the focus can be set apart.
    const auto press = [](QWidget* target) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(target, &event);
    };
    view()->continueButton()->setFocus(Qt::TabFocusReason);
    press(view()->continueButton());
    EXPECT_EQ(view()->model().step(), 1) << "Continue";
    // Back has the focus while the page's default is the done button, so the step tells which of
    // the two the key pressed: 0 for Back, a closed window for the default.
    view()->backButton()->setFocus(Qt::TabFocusReason);
    press(view()->backButton());
    EXPECT_EQ(view()->model().step(), 0) << "the focused Back, not the default";
    // A label does not take the key, so Qt passes the event on to its parents until the view gets
    // it.
    QWidget* label = view()->stepText();
    view()->setFocus();
    press(label);
    EXPECT_EQ(view()->model().step(), 1) << "the page's default with no button focused";
    // The step is 1 again, so the default is now the done button, which completes onboarding and
    // closes the window.
    press(view());
    manual.runUntilIdle();
    const auto done = sent<UICommand::CompleteOnboarding>();
    ASSERT_EQ(done.size(), 1u) << "Start Tavrix";
    EXPECT_EQ(host.window(UIWindowKind::onboarding), nullptr);
}

TEST_F(OnboardingWindowTest, RecoveryHasNoBackAndDoneDoesNotOpenTheMixer) {
    // Recovery after a finished onboarding. Done still sends its command in this state, while the
    // window's close button sends nothing.
    givenCoreChange(store(), [](CoreStateSnapshot& s) { s.onboardingCompleted = true; });
    show(1, true);
    EXPECT_TRUE(view()->backButton()->isHidden());
    EXPECT_EQ(view()->doneButton()->look().text, "Done");
    EXPECT_EQ(view()->permissionPage()->look().titleKey, "onboardingRecoveryTitle");
    view()->doneButton()->click();
    const auto done = sent<UICommand::CompleteOnboarding>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].openMixer);
}

TEST_F(OnboardingWindowTest, TheCloseButtonCompletesOnceAndCloseAllCompletesNothing) {
    show(0, false);
    // A close from the window itself, as its title bar button does it. Leaving early counts as
    // completing, but without opening the mixer.
    host.window(UIWindowKind::onboarding)->close();
    manual.runUntilIdle();
    auto done = sent<UICommand::CompleteOnboarding>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].openMixer);
    // Stands for the core's answer that onboarding is finished; the next close must then add
    // nothing to the total of one.
    givenCoreChange(store(), [](CoreStateSnapshot& s) { s.onboardingCompleted = true; });
    show(1, true);
    host.window(UIWindowKind::onboarding)->close();
    EXPECT_EQ(sent<UICommand::CompleteOnboarding>().size(), 1u) << "completed long before: nothing";

    show(0, false);
    peer.send(M::CloseAllWindows{});
    manual.runUntilIdle();
    EXPECT_EQ(host.window(UIWindowKind::onboarding), nullptr);
    EXPECT_EQ(sent<UICommand::CompleteOnboarding>().size(), 1u);
}

TEST_F(OnboardingWindowTest, TheCloseButtonMarksOnboardingCompleteInTheStoreAtOnce) {
    show(0, false);
    ASSERT_FALSE(store().onboardingCompleted());
    host.window(UIWindowKind::onboarding)->close();
    // Checked before the queue is drained, so the mark is made by the close itself and does not
    // wait for a message.
    EXPECT_TRUE(store().onboardingCompleted()) << "before any snapshot from the core";
    // Opened again before the core's answer: its close completes nothing a second time.
    show(0, false);
    host.window(UIWindowKind::onboarding)->close();
    manual.runUntilIdle();
    EXPECT_EQ(sent<UICommand::CompleteOnboarding>().size(), 1u);
}

TEST_F(OnboardingWindowTest, TheBrowseButtonCompletesClosesAndOpensTheProfileLibrary) {
    test::givenCoreChange(store(),
                          [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::granted; });
    // The Bluetooth flag alone calls for the headphone card: no output device is listed, and the
    // headphones flag stays unset.
    test::givenCoreChange(store(), [](CoreStateSnapshot& core) {
        core.currentDeviceIsBT = true;
        core.currentDeviceName = "Studio Buds";
    });
    // The grant set above has been replaced by checking when this returns; the headphone card
    // appears after the next line restores it.
    show(1, false);
    verificationHeardAudio();
    HeadphoneCard* card = view()->permissionPage()->headphoneCard();
    ASSERT_FALSE(card->isHidden());
    ASSERT_NE(card->browseButton(), nullptr);
    card->browseButton()->click();
    manual.runUntilIdle();
    const auto done = sent<UICommand::CompleteOnboarding>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].openMixer);
    EXPECT_EQ(host.window(UIWindowKind::onboarding), nullptr);
    EXPECT_NE(host.window(UIWindowKind::editor), nullptr);
    // Opening the editor alone would not be enough: this flag is what makes it show the profile
    // library.
    EXPECT_TRUE(store().showProfileLibrary());
}

TEST(OnboardingView, DoneSchedulesTheIdleExitAndBrowsingDoesNotButOpensTheEditor) {
    test::UIBundleScope bundle;
    TransitionsOff off;
    EQStore store;
    test::givenCoreChange(store,
                          [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::granted; });
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentDeviceIsBT = true; });
    std::vector<std::string> calls;
    // Finds no profile and has nothing to clear, so the test does not depend on a catalogue.
    OnboardingProfileSource none{[] { return std::optional<ReferenceProfileEntry>(); }, [] {}};
    auto make = [&] {
        // The callbacks write down their order. The bool given to the close callback says whether
        // the idle exit is to be scheduled.
        return std::make_unique<OnboardingView>(
            store,
            OnboardingWindowActions{[&](bool idle) { calls.push_back(idle ? "close+idle" : "close"); },
                                    [&] { calls.push_back("editor"); }},
            none);
    };
    auto view = make();
    // Given directly, in place of a host's notice on opening the window: step 1, no recovery.
    view->receive({WindowNotice::Shown{1, false}});
    view->permissionPage()->headphoneCard()->browseButton()->click();
    // Closing comes first and without the idle exit; the editor follows.
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "editor"}));
    calls.clear();
    // The new view is built before the assignment deletes the old one, so for a moment both follow
    // the same store. `calls` was cleared before that.
    view = make();
    view->receive({WindowNotice::Shown{1, false}});
    view->doneButton()->click();
    EXPECT_EQ(calls, std::vector<std::string>{"close+idle"});
}

// A hidden view leaves its parts as they were through any store change and, shown again, is
// what a view made for the store now would be.
TEST(OnboardingView, AHiddenViewRestylesNothingAndShownAgainMatchesAFreshOne) {
    test::UIBundleScope bundle;
    TransitionsOff off;
    EQStore store;
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.language = AppLanguage::en;
        core.themeMode = AppThemeMode::dark;
    });
    OnboardingProfileSource none{[] { return std::optional<ReferenceProfileEntry>(); }, [] {}};
    // The layouts settle as the event loop would let them, at the height the window would take.
    auto settle = [](OnboardingView& v) {
        // Two rounds: the first lets the layouts take in changed texts, so that sizeHint is
        // current, and the second applies the new size to the parts.
        QCoreApplication::sendPostedEvents();
        v.resize(OnboardingView::viewWidth, std::max(440, v.sizeHint().height()));
        QCoreApplication::sendPostedEvents();
    };
    auto make = [&] {
        auto v = std::make_unique<OnboardingView>(store, OnboardingWindowActions{}, none);
        v->receive({WindowNotice::Shown{0, false}});
        v->show();
        settle(*v);
        return v;
    };
    auto view = make();
    // Copies, to hold against the hidden view after the store has changed.
    const QString stepText = view->stepText()->text();
    const QString stepStyle = view->stepText()->styleSheet();
    const ButtonLook continueLook = view->continueButton()->look();
    view->hide();
    // Three changes that would show in different places: the language in the texts, the theme in
    // the style sheets, and the login status in the visibility of the approval link.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.language = AppLanguage::fr;
        core.themeMode = AppThemeMode::light;
        core.launchAtLoginStatus = LoginItemStatus::requiresApproval;
    });
    EXPECT_EQ(view->stepText()->text(), stepText);
    EXPECT_EQ(view->stepText()->styleSheet(), stepStyle);
    EXPECT_EQ(view->continueButton()->look(), continueLook);
    // The store already asks for approval, so a visible link would mean that the hidden view had
    // been restyled.
    EXPECT_TRUE(view->approvalLink()->isHidden());

    view->show();
    settle(*view);
    // Made after the change and settled the same way, so it shows what the store alone leads to.
    auto fresh = make();
    EXPECT_NE(view->stepText()->text(), stepText) << "the French text";
    EXPECT_EQ(view->stepText()->text(), fresh->stepText()->text());
    EXPECT_EQ(view->stepText()->styleSheet(), fresh->stepText()->styleSheet());
    EXPECT_EQ(view->startAtLogin()->text(), fresh->startAtLogin()->text());
    EXPECT_FALSE(view->approvalLink()->isHidden());
    // Pointers to the getters, so the same button is taken from both views and compared.
    for (auto button : {&OnboardingView::continueButton, &OnboardingView::approvalLink, &OnboardingView::backButton,
                        &OnboardingView::doneButton})
        EXPECT_EQ(((*view).*button)()->look(), ((*fresh).*button)()->look());
    // Finds differences the getters do not report. Images of unequal size are unequal, which is
    // why both views went through settle.
    EXPECT_EQ(view->grab().toImage(), fresh->grab().toImage());
}

TEST(OnboardingView, BeforeItsFirstShowingTheViewFollowsTheStoreAtOnce) {
    // The window is sized from the view's texts as it is shown, so they must already be current.
    test::UIBundleScope bundle;
    TransitionsOff off;
    EQStore store;
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.language = AppLanguage::en; });
    OnboardingProfileSource none{[] { return std::optional<ReferenceProfileEntry>(); }, [] {}};
    // Neither show() nor a Shown notice follows. A view in this state is invisible too, but unlike
    // one that was shown and hidden it has to keep up with the store.
    OnboardingView view(store, OnboardingWindowActions{}, none);
    const QString english = view.stepText()->text();
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.language = AppLanguage::fr;
        core.launchAtLoginStatus = LoginItemStatus::requiresApproval;
    });
    // Delivers updates that are waiting in Qt's queue; the view still is not shown by this.
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(view.stepText()->text(), english) << "the French text, before any showing";
    EXPECT_FALSE(view.approvalLink()->isHidden());
}

TEST_F(OnboardingWindowTest, StartAtLoginAndTheApprovalLink) {
    show(0, false);
    EXPECT_TRUE(view()->approvalLink()->isHidden());
    view()->startAtLogin()->click();
    const auto login = sent<UICommand::SetLaunchAtLogin>();
    ASSERT_EQ(login.size(), 1u);
    // The box starts unchecked, so one click asks for true.
    EXPECT_TRUE(login[0].value);
    // The click alone does not bring up the link; the status that approval is needed does.
    test::givenCoreChange(store(), [](CoreStateSnapshot& core) {
        core.launchAtLoginStatus = LoginItemStatus::requiresApproval;
    });
    ASSERT_FALSE(view()->approvalLink()->isHidden());
    view()->approvalLink()->click();
    EXPECT_EQ(sent<UICommand::OpenLoginItemsSettings>().size(), 1u);
}

TEST_F(OnboardingWindowTest, ThePermissionPageShowsEachStatusAndTheCardTheOutputCallsFor) {
    builtInSpeakers();
    test::givenCoreChange(store(),
                          [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::granted; });
    show(1, false);
    // Restores the grant that the verification on showing has turned to checking; without it no
    // card would show.
    verificationHeardAudio();
    PermissionPage* page = view()->permissionPage();
    EXPECT_FALSE(page->calibrationCard()->isHidden());
    EXPECT_EQ(page->calibrationCard()->iconSymbol(), "laptopcomputer");
    EXPECT_EQ(page->calibrationCard()->title()->text(), "Tuned for MacBook Air 13");
    EXPECT_TRUE(page->headphoneCard()->isHidden());
    EXPECT_EQ(view()->doneButton()->look().symbol, "checkmark.circle.fill");
    // The default output is still the built-in device. The headphones flag outweighs it and swaps
    // the cards without a new showing.
    test::givenCoreChange(store(), [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = true; });
    EXPECT_TRUE(page->calibrationCard()->isHidden());
    EXPECT_FALSE(page->headphoneCard()->isHidden());

    // Taken back first, so that the calibration card's absence below comes from the check and not
    // from the headphones.
    test::givenCoreChange(store(), [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = false; });
    test::givenCoreChange(store(),
                          [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::checking; });
    // Both buttons that would start a verification are off while one runs; leaving the page with
    // Done stays possible.
    EXPECT_FALSE(page->primaryButton()->isEnabled());
    EXPECT_FALSE(page->verifyAgainButton()->isEnabled());
    EXPECT_TRUE(page->secondaryButton()->isEnabled());
    EXPECT_TRUE(view()->doneButton()->isEnabled());
    EXPECT_TRUE(page->calibrationCard()->isHidden());

    test::givenCoreChange(
        store(), [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::needsAttention; });
    // Outside recovery needsAttention does not bring the hint by itself. The silent chime set next
    // does, and it changes the status text as well.
    EXPECT_TRUE(page->toggleHint()->isHidden());
    test::givenCoreChange(store(),
                          [](CoreStateSnapshot& core) { core.lastVerificationChimeFailedSilent = true; });
    EXPECT_FALSE(page->toggleHint()->isHidden());
    EXPECT_EQ(page->statusText()->text().toStdString(),
              L10n::trRaw("onboardingStatusConfirmedSilentBlock", AppLanguage::en).value());
}

TEST_F(OnboardingWindowTest, WhereASettingsButtonWouldBeANoteSaysThisDesktopHasNoSuchPane) {
    show(1, false);
    PermissionPage* page = view()->permissionPage();
    const QString note = QString::fromStdString(L10n::trRaw("onboardingNoCaptureSettingsPane", AppLanguage::en).value());
    struct Case {
        S status;
        bool primaryShown;
        bool secondaryShown;
    };
    // The button left out is the one that would open the settings. For needsAttention that is the
    // primary, so Test & Verify stays as the secondary; in the other rows it is the secondary.
    const Case cases[] = {
        {S::idle, true, false},
        {S::checking, true, false},
        {S::granted, true, false},
        {S::failed, true, false},
        {S::needsAttention, false, true},
    };
    for (const Case& c : cases) {
        test::givenCoreChange(store(),
                              [&](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = c.status; });
        QApplication::processEvents();
        SCOPED_TRACE(static_cast<int>(c.status));
        EXPECT_EQ(page->primaryButton()->isVisible(), c.primaryShown);
        EXPECT_EQ(page->secondaryButton()->isVisible(), c.secondaryShown);
        // A visible button must not carry the settings text either, which a check of visibility
        // alone would let through.
        for (DrawnButton* b : {page->primaryButton(), page->secondaryButton()}) {
            if (b->isVisible()) {
                EXPECT_NE(b->look().text.toStdString(), "Open Settings");
            }
        }
        ASSERT_TRUE(page->noSettingsPaneNote()->isVisible());
        EXPECT_EQ(page->noSettingsPaneNote()->text(), note);
        // The text wraps, so the height it needs depends on the width it was given; a smaller
        // height would cut off its last line.
        EXPECT_GE(page->noSettingsPaneNote()->height(),
                  page->noSettingsPaneNote()->heightForWidth(page->noSettingsPaneNote()->width()));
        // The button that stays in this status; the note must not cover it.
        QWidget* other = c.primaryShown ? static_cast<QWidget*>(page->primaryButton()) : page->secondaryButton();
        EXPECT_FALSE(other->geometry().intersects(page->noSettingsPaneNote()->geometry()));
    }
    // The loop ended with needsAttention, so the secondary button is the visible one. The + 1 lets
    // both start at the same x.
    EXPECT_LT(page->noSettingsPaneNote()->x(), page->secondaryButton()->x() + 1) << "first, where Open Settings was";
    test::writeScreenshot("onboarding-permission-no-pane", *host.window(UIWindowKind::onboarding));
    EXPECT_TRUE(sent<UICommand::OpenSystemAudioRecordingSettings>().empty());
}

// The note that this desktop has no settings pane for the permission stands on the page in
// every status; a path through settings this desktop does not have is then nowhere on it, while
// the card keeps its note that the audio stays on this computer.
TEST_F(OnboardingWindowTest, WhereTheNoSettingsPaneNoteShowsNoSettingsPathDoes) {
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::de}) {
        givenCoreChange(store(), [language](CoreStateSnapshot& s) { s.language = language; });
        for (const bool recovery : {false, true}) {
            show(1, recovery);
            PermissionPage* page = view()->permissionPage();
            // value() throws if the key has no text in this language, so a misspelt key cannot
            // pass as a label that is not shown.
            auto text = [&](const char* key) {
                return QString::fromStdString(L10n::trRaw(key, language).value());
            };
            // isVisibleTo(page) leaves out whether the window itself is on the screen and asks
            // just whether the label is hidden within the page.
            auto shownLabels = [&](const QString& t) {
                int n = 0;
                for (const QLabel* label : page->findChildren<QLabel*>())
                    n += label->isVisibleTo(page) && label->text() == t;
                return n;
            };
            for (const S status : {S::idle, S::checking, S::granted, S::failed, S::needsAttention}) {
                SCOPED_TRACE(std::to_string(int(status)) + (recovery ? " in recovery, " : ", ") +
                             std::string(json::toRaw(language)));
                givenCoreChange(store(),
                                [&](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = status; });
                QApplication::processEvents();
                ASSERT_TRUE(page->noSettingsPaneNote()->isVisibleTo(page));
                EXPECT_EQ(shownLabels(text("onboardingPermissionPathTitle")), 0);
                EXPECT_EQ(shownLabels(text("onboardingPermissionPathDetail")), 0);
                // Exactly one: the count has to find the label that belongs there, which also
                // shows that the zeros above do not come from a search that finds nothing.
                EXPECT_EQ(shownLabels(text("onboardingPermissionLocalNote")), 1);
            }
            if (language == AppLanguage::en && !recovery)
                test::writeScreenshot("onboarding-permission-without-path",
                                      *host.window(UIWindowKind::onboarding));
            // The next mode or language then starts in a new window, not in one turned from the
            // former page.
            peer.send(M::CloseAllWindows{});
            manual.runUntilIdle();
        }
    }
}

// The window grows with the page: a page whose actions wrap after it was placed (as the note
// does at a fractional scale) keeps every control above the footer's line.
TEST_F(OnboardingWindowTest, OnASilentlyDeniedMachineTestAndVerifyStaysAboveTheFooter) {
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::de, AppLanguage::ja}) {
        SCOPED_TRACE(static_cast<int>(language));
        givenCoreChange(store(), [language](CoreStateSnapshot& s) { s.language = language; });
        show(0, false);
        QWidget* window = host.window(UIWindowKind::onboarding);
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        // The window was sized for the welcome page; coming from there, it has to grow for the
        // longer page.
        view()->continueButton()->click();
        test::givenCoreChange(store(), [](CoreStateSnapshot& core) {
            core.audioPermissionProbeStatus = S::needsAttention;
            core.lastVerificationChimeFailedSilent = true;
        });
        // One round is not enough: a text that wraps asks for a new layout, the layout for a new
        // window height, and that for another layout.
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        PermissionPage* page = view()->permissionPage();
        ASSERT_TRUE(page->secondaryButton()->isVisible());
        // The page may be taller than the area that holds it, and what lies below the area's edge
        // is cut. Both bottoms are therefore mapped into the view's coordinates and compared
        // there.
        const QWidget* area = page->parentWidget();
        const int areaBottom = area->mapTo(view(), QPoint(0, area->height())).y();
        for (const QWidget* w : {static_cast<const QWidget*>(page->secondaryButton()),
                                 static_cast<const QWidget*>(page->noSettingsPaneNote())}) {
            const int bottom = w->mapTo(view(), QPoint(0, w->height())).y();
            EXPECT_LE(bottom, areaBottom) << w->objectName().toStdString() << " is cut by the footer";
        }
        // Growing must not push the footer out either: the lower edge of Back has to lie within
        // the view.
        EXPECT_LE(view()->backButton()->mapTo(view(), QPoint(0, view()->backButton()->height())).y(), view()->height());
        peer.send(M::CloseAllWindows{});
        manual.runUntilIdle();
    }
}

TEST_F(OnboardingWindowTest, TheCalibrationChipsDriveThePreviews) {
    builtInSpeakers();
    test::givenCoreChange(store(), [](CoreStateSnapshot& core) {
        core.audioPermissionProbeStatus = S::granted;
        // Off at the start, so the preview has to bring the sound chain on before anything can be
        // heard.
        core.isOn = false;
    });
    show(1, false);
    verificationHeardAudio();
    CalibrationCard* card = view()->permissionPage()->calibrationCard();
    // Pressed while before is playing, so it switches on the calibration preview together with the
    // bass.
    card->bassChip()->click();
    EXPECT_TRUE(view()->model().isCalibrationPreviewActive());
    EXPECT_TRUE(view()->model().isBassMagicPreviewActive());
    EXPECT_EQ(card->bassChip()->look().symbol, "sparkles");
    card->beforeChip()->click();
    // The symbol goes back because before clears the bass flag too, not just the calibration
    // preview.
    EXPECT_EQ(card->bassChip()->look().symbol, "waveform.badge.plus");
    const auto bypass = sent<UICommand::SetBypass>();
    // Looked at before back() is called, which needs at least one element; the last bypass sent is
    // the before chip's.
    ASSERT_FALSE(bypass.empty());
    EXPECT_TRUE(bypass.back().value);
    // Going back to before bypasses the profile and does not apply one again, so the total is the
    // bass chip's one.
    EXPECT_EQ(sent<UICommand::ApplyReferenceProfile>().size(), 1u);
}

TEST_F(OnboardingWindowTest, TheStepCapsulesSwapWidthsAndColours) {
    show(0, false);
    QWidget* w = host.window(UIWindowKind::onboarding);
    StepIndicator* indicator = view()->stepIndicator();
    // Built by hand for the light theme that the next two lines set, so the expected colours do
    // not depend on the system's scheme.
    const ThemePalette pal{ColorScheme::light, AppThemeMode::light, false};
    store().setThemeMode(AppThemeMode::light);
    host.applyThemeToAllWindows();
    auto probe = [&] { return test::GrabProbe(*indicator); };
    EXPECT_EQ(indicator->firstCapsule().width(), 28);
    EXPECT_EQ(indicator->secondCapsule().width(), 14);
    {
        const auto g = probe();
        // x = 14 is the middle of the first capsule, 28 wide. x = 40 lies past its end, where the
        // step not reached yet must not be blue.
        EXPECT_TRUE(test::GrabProbe::isNear(g.pixel(14, 2), toQColor(pal.accentBlue()), 40));
        EXPECT_FALSE(test::GrabProbe::isNear(g.pixel(40, 2), toQColor(pal.accentBlue()), 40));
    }
    view()->continueButton()->click();
    EXPECT_EQ(indicator->firstCapsule().width(), 14);
    EXPECT_EQ(indicator->secondCapsule().width(), 28);
    {
        const auto g = probe();
        // The first capsule is now 14 wide with its middle at 7. It stays blue after its step is
        // done, so on the second step both points are blue.
        EXPECT_TRUE(test::GrabProbe::isNear(g.pixel(7, 2), toQColor(pal.accentBlue()), 40));
        EXPECT_TRUE(test::GrabProbe::isNear(g.pixel(34, 2), toQColor(pal.accentBlue()), 40));
    }
    (void)w;
}

TEST_F(OnboardingWindowTest, Screenshots) {
    builtInSpeakers();
    QWidget* w = nullptr;
    // One call writes two pictures, dark and light. The window is looked up at the call, because
    // the test closes it and opens another before the last pictures.
    auto shoot = [&](const std::string& name) {
        for (AppThemeMode theme : {AppThemeMode::dark, AppThemeMode::light}) {
            store().setThemeMode(theme);
            host.applyThemeToAllWindows();
            w = host.window(UIWindowKind::onboarding);
            // The layouts settle as the event loop would let them.
            QCoreApplication::sendPostedEvents();
            // Fits the height to the page being shown, but not below 440, before the picture is
            // taken.
            w->resize(w->width(), std::max(440, view()->sizeHint().height()));
            QCoreApplication::sendPostedEvents();
            test::writeScreenshot("onboarding-" + name + (theme == AppThemeMode::dark ? "-dark" : "-light"), *w);
        }
    };
    show(0, false);
    shoot("welcome");
    view()->continueButton()->click();
    // The first pair spells out its type, and the braces after it are converted to the same.
    // Entering the page started a verification, whose status these rows replace.
    for (auto [status, name] : {std::pair{S::checking, "checking"}, {S::idle, "idle"}, {S::failed, "failed"},
                                {S::needsAttention, "needs-attention"}}) {
        test::givenCoreChange(store(),
                              [&](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = status; });
        shoot("permission-" + std::string(name));
    }
    // Set after the page was entered, so no verification replaces the grant and the calibration
    // card shows.
    test::givenCoreChange(store(),
                          [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::granted; });
    shoot("permission-granted-calibration");
    // The built-in speakers stay the default device; the Bluetooth flag is enough to change to the
    // headphone card.
    test::givenCoreChange(store(), [](CoreStateSnapshot& core) {
        core.currentDeviceIsBT = true;
        core.currentDeviceName = "Studio Buds Pro";
    });
    shoot("permission-granted-headphones");
    // Recovery gets a new window. The Bluetooth flag is taken back as well, so the output is the
    // built-in speakers again.
    host.window(UIWindowKind::onboarding)->close();
    manual.runUntilIdle();
    test::givenCoreChange(store(), [](CoreStateSnapshot& core) { core.currentDeviceIsBT = false; });
    test::givenCoreChange(
        store(), [](CoreStateSnapshot& core) { core.audioPermissionProbeStatus = S::needsAttention; });
    show(1, true);
    shoot("recovery");
}

TEST(OnboardingCards, TheProfileCategoryPicksTheSymbolAndACardWithoutCallbackHasNoBrowseButton) {
    test::UIBundleScope bundle;
    EQStore store;
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
    struct Case {
        ReferenceProfileCategory category;
        const char* symbol;
    };
    // Only the category differs between the rows; the entry is otherwise the fixture's.
    const Case cases[] = {{ReferenceProfileCategory::macbook, "laptopcomputer"},
                          {ReferenceProfileCategory::display, "display"},
                          {ReferenceProfileCategory::appleAudio, "airpodspro"},
                          {ReferenceProfileCategory::listening, "waveform.circle.fill"}};
    for (const Case& c : cases) {
        ReferenceProfileEntry entry = fixtureProfile();
        entry.category = c.category;
        // The lambda holds its own copy of the entry, so it does not depend on the local variable.
        OnboardingProfileSource source{[entry] { return std::optional(entry); }, [] {}};
        OnboardingViewModel vm(store, 1, false, source);
        CalibrationCard card(store, vm);
        // The card stands alone here, with no page to refresh it, so the test does so before it
        // reads the symbol.
        card.refresh(ThemePalette{});
        EXPECT_EQ(card.iconSymbol(), c.symbol);
    }
    // With null for the callback the button is not created, rather than created and hidden, so
    // users of browseButton() have to expect null.
    HeadphoneCard bare(store, nullptr);
    bare.refresh(ThemePalette{});
    EXPECT_EQ(bare.browseButton(), nullptr);
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentDeviceIsBT = true; });
    // The change reaches this card through another refresh, as nothing else in the test calls one.
    bare.refresh(ThemePalette{});
    EXPECT_EQ(bare.iconSymbol(), "headphones") << "a Bluetooth output missing from the list";
}
