#include "TavrixUI/Shell/ShellWindowHost.hpp"

#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixUI/Common/StubRootView.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

class ShellWindowHostTest : public ::testing::Test {
protected:
    ShellWindowHostTest() {
        // The process id and the test's name keep runs side by side from sharing a frames file.
        // The destructor removes the folder around it.
        framesFile = fs::temp_directory_path() / ("tavrix-host-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                     "UIWindowFrames.json";
    }
    ~ShellWindowHostTest() override { fs::remove_all(framesFile.parent_path()); }

    // The host is handed to the shell first and then given the shell in return; both links are in
    // place before didFinishLaunching, and the drain carries out what that queued.
    std::shared_ptr<UIShellCore> launch(ShellWindowHost& host) {
        UIShellEnvironment env;
        // Leaves the test process's own signal handling as it is.
        env.installSignalHandlers = false;
        auto shell = UIShellCore::make(peer.takeUIEnd(), nullptr, false, host, hud, std::move(env));
        host.attach(shell);
        shell->didFinishLaunching();
        manual.runUntilIdle();
        return shell;
    }

    dispatch::ManualDispatch manual;
    test::FakeCorePeer peer;
    HUDToastController hud{test::fakeToastPanels(std::make_shared<test::FakeToastPanels>()), nullptr};
    fs::path framesFile;
};

CoreStateSnapshot snapshot() {
    CoreStateSnapshot s;
    s.isOn = true;
    s.activePresetID = "builtin_speakers";
    s.preset = EQPreset::defaultPreset();
    s.slotBPreset = EQPreset::flat();
    s.currentSampleRate = 96000;
    s.currentDeviceName = "Studio Monitors";
    s.masterVolume = 0.5f;
    return s;
}

} // namespace

TEST_F(ShellWindowHostTest, TheEditorAndTheMixerShowTheCoresStateAndTheEditorKeepsItsFrame) {
    WindowFrameStore frames(framesFile);
    ShellWindowHost host(frames);
    // Stubs that print the store's state stand in for the real contents, tested in their families.
    auto stub = [](const WindowContentContext& c) -> WindowRootView* {
        return new StubRootView(c.store, c.title, QSize(396, 310));
    };
    // The factories are registered before the messages that open the windows, because the contents
    // are asked for then.
    host.contents().registerWindow(UIWindowKind::editor, stub);
    host.contents().registerMixerPanel(stub);
    auto shell = launch(host);
    peer.send(CoreToUIMessage::Snapshot{snapshot()});
    peer.send(CoreToUIMessage::ShowEQ{});
    peer.send(CoreToUIMessage::ShowMixer{{600, 700, 24, 22}, false});
    // The three messages are handled in one drain, in the order sent, so the windows open on a
    // store that already has the snapshot.
    manual.runUntilIdle();

    QWidget* editor = host.window(UIWindowKind::editor);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Tavrix");
    const QString text = editor->findChild<QLabel*>("stateSummary")->text();
    EXPECT_TRUE(text.contains("Studio Monitors, 96000 Hz")) << text.toStdString();
    EXPECT_TRUE(text.contains("50 %")) << text.toStdString();
    ASSERT_NE(host.mixerPanel(), nullptr);
    EXPECT_TRUE(host.isMixerPanelVisible());
    EXPECT_TRUE(shell->store().isPopoverOpen());

    // Text was drawn: some pixel of the label's first lines is darker than the background.
    test::GrabProbe probe(*editor);
    const QColor background = probe.pixel(editor->width() - 4, editor->height() - 4);
    bool inked = false;
    // Goes column by column and stops at the first one with dark pixels near the top. A column
    // without a match counts as row 1000 and so fails the limit of 60.
    for (int x = 10; x < 200 && !inked; ++x)
        inked = probe.firstRowMatching(x, QColor(0, 0, 0), 90, 5).value_or(1000) < 60;
    EXPECT_TRUE(inked) << "no text on " << background.name().toStdString();
    test::writeScreenshot("UIShellEditorWindow", *editor);
    test::writeScreenshot("UIShellMixerPanel", *host.mixerPanel());

    // A little over the minimum, so the layout does not refuse the size and it differs from the
    // smallest one.
    editor->setGeometry(40, 50, editor->minimumWidth() + 6, editor->minimumHeight() + 4);
    QApplication::processEvents();
    // The size is read back after the events: what the window really took is what must be saved.
    const QSize moved = editor->size();
    peer.send(CoreToUIMessage::CloseAllWindows{});
    manual.runUntilIdle();
    EXPECT_FALSE(host.windowExists(UIWindowKind::editor));
    EXPECT_FALSE(host.isMixerPanelVisible());
    // A second store reads the file itself, so this covers what reached the disk and not what the
    // first one holds in memory.
    WindowFrameStore reread(framesFile);
    auto saved = reread.frame(AppIdentity::mainWindowAutosaveName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, moved.width());
    EXPECT_EQ(saved->height, moved.height());
}

namespace {

// A registered root view that records the themes it is given.
class FakeRootView final : public WindowRootView {
public:
    explicit FakeRootView(std::vector<bool>& darks) : darks_(darks) { setObjectName("fakeRoot"); }
    // Appends rather than overwrites, so a test can tell that no theme came from the last one that
    // did.
    void applyTheme(const WindowTheme& theme) override { darks_.push_back(theme.dark()); }
    QSize sizeHint() const override { return {300, 200}; }

private:
    std::vector<bool>& darks_;
};

} // namespace

TEST_F(ShellWindowHostTest, AWindowShowsTheRootViewItsFamilyRegisteredAndGetsTheTheme) {
    WindowFrameStore frames(framesFile);
    ShellWindowHost host(frames);
    std::vector<bool> darks;
    QString title;
    // Keeps the title it is given, to compare it with the one the window shows.
    host.contents().registerWindow(UIWindowKind::diagnostics, [&](const WindowContentContext& c) -> WindowRootView* {
        title = c.title;
        return new FakeRootView(darks);
    });
    auto shell = launch(host);
    peer.send(CoreToUIMessage::Snapshot{snapshot()});
    peer.send(CoreToUIMessage::ShowDiagnostics{});
    manual.runUntilIdle();

    QWidget* diagnostics = host.window(UIWindowKind::diagnostics);
    ASSERT_NE(diagnostics, nullptr);
    ASSERT_NE(diagnostics->findChild<FakeRootView*>("fakeRoot"), nullptr);
    EXPECT_EQ(diagnostics->findChild<QLabel*>("stateSummary"), nullptr);
    EXPECT_EQ(title, diagnostics->windowTitle());
    ASSERT_FALSE(darks.empty());
    EXPECT_FALSE(darks.back());

    shell->store().setThemeMode(AppThemeMode::dark);
    // Setting the mode in the store is followed by an explicit call to the host, so the view has
    // its new theme without another drain.
    host.applyThemeToAllWindows();
    EXPECT_TRUE(darks.back());
    // A kind nobody registered still shows its stub.
    WindowContentRegistry empty;
    // The registry returns a view without a parent, which the test therefore owns.
    std::unique_ptr<WindowRootView> stub(empty.makeWindow(UIWindowKind::about, {shell->store(), "About"}));
    ASSERT_NE(stub, nullptr);
    EXPECT_NE(stub->findChild<QLabel*>("stateSummary"), nullptr);
}
