/*
 * Checks the shell's windows as the user and the core meet them: opening and closing, themes and
 * surfaces, keys and menus, saved frames, and the editor's place on the screen as banners come and
 * go. A fake core sends messages over the connection to a real UIShellCore, which works the
 * ShellWindowHost; what the UI sends back is read from the same peer. Most effects need two steps,
 * a drain of the manual dispatch queue and a pass of Qt's events. Several settings used here
 * belong to the whole process, such as overrides, palette, style and menu presenter, and are put
 * back after use.
 */
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixUI/Shell/ApplicationStyle.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/About/LegalAcknowledgmentsSheet.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Common/Model/PillMenuState.hpp"
#include "TavrixUI/Common/StubRootView.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Editor/EditorHeaderBar.hpp"
#include "TavrixUI/Editor/EditorStatusBanner.hpp"
#include "TavrixUI/Editor/ProcessingCard.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Inspector/BandInspectorDock.hpp"
#include "TavrixUI/Inspector/NumericEditPopover.hpp"
#include "TavrixUI/Mixer/MixerPopoverSections.hpp"
#include "TavrixUI/Mixer/MixerPopoverView.hpp"
#include "TavrixUI/Settings/Model/HotKeysViewModel.hpp"
#include "TavrixUI/Settings/SettingsView.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/SystemAppearance.hpp"
#include "TavrixUI/Shell/WindowSurface.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyleFactory>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// The language is fixed to English, so tests can find menu items by their English titles.
// Onboarding counts as done unless a test says otherwise.
CoreStateSnapshot snapshot(AppThemeMode theme = AppThemeMode::dark) {
    CoreStateSnapshot s;
    s.preset = EQPreset::defaultPreset();
    s.slotBPreset = EQPreset::flat();
    s.themeMode = theme;
    s.onboardingCompleted = true;
    s.language = AppLanguage::en;
    return s;
}

// Watches without interfering: the filter returns false, so the resize still reaches the widget.
class ResizeCounter final : public QObject {
public:
    int resizes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) ++resizes;
        return false;
    }
};

// One host and one shell per test, already launched. deliver() is the way in, as if the core had
// spoken, and sent() and commands() are the way out. The host works on frames, which reads
// framesFile, so those three members keep this order.
class ShellWindowsTest : public ::testing::Test {
protected:
    /// `assumedTitleBar`: the room the host keeps for a title bar it has not measured; by
    /// default none, as offscreen windows have no decoration.
    explicit ShellWindowsTest(std::optional<double> assumedTitleBar = std::nullopt)
        : framesFile(fs::temp_directory_path() / ("tavrix-windows-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                     "UIWindowFrames.json"),
          frames(framesFile), host(frames, assumedTitleBar) {
        // Set before the shell is made, so the texts come from the source tree from the first menu
        // on.
        L10n::setResourcesDirectoryOverride(fs::path(testpaths::sourceDir) / "Resources");
        UIShellEnvironment env;
        env.installSignalHandlers = false;
        shell = UIShellCore::make(peer.takeUIEnd(), nullptr, false, host, hud, std::move(env));
        host.attach(shell);
        shell->didFinishLaunching();
        manual.runUntilIdle();
    }
    ~ShellWindowsTest() override {
        // These are shared by the whole process. A test that stops at a failed ASSERT skips its
        // own clean-up, so they are put back here for the next one.
        PillMenuState::shared().isPresentingPillMenu = false;
        SystemAppearance::setReduceTransparencyOverride(false);
        L10n::setResourcesDirectoryOverride(std::nullopt);
        fs::remove_all(framesFile.parent_path());
    }

    // The message waits in the manual queue until the drain, and Qt's show, resize and layout
    // events wait until the last call. Checking in between would see a half-finished window.
    void deliver(const CoreToUIMessage& message) {
        peer.send(message);
        manual.runUntilIdle();
        QApplication::processEvents();
    }
    // Messages keep their order of arrival, so back() is the latest of its kind.
    std::vector<std::string> sent(std::string_view caseName) const {
        std::vector<std::string> out;
        for (const auto& m : peer.received()) {
            if (m.caseName() != caseName) continue;
            out.push_back(*json::encode(m));
        }
        return out;
    }
    // Command messages alone are listed: an empty result does not mean the UI sent nothing, since
    // a visibilityChanged may well be among the received messages.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& m : peer.received())
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) out.emplace_back(c->command.caseName());
        return out;
    }
    void activate(QWidget* w) {
        w->activateWindow();
        // activateWindow just asks the window system, which may answer late or not at all; this
        // call sets Qt's own idea of the active window at once.
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
    void showMixer() { deliver(CoreToUIMessage::ShowMixer{{600, 877, 28, 22}, false}); }
    /// The editor's window with the frame the desktop draws above its content.
    struct FramedEditor {
        QWidget* window = nullptr;
        EQEditorView* view = nullptr;
        int titleBar = 0;
        /// Puts the frame's top at `frameTop`; the content's rectangle it then has.
        QRect place(int frameTop) const {
            QRect client = window->geometry();
            // setGeometry places the content without its frame, so the title bar is added: with a
            // 30-pixel bar, a frame top of 100 puts the content at 130.
            client.moveTop(frameTop + titleBar);
            window->setGeometry(client);
            QApplication::processEvents();
            // Read back after the events, since the window may have ended up elsewhere than asked.
            return window->geometry();
        }
    };
    FramedEditor openFramedEditor() {
        deliver(CoreToUIMessage::Snapshot{snapshot()});
        deliver(CoreToUIMessage::ShowEQ{});
        FramedEditor editor;
        editor.window = host.window(UIWindowKind::editor);
        editor.view = editor.window->findChild<EQEditorView*>();
        // The distance from the frame's top to the content's, which is 0 where windows have no
        // decoration. Tests that need a frame check it first.
        editor.titleBar = editor.window->geometry().top() - editor.window->frameGeometry().top();
        return editor;
    }
    static QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
    void press(QWidget* target) {
        // Sent through QApplication, so filters on the application see the press before the widget
        // does, as with a real one.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    /// True when something took the key press.
    bool key(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        // A key press that the target ignores goes on to its parents, so the result covers them
        // and the application's filters too.
        return QApplication::sendEvent(target, &event);
    }

    dispatch::ManualDispatch manual;
    test::FakeCorePeer peer;
    HUDToastController hud{test::fakeToastPanels(std::make_shared<test::FakeToastPanels>()), nullptr};
    fs::path framesFile;
    WindowFrameStore frames;
    ShellWindowHost host;
    std::shared_ptr<UIShellCore> shell;
};

/// Chooses the item with this title, as a click on it would.
class ChoosingPresenter final : public MenuPresenter {
public:
    // The title has to match the whole text of an item at the menu's top level; submenus are not
    // searched.
    explicit ChoosingPresenter(QString title) : title_(std::move(title)) {}
    QAction* exec(QMenu& menu, const QPoint&) override {
        for (QAction* action : menu.actions())
            if (action->text() == title_) {
                // The action's handlers run in here, before exec returns. With no matching title
                // the result is null, the same as a menu closed without a choice.
                action->trigger();
                return action;
            }
        return nullptr;
    }

private:
    QString title_;
};

/// Opens the menu as the desktop would and presses a key in it while it is open.
class KeyInOpenMenuPresenter final : public MenuPresenter {
public:
    // Stands in for a modal menu: popup() returns at once, where QMenu::exec would block, and so
    // leaves room to send the key and look at the menu again. Nothing is chosen, so exec returns
    // null.
    KeyInOpenMenuPresenter(int key, QString text) : key_(key), text_(std::move(text)) {}
    QAction* exec(QMenu& menu, const QPoint& at) override {
        menu.popup(at);
        QApplication::processEvents();
        wasOpen = menu.isVisible();
        QKeyEvent press(QEvent::KeyPress, key_, Qt::ControlModifier, text_);
        QApplication::sendEvent(&menu, &press);
        stayedOpen = menu.isVisible();
        menu.hide();
        return nullptr;
    }
    // Both start at the value that fails the test, so a presenter that was not called cannot pass
    // for a menu that opened and closed.
    bool wasOpen = false;
    bool stayedOpen = true;

private:
    int key_;
    QString text_;
};

} // namespace

TEST_F(ShellWindowsTest, ShowMixerShowsThePanelAndEscapeOrAPressElsewhereClosesItUnlessAPillMenuIsOpen) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    showMixer();
    QWidget* panel = host.mixerPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(host.isMixerPanelVisible());
    EXPECT_TRUE(shell->store().isPopoverOpen());
    EXPECT_EQ(panel->width(), 428);
    EXPECT_EQ(host.activeMixerPanel(), panel);
    // Pill menus reach the mixer through this shared environment, and the host has entered itself
    // there.
    EXPECT_EQ(PillMenuEnvironment::shared().mixer, &host);
    ASSERT_FALSE(sent("visibilityChanged").empty());
    EXPECT_EQ(sent("visibilityChanged").back(),
              R"({"visibilityChanged":{"popoverOpen":true,"editorVisible":false,"editorOccluded":false}})");
    test::writeScreenshot("UIShellMixerPanelDark", *panel);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event goes straight to the panel, so this does not depend on the panel having the
    // keyboard focus.
    QApplication::sendEvent(panel, &escape);
    EXPECT_FALSE(host.isMixerPanelVisible());
    EXPECT_FALSE(shell->store().isPopoverOpen());
    EXPECT_EQ(host.mixerPanel(), panel) << "hidden, not destroyed";

