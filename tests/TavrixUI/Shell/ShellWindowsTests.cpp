#include "TestPaths.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Services/L10n.hpp"
#include "TavrixUI/Common/Model/PillMenuState.hpp"
#include "TavrixUI/Store/TimedHUDToast.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Common/StubRootView.hpp"
#include "TavrixUI/Shell/SystemAppearance.hpp"
#include "TavrixUI/Shell/WindowSurface.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

CoreStateSnapshot snapshot(AppThemeMode theme = AppThemeMode::dark) {
    CoreStateSnapshot s;
    s.preset = EQPreset::defaultPreset();
    s.slotBPreset = EQPreset::flat();
    s.themeMode = theme;
    s.onboardingCompleted = true;
    s.language = AppLanguage::en;
    return s;
}

class ResizeCounter final : public QObject {
public:
    int resizes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) ++resizes;
        return false;
    }
};

class ShellWindowsTest : public ::testing::Test {
protected:
    ShellWindowsTest()
        : framesFile(fs::temp_directory_path() / ("tavrix-windows-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                     "UIWindowFrames.json"),
          frames(framesFile), host(frames) {
        L10n::setResourcesDirectoryOverride(fs::path(TAVRIX_TEST_SOURCE_DIR) / "Resources");
        UIShellEnvironment env;
        env.installSignalHandlers = false;
        shell = UIShellCore::make(peer.takeUIEnd(), nullptr, false, host, hud, std::move(env));
        host.attach(shell);
        shell->didFinishLaunching();
        manual.runUntilIdle();
    }
    ~ShellWindowsTest() override {
        PillMenuState::shared().isPresentingPillMenu = false;
        SystemAppearance::setReduceTransparencyOverride(false);
        L10n::setResourcesDirectoryOverride(std::nullopt);
        fs::remove_all(framesFile.parent_path());
    }

    void deliver(const CoreToUIMessage& message) {
        peer.send(message);
        manual.runUntilIdle();
        QApplication::processEvents();
    }
    std::vector<std::string> sent(std::string_view caseName) const {
        std::vector<std::string> out;
        for (const auto& m : peer.received()) {
            if (m.caseName() != caseName) continue;
            out.push_back(*json::encode(m));
        }
        return out;
    }
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& m : peer.received())
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) out.emplace_back(c->command.caseName());
        return out;
    }
    void activate(QWidget* w) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
    void showMixer() { deliver(CoreToUIMessage::ShowMixer{{600, 877, 28, 22}, false}); }
    void press(QWidget* target) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    /// True when something took the key press.
    bool key(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        return QApplication::sendEvent(target, &event);
    }

    dispatch::ManualDispatch manual;
    test::FakeCorePeer peer;
    TimedHUDToast hud;
    fs::path framesFile;
    WindowFrameStore frames;
    ShellWindowHost host;
    std::shared_ptr<UIShellCore> shell;
};

} // namespace

TEST_F(ShellWindowsTest, ShowMixerShowsThePanelAndEscapeOrAPressElsewhereClosesItUnlessAPillMenuIsOpen) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    showMixer();
    QWidget* panel = host.mixerPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(host.isMixerPanelVisible());
    EXPECT_TRUE(shell->store().isPopoverOpen);
    EXPECT_EQ(panel->width(), 428);
    EXPECT_EQ(host.activeMixerPanel(), panel);
    EXPECT_EQ(PillMenuEnvironment::shared().mixer, &host);
    ASSERT_FALSE(sent("visibilityChanged").empty());
    EXPECT_EQ(sent("visibilityChanged").back(),
              R"({"visibilityChanged":{"popoverOpen":true,"editorVisible":false,"editorOccluded":false}})");
    test::writeScreenshot("UIShellMixerPanelDark", *panel);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(panel, &escape);
    EXPECT_FALSE(host.isMixerPanelVisible());
    EXPECT_FALSE(shell->store().isPopoverOpen);
    EXPECT_EQ(host.mixerPanel(), panel) << "hidden, not destroyed";

    deliver(CoreToUIMessage::ShowSettings{SettingsTab::general});
    showMixer();
    ASSERT_TRUE(host.isMixerPanelVisible());
    PillMenuState::shared().isPresentingPillMenu = true;
    press(host.window(UIWindowKind::settings));
    QApplication::sendEvent(panel, &escape);
    EXPECT_TRUE(host.isMixerPanelVisible());
    EXPECT_TRUE(host.isMixerMenuPresenting());
    PillMenuState::shared().isPresentingPillMenu = false;
    press(panel);
    EXPECT_TRUE(host.isMixerPanelVisible()) << "a press inside keeps it";
    press(host.window(UIWindowKind::settings));
    EXPECT_FALSE(host.isMixerPanelVisible());
}

