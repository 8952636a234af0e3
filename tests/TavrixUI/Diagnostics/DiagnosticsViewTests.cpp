/*
 * Runs the diagnostics window inside a real shell whose core, clock, desktop and clipboard are
 * replaced by test doubles. A test sends messages from the fake core, lets the manual dispatcher
 * deliver them, then looks at the view, the requests that came back and what reached the clipboard
 * or the workspace. Nothing moves by itself: messages need the dispatcher to run and timers need
 * it to advance. A report therefore reaches the view only when a test answers.
 */
#include "TavrixUI/Diagnostics/DiagnosticsView.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"
#include "TavrixUI/Common/UIBundleScope.hpp"
#include "TavrixUI/Diagnostics/DiagnosticsReportPanel.hpp"
#include "TavrixUI/Diagnostics/Model/DiagnosticsViewModel.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/QtScreens.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"
#include "TavrixUI/Shell/WindowSurface.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace tavrix;
namespace fs = std::filesystem;
using M = CoreToUIMessage;
using tavrix::test::givenCoreChange;

namespace {

// Member order matters here: the frames path is needed by the frame store, and the frame store by
// the window host, so they must be declared in that order.
class DiagnosticsWindowTest : public ::testing::Test {
protected:
    // The simulated workspace is registered first, so a link opened at any later point ends up
    // there and not on the real desktop. Clipboard writes are caught in a list in the same way.
    DiagnosticsWindowTest() {
        ExternalLinks::setWorkspace(&workspace);
        UIShellEnvironment env;
        env.installSignalHandlers = false;
        env.setClipboardText = [this](const std::string& text) { clipboard.push_back(text); };
        shell = UIShellCore::make(peer.takeUIEnd(), nullptr, false, host, hud, std::move(env));
        // The shell takes the host in its constructor call, so the host can learn about the shell
        // only afterwards. This must happen before launch is finished.
        host.attach(shell);
        shell->didFinishLaunching();
        manual.runUntilIdle();
        givenCoreChange(shell->store(), [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
    }
    // Runs while the members are still alive, so the global link handler lets go of the workspace
    // before that is destroyed. The removed folder carries the process id, which keeps parallel
    // runs apart.
    ~DiagnosticsWindowTest() override {
        ExternalLinks::setWorkspace(nullptr);
        fs::remove_all(framesFile.parent_path());
    }

    // Filters the whole message history, oldest first. Tests compare sizes to count new requests
    // and use back() for the latest.
    std::vector<UIToCoreMessage::RequestDiagnostics> requests() const {
        std::vector<UIToCoreMessage::RequestDiagnostics> out;
        for (const auto& m : peer.received())
            if (const auto* r = std::get_if<UIToCoreMessage::RequestDiagnostics>(&m.value)) out.push_back(*r);
        return out;
    }
    // Gives null when there is no diagnostics window. Look it up again after closing and
    // reopening, since the new window may hold another view.
    DiagnosticsView* view() const {
        QWidget* w = host.window(UIWindowKind::diagnostics);
        return w ? w->findChild<DiagnosticsView*>() : nullptr;
    }
    // Acts as the core asking for the window. On a window that is already open the same message
    // raises it.
    void open() {
        peer.send(M::ShowDiagnostics{});
        manual.runUntilIdle();
    }
    // Plays the core's reply with one log line attached. The copy flag travels in the reply, so a
    // test decides whether this answer is meant for the clipboard.
    void answer(const DiagnosticsReport& report, bool copy) {
        M::DiagnosticsReport m;
        m.report = report;
        m.recentLogLines = {"[2026-01-01T00:00:00Z] Info: started"};
        m.copyToClipboard = copy;
        peer.send(m);
        manual.runUntilIdle();
    }

    test::UIBundleScope bundle;
    dispatch::ManualDispatch manual;
    fs::path framesFile = fs::temp_directory_path() / ("tavrix-diag-" + std::to_string(::getpid())) / "Frames.json";
    WindowFrameStore frames{framesFile};
    ShellWindowHost host{frames};
    test::FakeCorePeer peer;
    HUDToastController hud{test::fakeToastPanels(std::make_shared<test::FakeToastPanels>()), nullptr};
    std::shared_ptr<UIShellCore> shell;
    std::vector<std::string> clipboard;
    workspace::SimulatedWorkspace workspace;
};

// Starts from the placeholder and sets values that light up the special cases: the overload
// warning, the silent-tap suspicion and a device transport that has a translated name.
DiagnosticsReport filledReport() {
    DiagnosticsReport r = DiagnosticsReport::placeholder();
    r.appVersion = "1.4.2";
    r.architecture = "x86_64";
    r.deviceName = "Studio Monitors";
    r.deviceTransport = "USB / Thunderbolt DAC";
    r.eqEnabled = true;
    r.mixerEnabled = true;
    r.physFootprintMB = 61.4;
    r.excludedAppsCount = 1;
    r.excludedAppsSummary = "1 app";
    r.engine.actualBufferFrames = 512;
    r.engine.adaptiveBufferOverride = 1024;
    r.engine.overloadMaxBufferWarning = true;
    r.engine.isMainPipelineRunning = true;
    r.engine.totalLatencyMs = 12.5;
    r.engine.lookaheadLatencyMs = 1.5;
    r.engine.totalActiveTaps = 3;
    r.engine.activeMainTapCount = 1;
    r.engine.activeRouteCount = 2;
    r.engine.mainTapMode = "global";
    r.engine.rtWorkgroupJoined = true;
    r.engine.rtWorkgroupSummary = "joined (HAL IO workgroup)";
    r.engine.totalOverloadCount = 2;
    r.engine.limiterGRdB = -0.8;
    r.engine.isSilentTapPermissionSuspected = true;
    r.engine.exactZeroInputCallbacks = 1400;
    return r;
}

} // namespace

// Counts requests step by step: 1 on opening, 2 after half a second, 3 on raising, 4 after another
// half second. If raising had started a second timer, the last step would give 5.
TEST_F(DiagnosticsWindowTest, OpeningShowsThePlaceholderAndPollsTwiceASecondUntilClosed) {
    open();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->model().report(), DiagnosticsReport::placeholder());
    const std::string expected = "Tavrix v" + DiagnosticsReport::placeholder().appVersion + " \u2022 " +
                                 DiagnosticsReport::placeholder().architecture;
    EXPECT_EQ(view()->subtitle()->text().toStdString(), expected);
    EXPECT_EQ(requests().size(), 1u);
    manual.advance(0.5);
    EXPECT_EQ(requests().size(), 2u);
    open();
    EXPECT_EQ(requests().size(), 3u) << "raising it requests again";
    manual.advance(0.5);
    EXPECT_EQ(requests().size(), 4u) << "with still one timer";