    // The settings come first, because opening a window hides the panel.
    deliver(CoreToUIMessage::ShowSettings{SettingsTab::general});
    showMixer();
    ASSERT_TRUE(host.isMixerPanelVisible());
    // Setting the flag by hand plays an open pill menu. Neither the press elsewhere nor Escape may
    // close the panel then; once the flag is cleared, the same press does, so the flag alone had
    // held it.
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
    // A content whose height the test sets; the panel follows whatever its content asks for.
    host.contents().registerMixerPanel([](const WindowContentContext& c) -> WindowRootView* {
        auto* stub = new StubRootView(c.store, c.title, QSize(428, 520));
        stub->setObjectName("panelStub");
        return stub;
    });
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    showMixer();
    QWidget* panel = host.mixerPanel();
    ResizeCounter counter;
    // Installed when the panel is already up, so the resizes of its first showing do not count.
    panel->installEventFilter(&counter);
    auto* content = panel->findChild<StubRootView*>("panelStub");
    ASSERT_NE(content, nullptr);
    const int before = panel->height();
    content->setPreferredSize(QSize(428, 400));
    // The requests are gathered and carried out in the drain that follows. A refit done directly
    // in each call could show as several resizes.
    for (int i = 0; i < 5; ++i) host.setNeedsMixerRefit();
    manual.runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(counter.resizes, 1);
    EXPECT_NE(panel->height(), before);
    // The panel takes the content's new height exactly, from 520 down to 400.
    EXPECT_EQ(panel->height(), 400);
    panel->removeEventFilter(&counter);
}

TEST_F(ShellWindowsTest, OnboardingAndAboutAreTitledAndClosableOnlyAndTheOthersResizeAndMinimise) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    // The message that opens each window is paired with its kind, so the same checks run on the
    // five of them.
    const std::pair<UIWindowKind, CoreToUIMessage> windows[] = {
        {UIWindowKind::onboarding, CoreToUIMessage{CoreToUIMessage::ShowOnboarding{0, false}}},
        {UIWindowKind::about, CoreToUIMessage{CoreToUIMessage::ShowAbout{}}},
        {UIWindowKind::editor, CoreToUIMessage{CoreToUIMessage::ShowEQ{}}},
        {UIWindowKind::settings, CoreToUIMessage{CoreToUIMessage::ShowSettings{SettingsTab::general}}},
        {UIWindowKind::diagnostics, CoreToUIMessage{CoreToUIMessage::ShowDiagnostics{}}}};
    for (const auto& [kind, open] : windows) {
        deliver(open);
        QWidget* w = host.window(kind);
        ASSERT_NE(w, nullptr) << open.caseName();
        const bool fixed = kind == UIWindowKind::onboarding || kind == UIWindowKind::about;
        const Qt::WindowFlags flags = w->windowFlags();
        // Without CustomizeWindowHint the window manager gives its usual buttons, close included;
        // with it, the close button has to be asked for by name.
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint) || !flags.testFlag(Qt::CustomizeWindowHint))
            << open.caseName();
        // The minimise button is missing when the hints are customised and do not name it. This
        // must be so for exactly the two fixed windows.
        EXPECT_EQ(flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowMinimizeButtonHint), fixed)
            << open.caseName() << ": minimise button";
        // Equal minimum and maximum sizes are what keeps a window from being resized.
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), fixed) << open.caseName() << ": fixed size";
        if (fixed) {
            EXPECT_EQ(w->maximumSize(), w->size()) << open.caseName();
            EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << open.caseName();
            // Where the window manager minimises it anyway, it comes straight back.
            w->showMinimized();
            // The window is brought back by queued work, so the queue is drained before looking.
            manual.runUntilIdle();
            EXPECT_FALSE(w->isMinimized()) << open.caseName();
        }
    }
}