TEST_F(ShellWindowsTest, FiveRefitRequestsInOneTurnResizeThePanelOnce) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    showMixer();
    QWidget* panel = host.mixerPanel();
    ResizeCounter counter;
    panel->installEventFilter(&counter);
    auto* content = panel->findChild<WindowRootView*>();
    ASSERT_NE(content, nullptr);
    const int before = panel->height();
    std::vector<AudioAppInfo> apps;
    for (int i = 0; i < 3; ++i) {
        AudioAppInfo app;
        app.appKey = "com.example.app" + std::to_string(i);
        app.displayName = "App";
        app.isRunningOutput = true;
        apps.push_back(app);
    }
    shell->store().audioApps.set(apps);
    for (int i = 0; i < 5; ++i) host.setNeedsMixerRefit();
    manual.runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(counter.resizes, 1);
    EXPECT_NE(panel->height(), before);
    EXPECT_EQ(panel->height(), content->heightForWidth(panel->width()));
    panel->removeEventFilter(&counter);
}

TEST_F(ShellWindowsTest, OpeningAnyWindowHidesThePanelAndAPinnedEditorLiftsSettings) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    const CoreToUIMessage openers[] = {CoreToUIMessage{CoreToUIMessage::ShowEQ{}},
                                       CoreToUIMessage{CoreToUIMessage::ShowSettings{SettingsTab::audio}},
                                       CoreToUIMessage{CoreToUIMessage::ShowDiagnostics{}},
                                       CoreToUIMessage{CoreToUIMessage::ShowAbout{}},
                                       CoreToUIMessage{CoreToUIMessage::ShowOnboarding{0, false}}};
    for (const CoreToUIMessage& open : openers) {
        showMixer();
        ASSERT_TRUE(host.isMixerPanelVisible());
        deliver(open);
        EXPECT_FALSE(host.isMixerPanelVisible()) << open.caseName();
    }
    QWidget* settings = host.window(UIWindowKind::settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(host.window(UIWindowKind::onboarding)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    CoreStateSnapshot pinned = snapshot();
    pinned.isEQWindowPinned = true;
    deliver(CoreToUIMessage::Snapshot{pinned});
    EXPECT_TRUE(host.window(UIWindowKind::editor)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(settings->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    host.closeEQWindow();
    EXPECT_FALSE(settings->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(settings->isVisible());
}

TEST_F(ShellWindowsTest, TheSurfaceFollowsTheThemeAndKeepsTheRootViewAndTheFrame) {
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::dark)});
    deliver(CoreToUIMessage::ShowSettings{SettingsTab::general});
    QWidget* settings = host.window(UIWindowKind::settings);
    ASSERT_NE(settings, nullptr);
    WindowSurface* translucent = host.surface(settings);
    ASSERT_NE(translucent, nullptr);
    QWidget* root = translucent->content();
    const QRect frame = settings->geometry();
    // Inside the root view's margin, below the menu-less top.
    const QPoint inside(8, settings->height() - 8);
    EXPECT_TRUE(test::GrabProbe::isNear(test::GrabProbe(*settings).pixel(inside.x(), inside.y()), QColor(22, 23, 28), 2));

    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::graphite)});
    WindowSurface* opaque = host.surface(settings);
    ASSERT_NE(opaque, nullptr);
    EXPECT_TRUE(opaque->isOpaque());
    EXPECT_EQ(opaque->content(), root);
    EXPECT_EQ(settings->geometry(), frame);
    const QColor graphite = test::GrabProbe(*settings).pixel(inside.x(), inside.y());
    EXPECT_TRUE(test::GrabProbe::isNear(graphite, QColor(10, 11, 14), 2)) << graphite.name().toStdString();

    SystemAppearance::setReduceTransparencyOverride(true);
    const QPalette original = QApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(light);
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::system)});
    WindowSurface* system = host.surface(settings);
    EXPECT_TRUE(system->isOpaque());
    EXPECT_TRUE(test::GrabProbe::isNear(test::GrabProbe(*settings).pixel(inside.x(), inside.y()), QColor(242, 244, 247), 2));
    QApplication::setPalette(dark);
    manual.runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(host.surface(settings), system) << "an appearance change repaints, it does not rebuild";
    EXPECT_TRUE(test::GrabProbe::isNear(test::GrabProbe(*settings).pixel(inside.x(), inside.y()), QColor(26, 28, 32), 2));
    QApplication::setPalette(original);

    deliver(CoreToUIMessage::ShowDiagnostics{});
    EXPECT_EQ(host.surface(host.window(UIWindowKind::diagnostics))->cornerRadiusValue(), 12);
    EXPECT_EQ(host.surface(settings)->cornerRadiusValue(), 14);
    showMixer();
    EXPECT_EQ(host.surface(host.mixerPanel())->cornerRadiusValue(), 14);
    EXPECT_TRUE(host.surface(host.mixerPanel())->maskToCornerRadius());
    EXPECT_FALSE(host.surface(settings)->maskToCornerRadius());
}