    host.window(UIWindowKind::diagnostics)->close();
    // Two seconds would be four more polls if the timer had outlived the window.
    manual.advance(2);
    EXPECT_EQ(requests().size(), 4u) << "closing stops the poll";
}

TEST_F(DiagnosticsWindowTest, AnAnswerFillsTheReportAndTheCopyIsConfirmedOnlyWhenWritten) {
    open();
    answer(filledReport(), false);
    DiagnosticsReportPanel* panel = view()->panel();
    // Labels are counted from 0, so this is the third row. The transport is shown by its
    // translated name, without the trailing "DAC" of the raw value.
    EXPECT_EQ(panel->valueLabel(2)->text().toStdString(), "Studio Monitors (USB / Thunderbolt)");
    EXPECT_FALSE(panel->overloadWarning()->isHidden());
    EXPECT_FALSE(panel->banner()->isHidden());
    ASSERT_TRUE(view()->model().report().uiHelperFootprintMB) << "the UI's own memory is added";
    EXPECT_TRUE(clipboard.empty());

    // The click only asks the core for a report marked for copying. Clipboard and confirmation
    // must both wait for the answer, or the user would be told of a copy that had not happened
    // yet.
    view()->copyButton()->click();
    manual.runUntilIdle();
    ASSERT_TRUE(requests().back().copyToClipboard);
    EXPECT_FALSE(view()->model().copiedFeedback()) << "nothing copied yet";
    answer(filledReport(), true);
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_NE(clipboard[0].find("Info: started"), std::string::npos) << "the log lines follow the report";
    EXPECT_TRUE(view()->model().copiedFeedback());
    EXPECT_EQ(view()->copyButton()->look().symbol, "checkmark.circle.fill");
    // The confirmation lasts no longer than two seconds, after which the button returns to its
    // normal symbol.
    manual.advance(2.0);
    EXPECT_FALSE(view()->model().copiedFeedback());
    EXPECT_EQ(view()->copyButton()->look().symbol, "doc.on.doc");
}

TEST_F(DiagnosticsWindowTest, TheNameSwitchRequestsAtOnceAndANewWindowStartsWithItOff) {
    open();
    // Taken as a baseline because opening has already sent a request of its own. No time is
    // advanced before the next count, so the extra request can't come from the poll.
    const size_t before = requests().size();
    view()->namesToggle()->click();
    manual.runUntilIdle();
    ASSERT_EQ(requests().size(), before + 1);
    EXPECT_TRUE(requests().back().includeNames);
    host.window(UIWindowKind::diagnostics)->close();
    manual.runUntilIdle();
    open();
    // The choice to include names must not survive the window: the new one starts unchecked, and
    // its first request already leaves names out.
    EXPECT_FALSE(view()->namesToggle()->isChecked());
    EXPECT_FALSE(requests().back().includeNames);
    EXPECT_EQ(view()->model().report(), DiagnosticsReport::placeholder());
}

TEST_F(DiagnosticsWindowTest, TheLogButtonOpensTheLogFolderWhenThereIsNoLog) {
    open();
    // Only a path, never created, so the lookup finds no log file and falls back to the folder.
    view()->homeDirectory = fs::temp_directory_path() / ("diag-home-" + std::to_string(::getpid()));
    view()->openLogButton()->click();
    ASSERT_EQ(workspace.openedURLs().size(), 1u);
    EXPECT_EQ(workspace.openedURLs()[0], "file://" + AppIdentity::logDirectory(view()->homeDirectory).string());
}

TEST_F(DiagnosticsWindowTest, TheLogButtonOpensTheLogFileWithTheDesktopsHandler) {
    open();
    view()->homeDirectory = fs::temp_directory_path() / ("diag-log-" + std::to_string(::getpid()));
    // The file has to exist before the click, since its presence decides between opening the file
    // and opening the folder.
    fs::create_directories(view()->homeDirectory / "Library/Logs/Tavrix");
    std::ofstream(view()->homeDirectory / "Library/Logs/Tavrix/Tavrix.log") << "a line\n";
    view()->openLogButton()->click();
    ASSERT_EQ(workspace.openedURLs().size(), 1u);
    EXPECT_EQ(workspace.openedURLs()[0], "file://" + (view()->homeDirectory / "Library/Logs/Tavrix/Tavrix.log").string());
    EXPECT_TRUE(workspace.revealedFiles().empty());
    fs::remove_all(view()->homeDirectory);
}

// Told over the window that asked, with where the log is.
TEST_F(DiagnosticsWindowTest, ALogTheDesktopWillNotOpenIsToldNotSilentlyDropped) {
    test::RecordingToast toast;
    // Gets the language through a callback, so it is read when the toast is needed. The last
    // argument supplies the frame of the active window, which the toast is placed over.
    ExternalLinks::setFailureToast(
        &toast, [this] { return shell->store().language(); }, activeWindowFrame);
    workspace.setOpenURLSucceeds(false);
    open();
    QWidget* window = host.window(UIWindowKind::diagnostics);
    window->move(300, 200);
    window->activateWindow();
    // The frame lookup depends on which window is active, so activation is forced and pending
    // events are handled before the click.
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    view()->homeDirectory = fs::temp_directory_path() / ("diag-refused-" + std::to_string(::getpid()));
    view()->openLogButton()->click();
    // The toast is a local object, so the global pointer to it is cleared before the assertions,
    // which may leave the test early.
    ExternalLinks::setFailureToast(nullptr, nullptr);
    ASSERT_EQ(toast.shown.size(), 1u);
    EXPECT_EQ(toast.shown[0].text, "This desktop could not open the log. It is here: " +
                                       (view()->homeDirectory / "Library/Logs/Tavrix/Tavrix.log").string());
    ASSERT_TRUE(toast.shown[0].over.has_value()) << "over the window that asked, not the screen's top";
    EXPECT_EQ(*toast.shown[0].over, toScreenPoints(window->frameGeometry()));
}

TEST_F(DiagnosticsWindowTest, ScreenshotsOfThePlaceholderAndAFilledReport) {
    open();
    QWidget* w = host.window(UIWindowKind::diagnostics);
    w->resize(584, 700);
    for (AppThemeMode theme : {AppThemeMode::dark, AppThemeMode::light}) {
        // Changing the store's theme is followed by an explicit pass over the open windows, so the
        // screenshot shows the new colours.
        shell->store().setThemeMode(theme);
        host.applyThemeToAllWindows();
        const std::string suffix = theme == AppThemeMode::dark ? "dark" : "light";
        test::writeScreenshot("diagnostics-placeholder-" + suffix, *w);
    }
    answer(filledReport(), false);
    // The report and the store each carry a suspicion flag. Both are set, so the banner's
    // visibility and its contents agree in the picture.
    test::givenCoreChange(shell->store(),
                          [](CoreStateSnapshot& core) { core.isSilentTapPermissionSuspected = true; });
    for (AppThemeMode theme : {AppThemeMode::dark, AppThemeMode::light}) {
        shell->store().setThemeMode(theme);
        host.applyThemeToAllWindows();
        const std::string suffix = theme == AppThemeMode::dark ? "dark" : "light";
        test::writeScreenshot("diagnostics-report-" + suffix, *w);
    }
    // The buffer row's value is red while the overload cap is reached.
    const QImage value = test::GrabProbe(*view()->panel()->valueLabel(4)).image();
    bool red = false;
    for (int x = 0; x < value.width() && !red; ++x)
        for (int y = 0; y < value.height() && !red; ++y) {
            const QColor c = value.pixelColor(x, y);
            // One clearly red pixel is enough, because smoothed text has many blended ones. For
            // example (220, 50, 47) passes, while an orange of (255, 149, 0) fails on green.
            red = c.red() > 170 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_TRUE(red);
}