TEST_F(ShellWindowsTest, OpeningAnyWindowHidesThePanelAndAPinnedEditorLiftsSettings) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    const CoreToUIMessage openers[] = {CoreToUIMessage{CoreToUIMessage::ShowEQ{}},
                                       CoreToUIMessage{CoreToUIMessage::ShowSettings{SettingsTab::audio}},
                                       CoreToUIMessage{CoreToUIMessage::ShowDiagnostics{}},
                                       CoreToUIMessage{CoreToUIMessage::ShowAbout{}},
                                       CoreToUIMessage{CoreToUIMessage::ShowOnboarding{0, false}}};
    for (const CoreToUIMessage& open : openers) {
        // Shown again in each round, as the window opened in the round before has hidden it.
        showMixer();
        ASSERT_TRUE(host.isMixerPanelVisible());
        deliver(open);
        EXPECT_FALSE(host.isMixerPanelVisible()) << open.caseName();
    }
    QWidget* settings = host.window(UIWindowKind::settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Onboarding stays on top by itself, without a pinned editor.
    EXPECT_TRUE(host.window(UIWindowKind::onboarding)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    CoreStateSnapshot pinned = snapshot();
    pinned.isEQWindowPinned = true;
    deliver(CoreToUIMessage::Snapshot{pinned});
    EXPECT_TRUE(host.window(UIWindowKind::editor)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A pinned editor stays above ordinary windows and would cover the settings, so these are
    // lifted as well, though they were open before the pin arrived.
    EXPECT_TRUE(settings->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    host.closeEQWindow();
    EXPECT_FALSE(settings->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing a window's flags in Qt hides it, so the host has to show it again after taking the
    // flag away.
    EXPECT_TRUE(settings->isVisible());
}

TEST_F(ShellWindowsTest, TheSurfaceFollowsTheThemeAndKeepsTheRootViewAndTheFrame) {
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::dark)});
    deliver(CoreToUIMessage::ShowSettings{SettingsTab::general});
    QWidget* settings = host.window(UIWindowKind::settings);
    ASSERT_NE(settings, nullptr);
    WindowSurface* translucent = host.surface(settings);
    ASSERT_NE(translucent, nullptr);
    // Kept to show that a change of theme may replace the surface but hands on the same root view,
    // with whatever state it holds.
    QWidget* root = translucent->content();
    const QRect frame = settings->geometry();
    // Inside the root view's margin, below the menu-less top.
    const QPoint inside(8, settings->height() - 8);
    // The pixel lies 8 in from the left and bottom edges, where the ground is not covered by a
    // control. Colours may differ by 2, which leaves room for rounding in the blending.
    EXPECT_TRUE(test::GrabProbe::isNear(test::GrabProbe(*settings).pixel(inside.x(), inside.y()), QColor(22, 23, 28), 2));

    // Graphite has an opaque surface, so this snapshot changes the kind of surface and not just
    // its colour.
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::graphite)});
    WindowSurface* opaque = host.surface(settings);
    ASSERT_NE(opaque, nullptr);
    EXPECT_TRUE(opaque->isOpaque());
    EXPECT_EQ(opaque->content(), root);
    EXPECT_EQ(settings->geometry(), frame);
    const QColor graphite = test::GrabProbe(*settings).pixel(inside.x(), inside.y());
    EXPECT_TRUE(test::GrabProbe::isNear(graphite, QColor(10, 11, 14), 2)) << graphite.name().toStdString();

    // With transparency reduced, the system theme is opaque as well and takes its side from the
    // palette's window colour: 240 is read as light and gives (242, 244, 247), 30 is read as dark
    // and gives (26, 28, 32).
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
    // A palette change reaches the host by way of events and queued work, not by a message from
    // the core.
    manual.runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(host.surface(settings), system) << "an appearance change repaints, it does not rebuild";
    EXPECT_TRUE(test::GrabProbe::isNear(test::GrabProbe(*settings).pixel(inside.x(), inside.y()), QColor(26, 28, 32), 2));
    // The palette belongs to the application, so later tests would inherit this one.
    QApplication::setPalette(original);

    deliver(CoreToUIMessage::ShowDiagnostics{});
    EXPECT_EQ(host.surface(host.window(UIWindowKind::diagnostics))->cornerRadiusValue(), 12);
    SystemAppearance::setReduceTransparencyOverride(false);
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::dark)});
    ASSERT_FALSE(host.surface(settings)->isOpaque());

    // A compositing manager going away switches every window to its opaque surface within a
    // check or two, and one coming back switches them back.
    SystemAppearance::setCompositorOverride(false);
    // Moves the manual clock, so the periodic checks run without real waiting.
    manual.advance(4.1);
    EXPECT_TRUE(host.surface(settings)->isOpaque());
    EXPECT_EQ(host.surface(settings)->content(), root);
    EXPECT_TRUE(host.surface(host.window(UIWindowKind::diagnostics))->isOpaque());
    SystemAppearance::setCompositorOverride(true);
    manual.advance(4.1);
    EXPECT_FALSE(host.surface(settings)->isOpaque());
    SystemAppearance::setCompositorOverride(std::nullopt);
    // Asks for the compositor's state at once instead of waiting for the next check after the
    // override is gone.
    SystemAppearance::refreshCompositor();
    EXPECT_EQ(host.surface(settings)->cornerRadiusValue(), 14);
    showMixer();
    EXPECT_EQ(host.surface(host.mixerPanel())->cornerRadiusValue(), 14);
    // The settings and the panel share a radius of 14, but the panel alone is cut to it.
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
    // The core closes the window here, not the user, so nothing may be reported back: a completion
    // sent now would count the onboarding as done although the user had not finished it.
    deliver(CoreToUIMessage::CloseAllWindows{});
    EXPECT_FALSE(host.windowExists(UIWindowKind::onboarding));
    EXPECT_TRUE(commands().empty());

    deliver(CoreToUIMessage::ShowOnboarding{0, true});
    onboarding = host.window(UIWindowKind::onboarding);
    // The way of the title bar's close button, which does count as finishing.
    onboarding->close();
    manual.runUntilIdle();
    EXPECT_FALSE(host.windowExists(UIWindowKind::onboarding));
    EXPECT_EQ(commands(), std::vector<std::string>{"completeOnboarding"});
    // A search within the text, so the other fields of the message are free to change.
    EXPECT_NE(sent("command").back().find(R"({"completeOnboarding":{"openMixer":false}})"), std::string::npos)
        << sent("command").back();
}

// handleKeyboardCommand returns true when it has used the key, and false to let the focused
// control have it. The answer depends on the active window, so the test activates one window after
// another.
TEST_F(ShellWindowsTest, CtrlKeyCommandsActWhereTheyBelongAndPassElsewhere) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    deliver(CoreToUIMessage::ShowEQ{});
    QWidget* editor = host.window(UIWindowKind::editor);
    activate(editor);
    ASSERT_EQ(QApplication::activeWindow(), editor);
    peer.clearReceived();
    // The snapshot offers nothing to undo, so the key is taken but no command may follow; the
    // empty list further down covers it.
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
    // The settings have no equalizer undo and no profile library, so both keys pass through.
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::undo));
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::openProfileLibrary));

    auto* settingsView = settings->findChild<SettingsView*>();
    ASSERT_NE(settingsView, nullptr);
    // While a shortcut is being recorded, the host must leave even its own keys alone, or pressing
    // Ctrl+W to record it would close the window.
    settingsView->hotKeys().startRecording(HotKeyAction::toggleMixer);
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::openSettings));
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::closeWindow));
    EXPECT_TRUE(host.windowExists(UIWindowKind::settings));
    host.stopHotKeyRecording();

    // Through the program's key filter, from a control that holds the focus as Tab leaves it:
    // Ctrl+W closes the settings window as its close button would.
    QWidget* control = nullptr;
    // Takes the first visible widget that Tab can reach, so the test is tied to no particular
    // control.
    for (QWidget* w : settings->findChildren<QWidget*>())
        if (!control && (w->focusPolicy() & Qt::TabFocus) && w->isVisible()) control = w;
    ASSERT_NE(control, nullptr);
    control->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), control);
    // Sent to the control and not to the host, so this also shows that the program's filter
    // catches the key first.
    EXPECT_TRUE(key(control, Qt::Key_W, Qt::ControlModifier, "w"));
    manual.runUntilIdle();
    EXPECT_FALSE(host.windowExists(UIWindowKind::settings));

    showMixer();
    activate(host.mixerPanel());
    // The panel has no close button, but the same command hides it when it is the active window.
    EXPECT_TRUE(host.handleKeyboardCommand(KeyboardCommand::closeWindow));
    EXPECT_FALSE(host.isMixerPanelVisible());
}