TEST_F(ShellWindowsTest, ClosingOnboardingByItsButtonCompletesItOnceAndCloseAllDoesNot) {
    CoreStateSnapshot fresh = snapshot();
    fresh.onboardingCompleted = false;
    deliver(CoreToUIMessage::Snapshot{fresh});
    deliver(CoreToUIMessage::ShowOnboarding{0, false});
    QWidget* onboarding = host.window(UIWindowKind::onboarding);
    ASSERT_NE(onboarding, nullptr);
    EXPECT_NE(onboarding->findChild<QWidget*>("languagePill"), nullptr);
    deliver(CoreToUIMessage::CloseAllWindows{});
    EXPECT_FALSE(host.windowExists(UIWindowKind::onboarding));
    EXPECT_TRUE(commands().empty());

    deliver(CoreToUIMessage::ShowOnboarding{0, true});
    onboarding = host.window(UIWindowKind::onboarding);
    onboarding->close();
    manual.runUntilIdle();
    EXPECT_FALSE(host.windowExists(UIWindowKind::onboarding));
    EXPECT_EQ(commands(), std::vector<std::string>{"completeOnboarding"});
    EXPECT_NE(sent("command").back().find(R"({"completeOnboarding":{"openMixer":false}})"), std::string::npos)
        << sent("command").back();
}

