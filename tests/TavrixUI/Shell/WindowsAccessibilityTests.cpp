/*
 * Opens the UI's windows inside the test program and checks through Qt's accessibility interface
 * that controls and windows have names, that Tab reaches the enabled controls and that toggles
 * report their state. A fake core peer sends the messages that open windows, the manual dispatch
 * runs the work they cause, and the window host hands back the resulting widget. Core state is
 * changed directly in the store. Queued work and Qt events have to be drained before a widget is
 * inspected, because nothing here runs by itself.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/About/AboutView.hpp"
#include "TavrixUI/About/LegalAcknowledgmentsSheet.hpp"
#include "TavrixUI/About/Model/AboutViewModel.hpp"
#include "TavrixUI/Common/HUDToastPanel.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/UIBundleScope.hpp"
#include "TavrixUI/Diagnostics/DiagnosticsView.hpp"
#include "TavrixUI/Onboarding/Model/OnboardingViewModel.hpp"
#include "TavrixUI/Onboarding/OnboardingView.hpp"
#include "TavrixUI/Onboarding/PermissionPage.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "tests/TavrixUI/Common/AccessibilityWalk.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QAbstractButton>
#include <QCheckBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include <unistd.h>

using namespace tavrix;
using namespace tavrix::test;
namespace fs = std::filesystem;
using M = CoreToUIMessage;

namespace {

// Builds a complete shell for each test. The transition time and the profile source are static and
// outlive the fixture, so the constructor replaces them and the destructor puts them back for the
// tests that follow.
class WindowsAccessibilityTest : public ::testing::Test {
protected:
    WindowsAccessibilityTest() {
        // With no transition time, a page change does not leave the test waiting for an animation.
        OnboardingView::transitionMilliseconds = 0;
        savedProfiles = OnboardingProfileSource::shared();
        // One fixed profile replaces the shared source, so the onboarding pages do not depend on
        // which profiles are installed. The old source has to be saved first, since this
        // assignment overwrites it.
        OnboardingProfileSource::shared() = OnboardingProfileSource{[] {
            ReferenceProfileEntry e;
            e.id = "macbook_air_13";
            e.model = "MacBook Air 13";
            e.category = ReferenceProfileCategory::macbook;
            e.filters = {ReferenceProfileFilter{}};
            return std::optional(e);
        }, [] {}};
        UIShellEnvironment env;
        // Signal handlers belong to the whole process, which here is the test program.
        env.installSignalHandlers = false;
        shell = UIShellCore::make(peer.takeUIEnd(), nullptr, false, host, hud, std::move(env));
        host.attach(shell);
        shell->didFinishLaunching();
        // Work queued by the launch runs now, so it cannot land in the middle of a test's own
        // steps.
        manual.runUntilIdle();
        // Fixes the language, so the controls are read in English whatever the store started with.
        givenCoreChange(shell->store(), [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
    }
    ~WindowsAccessibilityTest() override {
        OnboardingView::transitionMilliseconds = 300;
        OnboardingProfileSource::shared() = savedProfiles;
        fs::remove_all(framesFile.parent_path());
    }
    // Sends the message, runs the dispatched work that handles it, then lets Qt deliver the events
    // this posted. The order matters: the window exists only after the dispatch has run, and its
    // pending events only after that.
    template <class Message> QWidget* open(const Message& m, UIWindowKind kind) {
        peer.send(m);
        manual.runUntilIdle();
        QApplication::processEvents();
        return host.window(kind);
    }

    EQStore& store() { return shell->store(); }
    // The step chooses the page: states() uses 0 for the welcome page and 1 for the permission
    // page. The result is null if no window opened or it holds no onboarding view.
    OnboardingView* onboarding(int64_t step) {
        QWidget* w = open(M::ShowOnboarding{step, false}, UIWindowKind::onboarding);
        return w ? w->findChild<OnboardingView*>() : nullptr;
    }
    AboutView* about() {
        QWidget* w = open(M::ShowAbout{}, UIWindowKind::about);
        return w ? w->findChild<AboutView*>() : nullptr;
    }
    // The default device id matches the listed device's id, 41, so the default resolves to an
    // entry marked as built in.
    void builtInSpeakers() {
        AudioDeviceInfo d;
        d.id = 41;
        d.isBuiltIn = true;
        d.name = "MacBook Air Speakers";
        givenCoreChange(store(), [&](CoreStateSnapshot& core) {
            core.outputDevices = {d};
            core.defaultOutputDeviceID = 41;
            core.currentDeviceName = "MacBook Air Speakers";
        });
        QApplication::processEvents();
    }
    /// Each state of the three windows a person meets, by name, and the window part it shows.
    struct Shown {
        std::string name;
        std::function<QWidget*()> show;
        /// A control only this state shows: the walk covers it.
        const char* shows;
    };
    // The entries share one store and run in this order, so core state set by one is still there
    // for the next. The headphones entry, for example, starts with the built-in speakers in the
    // device list and changes only the current device's name and Bluetooth flag.
    std::vector<Shown> states() {
        return {
            {"welcome",
             [&] {
                 givenCoreChange(store(), [](CoreStateSnapshot& core) {
                     core.launchAtLoginStatus = LoginItemStatus::requiresApproval;
                 });
                 return onboarding(0)->window();
             },
             "approvalLink"},
            {"permission, built-in speakers",
             [&] {
                 builtInSpeakers();
                 givenCoreChange(store(), [](CoreStateSnapshot& core) {
                     core.audioPermissionProbeStatus = AudioPermissionProbeStatus::granted;
                 });
                 OnboardingView* view = onboarding(1);
                 // The verification the step starts heard its chime.
                 givenCoreChange(store(), [](CoreStateSnapshot& core) {
                     core.audioPermissionProbeStatus = AudioPermissionProbeStatus::granted;
                 });
                 return view->window();
             },
             "bassChip"},
            {"permission, headphones",
             [&] {
                 givenCoreChange(store(), [](CoreStateSnapshot& core) {
                     core.audioPermissionProbeStatus = AudioPermissionProbeStatus::granted;
                 });
                 // The device list is left alone: the Bluetooth flag and the name are enough to
                 // bring up the headphones form of the page.
                 givenCoreChange(store(), [](CoreStateSnapshot& core) {
                     core.currentDeviceIsBT = true;
                     core.currentDeviceName = "Studio Buds";
                 });
                 OnboardingView* view = onboarding(1);
                 // The verification the step starts heard its chime.
                 givenCoreChange(store(), [](CoreStateSnapshot& core) {
                     core.audioPermissionProbeStatus = AudioPermissionProbeStatus::granted;
                 });
                 return view->window();
             },
             "browseProfilesButton"},
            {"permission, needs attention",
             [&] {
                 givenCoreChange(store(), [](CoreStateSnapshot& core) {
                     core.audioPermissionProbeStatus = AudioPermissionProbeStatus::needsAttention;
                 });
                 return onboarding(1)->window();
             },
             "verifyAgainButton"},
            {"about, ad hoc update",
             [&] {
                 AboutView* view = about();
                 // The result goes straight into the store, so no real update check has to run. It
                 // arrives while the window is open, which must then show the new button.
                 store().handleUpdateCheckResult(UpdateCheckOutcome{UpdateCheckOutcome::UpdateAvailable{
                     "2.0.0", "https://dl.example/Tavrix-2.0.0.zip", std::nullopt, true, true}});
                 QApplication::processEvents();
                 return view->window();
             },
             "copyCommandButton"},
            {"legal sheet",
             [&] {
                 AboutView* view = about();
                 view->legalButton()->click();
                 QApplication::processEvents();
                 // The sheet itself is the root here, so names and Tab order are checked for its
                 // own controls and not for those of the window behind it.
                 return static_cast<QWidget*>(view->legalSheet());
             },
             "legalClose"},
            {"diagnostics with the silent-capture banner",
             [&] {
                 QWidget* w = open(M::ShowDiagnostics{}, UIWindowKind::diagnostics);
                 // The flag is raised after the window has opened, so the banner has to appear in
                 // a window already on screen.
                 givenCoreChange(store(),
                                 [](CoreStateSnapshot& core) { core.isSilentTapPermissionSuspected = true; });
                 QApplication::processEvents();
                 return w;
             },
             "bannerTest"},
        };
    }

    OnboardingProfileSource savedProfiles;
    test::UIBundleScope bundle;
    dispatch::ManualDispatch manual;
    fs::path framesFile = fs::temp_directory_path() / ("tavrix-a11y-" + std::to_string(::getpid())) / "Frames.json";
    WindowFrameStore frames{framesFile};
    // Members are built in declaration order: the path before the frame store that uses it, and
    // the store before this host. They are destroyed in reverse, so the fixture's reference to the
    // shell, declared last, goes before the peer, host and toast controller it was made with.
    ShellWindowHost host{frames};
    test::FakeCorePeer peer;
    HUDToastController hud{test::fakeToastPanels(std::make_shared<test::FakeToastPanels>()), nullptr};
    std::shared_ptr<UIShellCore> shell;
};


} // namespace

// Every state goes through the same check: collect the visible controls, require a name for each,
// then walk with Tab from the first enabled one and require that the walk meets all the others.
TEST_F(WindowsAccessibilityTest, EveryControlOfOnboardingAboutAndDiagnosticsHasANameAndTabReachesIt) {
    for (const Shown& state : states()) {
        QWidget* root = state.show();
        ASSERT_NE(root, nullptr) << state.name;
        const std::vector<FoundControl> controls = visibleControls(*root);
        // Disabled controls need a name too, so this check gets the full list; only the Tab check
        // below leaves them out, as Qt gives them no focus.
        expectNamed(controls, state.name);
        std::vector<QWidget*> usable;
        for (const FoundControl& c : controls)
            if (c.widget && c.widget->isEnabled()) usable.push_back(c.widget);
        // The walk starts from the first entry, so an empty list has to stop the test here.
        ASSERT_FALSE(usable.empty()) << state.name;
        const std::vector<QWidget*> walked = tabWalk(*root, usable.front());
        const std::set<QWidget*> seen(walked.begin(), walked.end());
        auto* shown = root->findChild<QWidget*>(state.shows);
        ASSERT_NE(shown, nullptr) << state.name;
        // findChild also finds hidden and disabled widgets. Requiring the control among the usable
        // ones shows that the state really came up, so a window stuck in another state cannot
        // pass.
        EXPECT_TRUE(std::count(usable.begin(), usable.end(), shown)) << state.name << " shows no " << state.shows;
        for (QWidget* w : usable)
            EXPECT_TRUE(seen.count(w)) << state.name << ": Tab never reaches " << whereOf(w) << " "
                                       << QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString();
        // Closes this state's windows before the next one is set up.
        peer.send(M::CloseAllWindows{});
        manual.runUntilIdle();
    }
}

TEST_F(WindowsAccessibilityTest, TheTogglesOfTheseWindowsAreCheckableAndSayWhetherTheyAreOn) {
    // Returns whether the named toggle is on. A lambda that returns a value cannot use ASSERT, so
    // a missing widget is recorded as a failure and read as off; the test still fails where off is
    // the expected answer.
    const auto state = [](QWidget* root, const char* name) {
        auto* w = root->findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name;
        QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        EXPECT_TRUE(a && a->state().checkable) << name;
        return a && a->state().checked;
    };
    builtInSpeakers();
    givenCoreChange(store(), [](CoreStateSnapshot& core) {
        core.audioPermissionProbeStatus = AudioPermissionProbeStatus::granted;
    });
    OnboardingView* view = onboarding(0);
    EXPECT_FALSE(state(view, "startAtLogin"));
    view->startAtLogin()->click();
    EXPECT_TRUE(state(view, "startAtLogin"));
    // Moves on to the permission page. Its verification starts anew, so the granted status is set
    // once more below.
    view->continueButton()->click();
    givenCoreChange(store(), [](CoreStateSnapshot& core) {
        core.audioPermissionProbeStatus = AudioPermissionProbeStatus::granted;
    });
    QApplication::processEvents();
    // The preview's two segments: one is on; the bass chip is on only while the preview plays it.
    auto* after = view->findChild<QAbstractButton*>("afterChip");
    ASSERT_NE(after, nullptr);
    after->click();
    QApplication::processEvents();
    EXPECT_TRUE(state(view, "afterChip"));
    EXPECT_FALSE(state(view, "beforeChip"));
    // The starting state is read and not assumed; the click only has to flip it.
    const bool bassOn = state(view, "bassChip");
    view->findChild<QAbstractButton*>("bassChip")->click();
    QApplication::processEvents();
    EXPECT_NE(state(view, "bassChip"), bassOn);
    view->findChild<QAbstractButton*>("beforeChip")->click();
    QApplication::processEvents();
    EXPECT_TRUE(state(view, "beforeChip"));
    EXPECT_FALSE(state(view, "afterChip"));
    EXPECT_FALSE(state(view, "bassChip")) << "the bass is heard only after";

    QWidget* diagnostics = open(M::ShowDiagnostics{}, UIWindowKind::diagnostics);
    // Only the starting state is checked here: the toggle must be off when the window opens.
    EXPECT_FALSE(state(diagnostics, "includeNamesToggle"));
}

// Opens the windows side by side, without closing any, and then goes through the application's
// list of top-level widgets. A window that is not opened here is not covered.
TEST_F(WindowsAccessibilityTest, EveryTopLevelWindowTheUIShowsHasAName) {
    // Only the windows this test opens: another test of the program may leave one behind.
    const QWidgetList earlier = QApplication::topLevelWidgets();
    open(M::ShowEQ{}, UIWindowKind::editor);
    open(M::ShowSettings{}, UIWindowKind::settings);
    open(M::ShowDiagnostics{}, UIWindowKind::diagnostics);
    open(M::ShowOnboarding{0, false}, UIWindowKind::onboarding);
    about()->legalButton()->click();
    peer.send(M::ShowMixer{});
    manual.runUntilIdle();
    HUDToastState toastState;
    // The fixture's toast controller works with fake panels, so a real panel is built here with a
    // state of its own.
    HUDToastPanel toast(toastState, nullptr, nullptr);
    toastState.content.set(HUDToastContent{HUDToastContent::Message{"speaker.wave.2", "EQ bypassed", StandardColors::cyan}});
    toast.orderFront();
    QApplication::processEvents();

    std::set<std::string> kinds;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Top-level widgets can exist without being shown, and those need no name.
        if (!w->isVisible() || earlier.contains(w)) continue;
        kinds.insert(whereOf(w));
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).trimmed().isEmpty())
            << "unnamed window " << whereOf(w);
    }
    // One mixer, five windows, one sheet and one toast make 8. Without this check the loop would
    // also pass if the windows had failed to open.
    EXPECT_GE(kinds.size(), 8u) << "the mixer, the five windows, the sheet and the toast";

    // The toast reads as what it shows, and follows it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(toast.window());
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "EQ bypassed");
    HUDToastContent::Volume volume;
    volume.level = 0.42f;
    volume.dbText = "-12.4 dB";
    volume.deviceName = "Studio Monitors";
    // No events are processed between the change and the reading, so the new name must be there at
    // once. The level 0.42 reads as 42%.
    toastState.content.set(HUDToastContent{volume});
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "Studio Monitors, 42%, -12.4 dB");
    // The level stays at 0.42, yet a muted toast must read 0%.
    volume.muted = true;
    volume.dbText = "Muted";
    toastState.content.set(HUDToastContent{volume});
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "Studio Monitors, 0%, Muted");
}