// An undo can remove the band an entry, a hover or a drag is on, and its answer must not be held
// back as an older state.
TEST_F(ShellWindowsTest, UndoAndRedoFromTheKeysAndTheMenuEndTheEditsInFlightAndTheProtection) {
    CoreStateSnapshot s = snapshot();
    s.canUndo = true;
    s.canRedo = true;
    deliver(CoreToUIMessage::Snapshot{s});
    deliver(CoreToUIMessage::ShowEQ{});
    auto* editor = qobject_cast<QMainWindow*>(host.window(UIWindowKind::editor));
    activate(editor);
    EQStore& store = shell->store();
    const UUID band = store.preset().bands.front().id;
    // Looks the item up at the time of use, because a snapshot may rebuild the menus and leave an
    // older pointer behind. A title that is not found gives null.
    auto menuAction = [&](L10nKey title) {
        const QString text = QString::fromStdString(L10n::tr(title, AppLanguage::en));
        for (QAction* top : editor->menuBar()->actions())
            for (QAction* a : top->menu()->actions())
                if (a->text() == text) return a;
        return static_cast<QAction*>(nullptr);
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* command;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Z", [&] { key(editor, Qt::Key_Z, Qt::ControlModifier, "z"); }, "undo"},
        {"Ctrl+Shift+Z", [&] { key(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Z"); }, "redo"},
        {"Edit > Undo", [&] { menuAction(L10nKey::menuUndo)->trigger(); }, "undo"},
        {"Edit > Redo", [&] { menuAction(L10nKey::menuRedo)->trigger(); }, "redo"},
    };
    for (const Case& c : cases) {
        // Toggling the equalizer is a local edit, and it starts the protection that holds back
        // snapshots older than the edit. The next calls add an open entry, a hover and a drag on
        // the same band.
        store.setEnabled(!store.isOn());
        store.beginNumericEdit(BandEditTarget{band, NumericFieldKind::gain});
        store.bandInteraction().hoveredBandID.set(band);
        store.bandInteraction().draggingBandID.set(band);
        manual.runUntilIdle();
        QApplication::processEvents();
        // Minus infinity means that no edit is pending. The test needs one here, or the same check
        // after the undo would pass without anything having been cleared.
        ASSERT_NE(store.clientSeqState().pendingLocalEditDeadline(), -std::numeric_limits<double>::infinity());
        // Drops the messages of the toggle, so exactly the undo or redo command is left to
        // compare.
        peer.clearReceived();
        // Takes the focus away from the open entry, whose text field would otherwise use Ctrl+Z
        // for its own typing.
        editor->setFocus();
        c.run();
        manual.runUntilIdle();
        EXPECT_EQ(commands(), std::vector<std::string>{c.command}) << c.name;
        EXPECT_EQ(store.activeNumericEdit(), std::nullopt) << c.name;
        EXPECT_EQ(store.bandInteraction().hoveredBandID(), std::nullopt) << c.name;
        EXPECT_EQ(store.bandInteraction().draggingBandID(), std::nullopt) << c.name;
        EXPECT_EQ(store.clientSeqState().pendingLocalEditDeadline(), -std::numeric_limits<double>::infinity())
            << c.name << ": the answer to the undo applies in full";
    }
}

TEST_F(ShellWindowsTest, TheViewMenusAnalyzerAndThemeItemsActAtOnceAndHoldNoSnapshotBack) {
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::dark)});
    deliver(CoreToUIMessage::ShowEQ{});
    auto* editor = qobject_cast<QMainWindow*>(host.window(UIWindowKind::editor));
    activate(editor);
    EQStore& store = shell->store();
    // The third menu in the bar. Items in it are found by title, so their order does not matter.
    QMenu* view = editor->menuBar()->actions().at(2)->menu();
    auto item = [&](L10nKey title) {
        const QString text = QString::fromStdString(L10n::tr(title, AppLanguage::en));
        for (QAction* a : view->actions())
            if (a->text() == text) return a;
        return static_cast<QAction*>(nullptr);
    };
    const bool analyzerWas = store.spectrumEnabled();
    peer.clearReceived();
    item(L10nKey::rtaLabel)->trigger();
    manual.runUntilIdle();
    EXPECT_EQ(store.spectrumEnabled(), !analyzerWas) << "the analyzer flips before the core answers";
    EXPECT_EQ(commands(), std::vector<std::string>{"toggleSpectrum"});
    // Unlike the on/off switch in the test before, this change starts no protection, so the next
    // snapshot from the core applies straight away.
    EXPECT_EQ(store.clientSeqState().pendingLocalEditDeadline(), -std::numeric_limits<double>::infinity());

    peer.clearReceived();
    item(L10nKey::themeLight)->trigger();
    manual.runUntilIdle();
    EXPECT_EQ(store.themeMode(), AppThemeMode::light) << "the theme changes before the core answers";
    EXPECT_EQ(commands(), std::vector<std::string>{"setThemeMode"});
    QApplication::processEvents();
    // Dark text on the menu bar is the sign of the light theme: a lightness below 80 of 255.
    EXPECT_LT(editor->menuBar()->palette().color(QPalette::WindowText).lightness(), 80) << "and the windows take it";

    QActionGroup* themes = item(L10nKey::themeSystem)->actionGroup();
    ASSERT_NE(themes, nullptr);
    // An exclusive group keeps one theme checked at a time. The four theme items share it, and the
    // analyzer item is outside, since it goes on and off by itself.
    EXPECT_TRUE(themes->isExclusive());
    for (L10nKey theme : {L10nKey::themeLight, L10nKey::themeDark, L10nKey::themeGraphite})
        EXPECT_EQ(item(theme)->actionGroup(), themes);
    EXPECT_EQ(item(L10nKey::rtaLabel)->actionGroup(), nullptr);
}