TEST_F(ShellWindowsTest, CtrlKeyCommandsActWhereTheyBelongAndPassElsewhere) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    deliver(CoreToUIMessage::ShowEQ{});
    QWidget* editor = host.window(UIWindowKind::editor);
    activate(editor);
    ASSERT_EQ(QApplication::activeWindow(), editor);
    peer.clearReceived();
    EXPECT_TRUE(host.handleKeyboardCommand(KeyboardCommand::undo)) << "swallowed in the editor";
    EXPECT_TRUE(host.handleKeyboardCommand(KeyboardCommand::openProfileLibrary));
    EXPECT_TRUE(shell->store().showProfileLibrary());

    auto* field = new QLineEdit(editor->findChild<StubRootView*>());
    field->show();
    field->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::undo)) << "the text field's own undo";
    manual.runUntilIdle();
    EXPECT_TRUE(commands().empty());

    deliver(CoreToUIMessage::ShowSettings{SettingsTab::controls});
    QWidget* settings = host.window(UIWindowKind::settings);
    activate(settings);
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::undo));
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::openProfileLibrary));

    bool recording = true;
    host.isRecordingHotKey = [&] { return recording; };
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::openSettings));
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::closeWindow));
    EXPECT_TRUE(host.windowExists(UIWindowKind::settings));
    recording = false;

    // Through the program's key filter: Ctrl+W closes the settings window as its close button would.
    EXPECT_TRUE(key(settings, Qt::Key_W, Qt::ControlModifier, "w"));
    manual.runUntilIdle();
    EXPECT_FALSE(host.windowExists(UIWindowKind::settings));

    showMixer();
    activate(host.mixerPanel());
    EXPECT_TRUE(host.handleKeyboardCommand(KeyboardCommand::closeWindow));
    EXPECT_FALSE(host.isMixerPanelVisible());
}

TEST_F(ShellWindowsTest, ALanguageChangeRebuildsTheEditorsMenuOnceAndOtherSnapshotsDoNot) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    deliver(CoreToUIMessage::ShowEQ{});
    auto* editor = qobject_cast<QMainWindow*>(host.window(UIWindowKind::editor));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->menuBar(), nullptr);
    EXPECT_EQ(editor->menuBar()->actions().size(), 4);
    const int builds = host.menuBuildCount();
    CoreStateSnapshot other = snapshot();
    other.masterVolume = 0.3f;
    deliver(CoreToUIMessage::Snapshot{other});
    EXPECT_EQ(host.menuBuildCount(), builds);
    other.language = AppLanguage::de;
    deliver(CoreToUIMessage::Snapshot{other});
    EXPECT_EQ(host.menuBuildCount(), builds + 1);
    deliver(CoreToUIMessage::Snapshot{other});
    EXPECT_EQ(host.menuBuildCount(), builds + 1);
}

TEST_F(ShellWindowsTest, EveryWindowAndThePanelDrawTheirStubsInBothAppearances) {
    for (AppThemeMode theme : {AppThemeMode::dark, AppThemeMode::light}) {
        deliver(CoreToUIMessage::Snapshot{snapshot(theme)});
        const std::string suffix = theme == AppThemeMode::dark ? "Dark" : "Light";
        const std::pair<UIWindowKind, CoreToUIMessage> windows[] = {
            {UIWindowKind::editor, CoreToUIMessage{CoreToUIMessage::ShowEQ{}}},
            {UIWindowKind::settings, CoreToUIMessage{CoreToUIMessage::ShowSettings{SettingsTab::general}}},
            {UIWindowKind::diagnostics, CoreToUIMessage{CoreToUIMessage::ShowDiagnostics{}}},
            {UIWindowKind::about, CoreToUIMessage{CoreToUIMessage::ShowAbout{}}},
            {UIWindowKind::onboarding, CoreToUIMessage{CoreToUIMessage::ShowOnboarding{0, false}}},
        };
        const QColor expected = theme == AppThemeMode::dark ? QColor(22, 23, 28) : QColor(243, 245, 248);
        for (const auto& [kind, open] : windows) {
            deliver(open);
            QWidget* w = host.window(kind);
            ASSERT_NE(w, nullptr);
            const test::GrabProbe probe(*w);
            EXPECT_TRUE(test::GrabProbe::isNear(probe.pixel(6, w->height() - 6), expected, 2)) << open.caseName();
            test::writeScreenshot("UIShellWindow_" + std::string(open.caseName()) + suffix, *w);
        }
        showMixer();
        test::writeScreenshot("UIShellMixerPanel" + suffix, *host.mixerPanel());
        deliver(CoreToUIMessage::CloseAllWindows{});
    }
}