TEST_F(ShellWindowsTest, TheMenusKeyNamesFollowTheLanguageAndUntitledDialogsShowTheProgramsName) {
    CoreStateSnapshot german = snapshot();
    german.language = AppLanguage::de;
    deliver(CoreToUIMessage::Snapshot{german});
    deliver(CoreToUIMessage::ShowEQ{});
    auto* editor = qobject_cast<QMainWindow*>(host.window(UIWindowKind::editor));
    auto shortcutOf = [&](L10nKey title, AppLanguage lang) {
        const QString text = QString::fromStdString(L10n::tr(title, lang));
        for (QAction* top : editor->menuBar()->actions())
            for (QAction* a : top->menu()->actions())
                if (a->text() == text) return a->shortcut().toString(QKeySequence::NativeText).toStdString();
        // A readable answer for a missing item, so the failed comparison says what is wrong.
        return std::string("(no item)");
    };
    const auto settingsTip = [&] {
        return editor->findChild<EQEditorView*>()->header()->settingsButton()->toolTip().toStdString();
    };
    // NativeText uses Qt's translated key names, so this also depends on the translation being in
    // place before the shortcut is read.
    EXPECT_EQ(shortcutOf(L10nKey::menuUndo, AppLanguage::de), "Strg+Z");
    EXPECT_NE(settingsTip().find("(Strg+,)"), std::string::npos) << settingsTip();
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    // The window is fetched again after the change of language, and going back to English shows
    // that the German key names do not stick.
    editor = qobject_cast<QMainWindow*>(host.window(UIWindowKind::editor));
    EXPECT_EQ(shortcutOf(L10nKey::menuUndo, AppLanguage::en), "Ctrl+Z");
    EXPECT_NE(settingsTip().find("(Ctrl+,)"), std::string::npos) << settingsTip();
    // The desktop titles a window without a title with the application's name.
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), AppIdentity::appName);
}

// The entry's field is in a pop-up over the editor, which stays the key window.
TEST_F(ShellWindowsTest, CtrlZInTheNumericEntryUndoesTheTypingAndNotTheEqualizer) {
    CoreStateSnapshot s = snapshot();
    // With an undo on offer, a Ctrl+Z that went to the equalizer would send a command and be
    // noticed.
    s.canUndo = true;
    deliver(CoreToUIMessage::Snapshot{s});
    deliver(CoreToUIMessage::ShowEQ{});
    QWidget* editor = host.window(UIWindowKind::editor);
    activate(editor);
    EQStore& store = shell->store();
    auto* view = editor->findChild<EQEditorView*>();
    ASSERT_NE(view, nullptr);
    store.selectBand(store.preset().bands.front().id);
    store.beginNumericEdit(BandEditTarget{store.preset().bands.front().id, NumericFieldKind::gain});
    QApplication::processEvents();
    NumericEditPopover* popover = view->numericEntry().popover();
    ASSERT_NE(popover, nullptr);
    QLineEdit* field = popover->field();
    // The host decides by the focused widget, so the test means something only if the field really
    // has the focus, though the editor stays the active window.
    ASSERT_EQ(QApplication::focusWidget(), field);
    const QString before = field->text();
    // insert() goes on the field's undo list as typing does; setText() would have cleared that
    // list.
    field->insert("7");
    ASSERT_NE(field->text(), before);
    peer.clearReceived();
    // Must pass the program's key filter untouched and reach the field, whose text goes back to
    // what it was while the entry stays open.
    key(field, Qt::Key_Z, Qt::ControlModifier, "z");
    manual.runUntilIdle();
    EXPECT_EQ(field->text(), before) << "the field's own undo";
    EXPECT_TRUE(commands().empty());
    EXPECT_NE(store.activeNumericEdit(), std::nullopt);
}

TEST_F(ShellWindowsTest, CtrlCommaWithTheMixersGearMenuOpenClosesTheMenuAndOpensTheSettings) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    showMixer();
    activate(host.mixerPanel());
    auto* mixer = host.mixerPanel()->findChild<MixerPopoverView*>();
    ASSERT_NE(mixer, nullptr);
    KeyInOpenMenuPresenter presenter(Qt::Key_Comma, ",");
    // click() opens the menu through this presenter and returns when it is done. The shared
    // pointer is cleared straight after, because the presenter is a local of this test.
    PillMenuEnvironment::shared().presenter = &presenter;
    mixer->header()->gearPill()->click();
    PillMenuEnvironment::shared().presenter = nullptr;
    // The settings are opened by queued work, after the menu has closed.
    manual.runUntilIdle();
    ASSERT_TRUE(presenter.wasOpen);
    EXPECT_FALSE(presenter.stayedOpen);
    EXPECT_TRUE(host.windowExists(UIWindowKind::settings));
    EXPECT_FALSE(host.isMixerPanelVisible());
}

// The desktop draws a frame above the content: its title bar must stay on the screen.
TEST_F(ShellWindowsTest, ABannerComingOrGoingMovesNothingUnderThePointerAndKeepsTheTitleBarOnTheScreen) {
    const FramedEditor editor = openFramedEditor();
    QWidget* window = editor.window;
    EQEditorView* view = editor.view;
    ASSERT_NE(view, nullptr);
    ASSERT_GT(editor.titleBar, 0) << "a host with a frame";
    const QRect screen = window->screen()->availableGeometry();
    const auto place = [&](int frameTop) { return editor.place(frameTop); };
    // The banner is part of the core's state: a snapshot with the text shows it, and one without
    // it takes it away.
    const auto banner = [&](bool shown) {
        CoreStateSnapshot s = snapshot();
        if (shown) s.deletedPresetUndoBanner = "Deleted \"Mix\"";
        deliver(CoreToUIMessage::Snapshot{s});
    };

    // Elsewhere, the title bar at the screen's top: the window grows downward and comes back.
    const QRect atTop = place(screen.top());
    // The far corner of the screen, so the pointer is over no part of the window; the ASSERT
    // confirms it.
    QCursor::setPos(screen.right(), screen.bottom());
    ASSERT_FALSE(window->frameGeometry().contains(QCursor::pos()));
    // Repeated because a small error adds up: one pixel per round would leave the window 20 pixels
    // off.
    for (int i = 0; i < 20; ++i) {
        banner(true);
        EXPECT_GE(window->frameGeometry().top(), screen.top()) << "the title bar stays on the screen";
        banner(false);
    }
    EXPECT_EQ(window->geometry(), atTop) << "no drift after many banners";

    // Over the graph: the graph stays, coming and going.
    place(screen.top() + 120);
    const QRect graph = globalRect(view->graph());
    // With the pointer on the graph, it is the graph that must keep its place on the screen. The
    // 120 pixels above the frame give the window room to grow upward instead of pushing it down.
    QCursor::setPos(graph.center());
    banner(true);
    EXPECT_EQ(globalRect(view->graph()), graph);
    banner(false);
    EXPECT_EQ(globalRect(view->graph()), graph);

    // Over the header, and over the banner's Undo when the banner leaves: the header stays.
    const QRect header = globalRect(view->header());
    QCursor::setPos(header.center());
    // Some platforms do not let a program move the pointer, and then the checks below would test
    // another case.
    ASSERT_EQ(QCursor::pos(), header.center());
    ASSERT_TRUE(window->frameGeometry().contains(QCursor::pos()));
    banner(true);
    EXPECT_EQ(globalRect(view->header()), header);
    QWidget* shownBanner = view->findChild<EditorStatusBanner*>();
    ASSERT_NE(shownBanner, nullptr);
    // The banner leaves from under the pointer, as it does when its own button is pressed. There
    // is nothing left to hold still then, so the header above it is what stays.
    QCursor::setPos(globalRect(shownBanner).center());
    banner(false);
    EXPECT_EQ(globalRect(view->header()), header) << "what was above the banner stays";
}

// Each way a banner comes and goes, with the window mid-screen and with its title bar at the
// screen's top, and the pointer on the graph as the banner comes (where the confirmation's Delete
// was) and on the button that ends it: ten times, and the window is where it was put.
TEST_F(ShellWindowsTest, EveryWayABannerGoesLeavesTheWindowWhereItWasPutAndTheGraphUnderThePointer) {
    const FramedEditor editor = openFramedEditor();
    ASSERT_TRUE(editor.view && editor.titleBar > 0) << "the editor in a host with a frame";
    QWidget* window = editor.window;
    EQEditorView* view = editor.view;
    const QRect screen = window->screen()->availableGeometry();
    // A banner that comes from the engine's state and not from a deleted preset, so the second
    // source of banners is covered too.
    const auto surround = [] {
        CoreStateSnapshot s = snapshot();
        s.engineState = EngineState::SurroundBypass{"HDMI TV", 6};
        return s;
    };
    const auto deleted = [] {
        CoreStateSnapshot s = snapshot();
        s.deletedPresetUndoBanner = "Deleted \"Mix\"";
        return s;
    };
    // False when there is no banner or it has too few buttons, which the caller asserts on. The
    // pointer is put on the button before the click, because where it stands decides which part of
    // the window stays in place.
    const auto pressButton = [&](size_t index) {
        auto* banner = view->findChild<EditorStatusBanner*>();
        if (!banner || banner->buttons().size() <= index) return false;
        QAbstractButton* button = banner->buttons()[index];
        QCursor::setPos(globalRect(button).center());
        button->click();
        QApplication::processEvents();
        return true;
    };
    struct Way {
        const char* name;
        std::function<CoreStateSnapshot()> shown;
        std::optional<size_t> button; // none: the core ends it by itself
    };
    const Way ways[] = {
        {"timeout", deleted, std::nullopt},
        {"Undo", deleted, 0},
        {"dismiss", deleted, 1},
        {"the surround banner's stereo button", surround, 0},
    };
    // The first position leaves 150 pixels above the frame for growing upward, the second just
    // one, so there the room has to come from elsewhere.
    for (const int frameTop : {screen.top() + 150, screen.top() + 1}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(testing::Message() << way.name << ", the frame's top at " << frameTop);
            // The rectangles are taken anew for each way and position, and the ten cycles are all
            // compared with these and not with the cycle before, so slow drift shows.
            const QRect put = editor.place(frameTop);
            const QRect graph = globalRect(view->graph());
            const QRect card = globalRect(view->processingCard());
            for (int i = 0; i < 10; ++i) {
                QCursor::setPos(graph.center());
                ASSERT_TRUE(window->frameGeometry().contains(QCursor::pos()));
                deliver(CoreToUIMessage::Snapshot{way.shown()});
                ASSERT_NE(view->findChild<EditorStatusBanner*>(), nullptr);
                EXPECT_GE(window->frameGeometry().top(), screen.top()) << "the title bar stays on the screen";
                // The bottom edge alone, since the graph may become lower while the banner is up
                // and there is no room above the window. The card must keep its whole rectangle,
                // and once the banner is gone the graph must too.
                EXPECT_EQ(globalRect(view->graph()).bottom(), graph.bottom()) << "cycle " << i;
                EXPECT_EQ(globalRect(view->processingCard()), card) << "cycle " << i;
                if (way.button) {
                    ASSERT_TRUE(pressButton(*way.button));
                }
                // For the timeout this snapshot is what ends the banner; after a button it is the
                // core's answer to the press.
                deliver(CoreToUIMessage::Snapshot{snapshot()});
                ASSERT_EQ(view->findChild<EditorStatusBanner*>(), nullptr);
                EXPECT_EQ(window->geometry(), put) << "cycle " << i;
                EXPECT_EQ(globalRect(view->graph()), graph) << "cycle " << i;
            }
        }
    }
}

TEST_F(ShellWindowsTest, ALanguageChangeRebuildsTheEditorsMenuOnceAndOtherSnapshotsDoNot) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    deliver(CoreToUIMessage::ShowEQ{});
    auto* editor = qobject_cast<QMainWindow*>(host.window(UIWindowKind::editor));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->menuBar(), nullptr);
    EXPECT_EQ(editor->menuBar()->actions().size(), 4);
    // Counted from here, as the number of builds during opening is of no interest.
    const int builds = host.menuBuildCount();
    CoreStateSnapshot other = snapshot();
    other.masterVolume = 0.3f;
    deliver(CoreToUIMessage::Snapshot{other});
    EXPECT_EQ(host.menuBuildCount(), builds);
    // The volume stays changed, so against the snapshot before it the language is the one
    // difference. Sending the same snapshot once more must build nothing.
    other.language = AppLanguage::de;
    deliver(CoreToUIMessage::Snapshot{other});
    EXPECT_EQ(host.menuBuildCount(), builds + 1);
    deliver(CoreToUIMessage::Snapshot{other});
    EXPECT_EQ(host.menuBuildCount(), builds + 1);
}

TEST_F(ShellWindowsTest, TheEditorsMenuBarAndMenusTakeTheWindowsThemeAndFollowItsChanges) {
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::dark)});
    deliver(CoreToUIMessage::ShowEQ{});
    auto* editor = qobject_cast<QMainWindow*>(host.window(UIWindowKind::editor));
    ASSERT_NE(editor, nullptr);
    // Near the right end of the bar, past the last title, so the pixel shows the ground and not
    // text.
    const auto barGround = [&] { return test::GrabProbe(*editor->menuBar()).pixel(editor->menuBar()->width() - 4, 4); };
    // Fetched on each use: the German snapshot below rebuilds the menus, and a pointer kept from
    // before would be stale.
    const auto menuOf = [&] { return editor->menuBar()->actions().front()->menu(); };
    EXPECT_LT(barGround().lightness(), 60) << "dark bar in the dark theme";
    EXPECT_GT(editor->menuBar()->palette().color(QPalette::WindowText).lightness(), 200);
    EXPECT_LT(menuOf()->palette().color(QPalette::Window).lightness(), 60);

    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::light)});
    EXPECT_GT(barGround().lightness(), 200);
    EXPECT_LT(editor->menuBar()->palette().color(QPalette::WindowText).lightness(), 80);
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::graphite)});
    EXPECT_TRUE(test::GrabProbe::isNear(barGround(), QColor(10, 11, 14), 2)) << barGround().name().toStdString();
    EXPECT_TRUE(test::GrabProbe::isNear(menuOf()->palette().color(QPalette::Window), QColor(10, 11, 14), 2));
    CoreStateSnapshot german = snapshot(AppThemeMode::graphite);
    german.language = AppLanguage::de;
    deliver(CoreToUIMessage::Snapshot{german});
    // A rebuilt bar starts with no colours of its own, and the theme has not changed, so the host
    // has to apply it as part of the rebuild.
    EXPECT_TRUE(test::GrabProbe::isNear(barGround(), QColor(10, 11, 14), 2)) << "a rebuilt bar is themed too";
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
        // The ground expected in the bottom left corner, the same for the five windows in one
        // theme.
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
        // Closed before the next theme, so the light round opens new windows instead of
        // recolouring the dark ones.
        deliver(CoreToUIMessage::CloseAllWindows{});
    }
}

TEST_F(ShellWindowsTest, TheMixerOpensEachOtherWindowThroughTheHost) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    showMixer();
    auto* mixer = host.mixerPanel()->findChild<MixerPopoverView*>();
    ASSERT_NE(mixer, nullptr);
    const MixerPopoverModel::PopoverCallbacks& cb = mixer->callbacks;
    // Calling an empty std::function throws, so the callbacks are checked before the loop uses
    // them.
    ASSERT_TRUE(cb.onOpenEQ && cb.onOpenSettings && cb.onOpenAutoScenes && cb.onOpenDiagnostics && cb.onOpenOnboarding &&
                cb.onOpenAbout);
    struct Case {
        const char* name;
        std::function<void()> open;
        UIWindowKind kind;
        std::optional<SettingsTab> tab;
    };
    const Case cases[] = {
        {"eq", cb.onOpenEQ, UIWindowKind::editor, std::nullopt},
        {"settings", [&] { cb.onOpenSettings(SettingsTab::controls); }, UIWindowKind::settings, SettingsTab::controls},
        {"scenes", cb.onOpenAutoScenes, UIWindowKind::settings, SettingsTab::audio},
        {"diagnostics", cb.onOpenDiagnostics, UIWindowKind::diagnostics, std::nullopt},
        {"onboarding", [&] { cb.onOpenOnboarding(2, true); }, UIWindowKind::onboarding, std::nullopt},
        {"about", cb.onOpenAbout, UIWindowKind::about, std::nullopt},
    };
    for (const Case& c : cases) {
        showMixer();
        ASSERT_TRUE(host.isMixerPanelVisible()) << c.name;
        // Leaves the commands of this opening alone in the list.
        peer.clearReceived();
        c.open();
        // The callbacks need no answer from the core; the drain and the events are enough for the
        // window to stand.
        manual.runUntilIdle();
        QApplication::processEvents();
        ASSERT_NE(host.window(c.kind), nullptr) << c.name;
        EXPECT_TRUE(host.window(c.kind)->isVisible()) << c.name;
        EXPECT_FALSE(host.isMixerPanelVisible()) << c.name;
        if (c.tab) {
            EXPECT_EQ(host.settingsTab(), *c.tab) << c.name;
            // The settings ask the core for a fresh login item status as they open. Other commands
            // may come along, so the name is searched for and not compared with the whole list.
            const auto sent = commands();
            EXPECT_NE(std::find(sent.begin(), sent.end(), "refreshLoginItemStatus"), sent.end()) << c.name;
        }
        deliver(CoreToUIMessage::CloseAllWindows{});
    }
    deliver(CoreToUIMessage::ShowOnboarding{0, false});
    // The window is already open at step 0 and not in recovery, so this shows that a second
    // request reaches an open window.
    cb.onOpenOnboarding(2, true);
    EXPECT_TRUE(host.isOnboardingRecoveryMode()) << "the step and mode reach the onboarding";
}

TEST_F(ShellWindowsTest, TheEditorHeaderOpensTheSettingsAndTheAutomaticScenes) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    deliver(CoreToUIMessage::ShowEQ{});
    auto* editor = host.window(UIWindowKind::editor)->findChild<EQEditorView*>();
    ASSERT_NE(editor, nullptr);
    DrawnButton* settings = editor->header()->settingsButton();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->isHidden()) << "the host gives the editor its settings button";
    // The button opens the first tab, general, while the automatic scenes entry below leads to
    // audio.
    settings->click();
    manual.runUntilIdle();
    ASSERT_NE(host.window(UIWindowKind::settings), nullptr);
    EXPECT_EQ(host.settingsTab(), SettingsTab::general);
    deliver(CoreToUIMessage::CloseAllWindows{});

    deliver(CoreToUIMessage::ShowEQ{});
    // Closing destroyed the first editor, so the view is looked up again in the new window.
    editor = host.window(UIWindowKind::editor)->findChild<EQEditorView*>();
    ChoosingPresenter chooser(QString::fromStdString(L10n::tr(L10nKey::autoScenesMenuItem, AppLanguage::en)));
    // Answers the preset menu with its scenes entry as soon as the click opens it. Had the menu no
    // such entry, nothing would be chosen and no settings window would appear.
    PillMenuEnvironment::shared().presenter = &chooser;
    editor->header()->presetPill()->click();
    PillMenuEnvironment::shared().presenter = nullptr;
    manual.runUntilIdle();
    ASSERT_NE(host.window(UIWindowKind::settings), nullptr) << "the preset menu holds the automatic scenes entry";
    EXPECT_EQ(host.settingsTab(), SettingsTab::audio);
}

TEST_F(ShellWindowsTest, TheSettingsOpenTheAboutAndDiagnosticsWindowsAndShowTheLegalSheet) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    deliver(CoreToUIMessage::ShowSettings{SettingsTab::updates});
    QWidget* settings = host.window(UIWindowKind::settings);
    ASSERT_NE(settings, nullptr);
    // The lambda returns a value, so it can use EXPECT but not ASSERT; the callers check for null
    // themselves before clicking.
    auto button = [&](const char* name) {
        auto* b = settings->findChild<QAbstractButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    for (auto [name, kind] : {std::pair{"aboutButton", UIWindowKind::about}, std::pair{"diagnosticsButton", UIWindowKind::diagnostics}}) {
        QAbstractButton* b = button(name);
        ASSERT_NE(b, nullptr);
        b->click();
        // The settings' buttons go through the host like the mixer's, so the new window appears
        // after the drain.
        manual.runUntilIdle();
        ASSERT_NE(host.window(kind), nullptr) << name;
        EXPECT_TRUE(host.window(kind)->isVisible()) << name;
    }

    auto* view = settings->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    QAbstractButton* legal = button("legalButton");
    ASSERT_NE(legal, nullptr);
    legal->click();
    QApplication::processEvents();
    auto* sheet = settings->findChild<LegalAcknowledgmentsSheet*>();
    ASSERT_NE(sheet, nullptr) << "the legal sheet sits over the settings window";
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(view->viewModel().showLegalSheet());
    sheet->doneButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(view->viewModel().showLegalSheet());
    EXPECT_FALSE(sheet->isVisible());
    // processEvents does not carry out deleteLater, so the deferred deletion is sent by hand
    // before looking for the sheet.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings->findChild<LegalAcknowledgmentsSheet*>(), nullptr) << "a dismissed sheet is released";
}

// Without a compositor (or by the user's setting) the sheet from the settings is as opaque as
// the one from the about window.
TEST_F(ShellWindowsTest, TheLegalSheetFromTheSettingsFollowsReducedTransparency) {
    for (const bool reduce : {true, false}) {
        // Set before the settings open, and the window is closed at the end of each round, so each
        // sheet is made under the setting it is checked for.
        SystemAppearance::setReduceTransparencyOverride(reduce);
        deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::dark)});
        deliver(CoreToUIMessage::ShowSettings{SettingsTab::updates});
        QWidget* settings = host.window(UIWindowKind::settings);
        ASSERT_NE(settings, nullptr);
        auto* legal = settings->findChild<QAbstractButton*>("legalButton");
        ASSERT_NE(legal, nullptr);
        legal->click();
        QApplication::processEvents();
        auto* sheet = settings->findChild<LegalAcknowledgmentsSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->themePalette().reduceTransparency, reduce);
        // Checked both ways: the fill has an alpha of exactly 1 with reduced transparency and less
        // without.
        EXPECT_EQ(sheet->themePalette().panelFill().alpha == 1.0, reduce) << "the cards are opaque only then";
        sheet->doneButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deliver(CoreToUIMessage::CloseAllWindows{});
    }
    SystemAppearance::setReduceTransparencyOverride(false);
}

TEST_F(ShellWindowsTest, TheHostSeesAndEndsTheSettingsWindowsShortcutRecording) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    deliver(CoreToUIMessage::ShowSettings{SettingsTab::controls});
    auto* view = host.window(UIWindowKind::settings)->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(host.isRecordingHotKey());
    view->hotKeys().startRecording(HotKeyAction::toggleMixer);
    // The warning is set so that there is something to clear: ending the recording from the host
    // has to remove it too, not just stop listening.
    view->hotKeys().showConflictWarning("taken");
    EXPECT_TRUE(host.isRecordingHotKey());
    // Refused and not merely ignored, so the key goes on to the control that records it.
    EXPECT_FALSE(host.handleKeyboardCommand(KeyboardCommand::closeWindow)) << "the recorder takes the keys";
    host.stopHotKeyRecording();
    EXPECT_FALSE(host.isRecordingHotKey());
    EXPECT_FALSE(view->hotKeys().isRecording());
    EXPECT_EQ(view->hotKeys().conflictWarning(), std::nullopt);
}

/// Offscreen windows have no decoration to measure: the room kept is the assumed bar's.
class ShellWindowsWithTitleBarTest : public ShellWindowsTest {
protected:
    // A static constant, so it can be passed to the base constructor before this object's own part
    // exists.
    static constexpr int bar = 28;
    ShellWindowsWithTitleBarTest() : ShellWindowsTest(bar) {}
};

TEST_F(ShellWindowsWithTitleBarTest, AWindowSavedAboveTheTopEdgeReopensWithItsTitleBarOnTheScreen) {
    deliver(CoreToUIMessage::Snapshot{snapshot()});
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        UIWindowKind kind;
        std::string_view name;
        CoreToUIMessage open;
        QRect saved;
    };
    // The three saved frames put the content's top too high for a 28-pixel bar. With the screen
    // starting at 0 they ask for -40, 10 and -60, and each must reopen at 28. The second is on the
    // screen itself, but its title bar would not be.
    const Case cases[] = {
        {UIWindowKind::settings, AppIdentity::settingsWindowAutosaveName,
         CoreToUIMessage{CoreToUIMessage::ShowSettings{SettingsTab::general}}, QRect(60, visible.top() - 40, 644, 564)},
        {UIWindowKind::diagnostics, AppIdentity::diagnosticsWindowAutosaveName,
         CoreToUIMessage{CoreToUIMessage::ShowDiagnostics{}}, QRect(80, visible.top() + 10, 576, 480)},
        // The editor's fit keeps 8 for its content, less than the bar needs.
        {UIWindowKind::editor, AppIdentity::mainWindowAutosaveName, CoreToUIMessage{CoreToUIMessage::ShowEQ{}},
         QRect(16, visible.top() - 60, visible.width() - 24, visible.height() - 40)},
    };
    for (const Case& c : cases) {
        // Written to the store the host already uses, before the window first opens and asks for
        // its frame.
        frames.saveFrame(c.name, {double(c.saved.x()), double(c.saved.y()), double(c.saved.width()),
                                  double(c.saved.height())});
        deliver(c.open);
        QWidget* w = host.window(c.kind);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry().top(), visible.top() + bar) << c.name;
        // Just the height on the screen is corrected; the horizontal place stays as saved.
        EXPECT_EQ(w->geometry().left(), c.saved.left()) << c.name;
        host.closeWindow(c.kind);
        QApplication::processEvents();
    }
}

TEST_F(ShellWindowsTest, TheApplicationStyleFollowsTheThemeTheCoreSends) {
    ApplicationStyle::install();
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::dark)});
    deliver(CoreToUIMessage::ShowSettings{SettingsTab::general});
    QWidget* settings = host.window(UIWindowKind::settings);
    ASSERT_NE(settings, nullptr);
    // A confirmation opened over the settings, as the reset and uninstall buttons open theirs.
    QMessageBox confirm(QMessageBox::Warning, "Reset", "Reset all settings?", QMessageBox::Cancel, settings);
    // Gives the dialog its style and palette without showing it.
    confirm.ensurePolished();
    // In bytes these are about (26, 28, 32), (10, 11, 14) and (242, 244, 247), the grounds of the
    // opaque surfaces tested above. The comparison allows 1 for rounding.
    const QColor dark = QColor::fromRgbF(0.102f, 0.108f, 0.124f);
    const QColor graphite = QColor::fromRgbF(0.039f, 0.043f, 0.055f);
    const QColor light = QColor::fromRgbF(0.948f, 0.955f, 0.968f);
    EXPECT_TRUE(test::GrabProbe::isNear(settings->palette().color(QPalette::Window), dark, 1));
    EXPECT_TRUE(test::GrabProbe::isNear(confirm.palette().color(QPalette::Window), dark, 1));
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::graphite)});
    // The dialog was made under the dark theme, so this shows that one already there follows a
    // change.
    EXPECT_TRUE(test::GrabProbe::isNear(confirm.palette().color(QPalette::Window), graphite, 1));
    deliver(CoreToUIMessage::Snapshot{snapshot(AppThemeMode::light)});
    EXPECT_TRUE(test::GrabProbe::isNear(settings->palette().color(QPalette::Window), light, 1));
    EXPECT_TRUE(test::GrabProbe::isNear(confirm.palette().color(QPalette::Window), light, 1));
    // The style and the menus' palette belong to the application, so they are set back for the
    // tests that follow.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::palette(), "QMenu");
}

TEST_F(ShellWindowsTest, ASecondOnboardingRequestToTheOpenWindowVerifiesNoMore) {
    CoreStateSnapshot fresh = snapshot();
    fresh.onboardingCompleted = false;
    deliver(CoreToUIMessage::Snapshot{fresh});
    // Opens the onboarding directly at step 1, then in a second round at step 0 with a later move
    // to step 1. Either way the three requests together may ask for the chime once.
    for (int64_t first : {int64_t(1), int64_t(0)}) {
        deliver(CoreToUIMessage::ShowOnboarding{first, false});
        // The core answered the verification and the status is idle again when the next request comes.
        deliver(CoreToUIMessage::Snapshot{fresh});
        deliver(CoreToUIMessage::ShowOnboarding{1, false});
        deliver(CoreToUIMessage::Snapshot{fresh});
        // The recovery mode differs from the request before, but it too must not start the
        // verification again.
        deliver(CoreToUIMessage::ShowOnboarding{1, true});
        const auto all = commands();
        EXPECT_EQ(std::count(all.begin(), all.end(), "playPermissionVerificationChime"), 1) << "first step " << first;
        // A closed window starts afresh when it is opened again, and the cleared list lets the
        // next round count from zero.
        deliver(CoreToUIMessage::CloseAllWindows{});
        peer.clearReceived();
    }
}
