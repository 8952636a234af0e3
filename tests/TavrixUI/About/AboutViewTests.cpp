/*
 * Drives the About view against a store whose outgoing messages are collected and a simulated
 * workspace that records opened links, so neither a core nor a browser is involved. Most tests
 * push an update outcome or a theme into the store and then read the buttons, labels or drawn
 * pixels. The last one takes the long way instead: a fake core peer asks the shell to show the
 * window, and queued work is run by hand between the steps.
 */
#include "TavrixUI/About/AboutView.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/About/LegalAcknowledgmentsSheet.hpp"
#include "TavrixUI/About/Model/AboutViewModel.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SurfaceShot.hpp"
#include "TavrixUI/Common/UIBundleScope.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

using namespace tavrix;
using tavrix::test::givenCoreChange;
namespace fs = std::filesystem;

namespace {

class AboutViewTest : public ::testing::Test {
protected:
    AboutViewTest() {
        // ExternalLinks holds this pointer outside the fixture, so the destructor has to take it
        // back.
        ExternalLinks::setWorkspace(&workspace);
        // The expected texts below are English, so the language is fixed rather than left to the
        // default.
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
    }
    // The body runs before the members are destroyed, so ExternalLinks lets go of the workspace
    // while it still exists.
    ~AboutViewTest() override { ExternalLinks::setWorkspace(nullptr); }

    // Sets the theme in the store as well as on the view, so that both agree when the picture is
    // taken. The theme stays set afterwards, which the next shot or check in the same test
    // inherits.
    QImage shot(AboutView& view, AppThemeMode theme) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.themeMode = theme; });
        view.applyTheme(WindowTheme{theme, false, false});
        return test::onSurface(view, theme != AppThemeMode::light);
    }
    void result(const UpdateCheckOutcome& outcome) { store.handleUpdateCheckResult(outcome); }

    // Declared before the store, so it is set up first and torn down last.
    test::UIBundleScope bundle;
    EQStore store;
    std::vector<UIToCoreMessage> sent;
    workspace::SimulatedWorkspace workspace;
};

} // namespace

TEST_F(AboutViewTest, TheCheckButtonDisablesItselfSpinsAndSendsTheCheck) {
    AboutView view(store);
    view.setIconImage(std::nullopt);
    test::writeScreenshot("about-idle-dark", shot(view, AppThemeMode::dark));
    test::writeScreenshot("about-idle-light", shot(view, AppThemeMode::light));
    // Without this, finding the button disabled after the click would prove nothing.
    ASSERT_TRUE(view.checkButton()->isEnabled());
    view.checkButton()->click();
    EXPECT_FALSE(view.checkButton()->isEnabled());
    EXPECT_TRUE(view.checkButton()->look().spinner);
    EXPECT_TRUE(store.isCheckingForUpdates());
    // Exactly one message: a click must not send the check twice.
    ASSERT_EQ(sent.size(), 1u);
    test::writeScreenshot("about-checking-dark", shot(view, AppThemeMode::dark));
    const UpdateCheckOutcome upToDate{UpdateCheckOutcome::UpToDate{"1.4.2"}};
    result(upToDate);
    // The view is never shown in this test, and isVisible would be false for its children in any
    // case. isHidden tells whether the button itself was hidden. No event loop is run after the
    // result, so the view has to follow the store at once.
    EXPECT_TRUE(view.checkButton()->isHidden());
    EXPECT_EQ(view.resultLabel()->text(), "Tavrix 1.4.2 is up to date");
    test::writeScreenshot("about-up-to-date-dark", shot(view, AppThemeMode::dark));
}

TEST_F(AboutViewTest, EachOutcomeDrawsItsRowAndAnAdHocUpdateOffersTheInstallCommand) {
    AboutView view(store);
    view.setIconImage(std::nullopt);
    UpdateCheckOutcome::UpdateAvailable available{"2.0.0", "https://dl.example/Tavrix-2.0.0.zip", std::nullopt, true, false};
    result(UpdateCheckOutcome{available});
    EXPECT_FALSE(view.downloadButton()->isHidden());
    EXPECT_TRUE(view.copyCommandButton()->isHidden());
    view.downloadButton()->click();
    // The link that came with the outcome is the one opened.
    EXPECT_EQ(workspace.openedURLs().back(), "https://dl.example/Tavrix-2.0.0.zip");
    test::writeScreenshot("about-update-available-light", shot(view, AppThemeMode::light));

    // Same version and same link, with the build flag alone changed. The copy button appears, and
    // the download now leads to the download page instead of the link in the outcome.
    available.isAdHocBuild = true;
    result(UpdateCheckOutcome{available});
    EXPECT_FALSE(view.copyCommandButton()->isHidden());
    // Puts a different text on the clipboard first, so that a command left there earlier cannot
    // satisfy the check.
    QGuiApplication::clipboard()->setText("something else");
    view.copyCommandButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), AppIdentity::oneLineUpdateCommand);
    view.downloadButton()->click();
    EXPECT_EQ(workspace.openedURLs().back(), AppIdentity::downloadPageURL);
    test::writeScreenshot("about-update-ad-hoc-dark", shot(view, AppThemeMode::dark));

    const UpdateCheckOutcome failed{UpdateCheckOutcome::Unavailable{UpdateUnavailableReason::UnreachableHost{"updates.tavrix.app"}}};
    result(failed);
    EXPECT_TRUE(view.downloadButton()->isHidden());
    // Looks for the host alone, so the wording around it may change without breaking the test.
    EXPECT_NE(view.resultLabel()->text().indexOf("updates.tavrix.app"), -1);
    test::writeScreenshot("about-check-failed-dark", shot(view, AppThemeMode::dark));
    // This outcome is drawn without a check on its row here; the model tests compare its text.
    const UpdateCheckOutcome managed{UpdateCheckOutcome::SparkleManaged{}};
    result(managed);
    test::writeScreenshot("about-updater-managed-light", shot(view, AppThemeMode::light));
}

TEST_F(AboutViewTest, WithoutAnIconThePlaceholderTileIsDrawn) {
    AboutView view(store);
    view.setIconImage(std::nullopt);
    const QImage placeholder = shot(view, AppThemeMode::dark);
    QWidget* icon = view.findChild<QWidget*>("aboutIcon");
    const QPoint centre = icon->geometry().center();
    // Off the symbol, inside the tile: the blue-violet gradient over the dark ground.
    const QColor tile = placeholder.pixelColor(centre.x() - 20, centre.y() - 14);
    EXPECT_GT(tile.blue(), tile.red());
    // A plain red square makes the source of a pixel clear: its red of 220 and blue of 30 leave
    // room on both limits, 180 and 80, for scaling and blending at the sampled point.
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(QColor(220, 30, 30));
    view.setIconImage(red);
    const QImage withIcon = shot(view, AppThemeMode::dark);
    const QColor c = withIcon.pixelColor(centre.x(), centre.y() - 3);
    EXPECT_GT(c.red(), 180);
    EXPECT_LT(c.blue(), 80);
}

TEST_F(AboutViewTest, TheLegalSheetOpensAndBothButtonsCloseIt) {
    AboutView view(store);
    view.show();
    view.legalButton()->click();
    ASSERT_NE(view.legalSheet(), nullptr);
    EXPECT_EQ(view.legalSheet()->width(), LegalAcknowledgmentsSheet::sheetWidth);
    EXPECT_EQ(view.legalSheet()->windowModality(), Qt::WindowModal) << "a sheet blocks its own window only";
    EXPECT_LE(view.legalSheet()->textArea()->maximumHeight(), LegalAcknowledgmentsSheet::textAreaMaxHeight);
    for (AppThemeMode theme : {AppThemeMode::dark, AppThemeMode::light}) {
        // The open sheet gets its scheme directly below, while the store is kept on the same
        // theme.
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.themeMode = theme; });
        view.legalSheet()->setColorScheme(theme == AppThemeMode::dark ? ColorScheme::dark : ColorScheme::light, false);
        // Lays the sheet out at its final size before it is captured.
        view.legalSheet()->adjustSize();
        test::writeScreenshot(std::string("legal-sheet-") + (theme == AppThemeMode::dark ? "dark" : "light"),
                              *view.legalSheet());
    }
    view.legalSheet()->privacyLink()->click();
    EXPECT_EQ(workspace.openedURLs().back(), AppIdentity::privacyURL);
    EXPECT_TRUE(view.model().showLegalSheet()) << "a link keeps the sheet open";
    view.legalSheet()->closeButton()->click();
    EXPECT_FALSE(view.model().showLegalSheet());
    // Closing clears the model's flag and also takes the sheet away from the view, so a pointer
    // kept from before the click must not be used.
    EXPECT_EQ(view.legalSheet(), nullptr);
    // Opens the sheet again, since the first button has closed it and the second needs one of its
    // own.
    view.legalButton()->click();
    view.legalSheet()->doneButton()->click();
    EXPECT_FALSE(view.model().showLegalSheet());
}

TEST_F(AboutViewTest, TheLegalSheetsCardsAreOpaqueWhereTheWindowReducesTransparency) {
    AboutView view(store);
    view.show();
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.themeMode = AppThemeMode::dark; });
    view.legalButton()->click();
    ASSERT_NE(view.legalSheet(), nullptr);
    // Holds the card colour of the first pass for comparison in the second.
    std::optional<QColor> translucentCard;
    // The order matters: the translucent pass has to come first to fill translucentCard. A colour
    // compared with an empty optional counts as different, so in the other order the last check
    // would pass without proving anything.
    for (const bool reduce : {false, true}) {
        // The sheet is already open, so the new theme has to reach it through the view.
        view.applyTheme(WindowTheme{AppThemeMode::dark, true, reduce});
        LegalAcknowledgmentsSheet& sheet = *view.legalSheet();
        EXPECT_EQ(sheet.themePalette().reduceTransparency, reduce);
        sheet.adjustSize();
        // Converts a point just inside the text area to the sheet's own coordinates, because the
        // picture is taken of the whole sheet.
        const QPoint inCard = sheet.textArea()->mapTo(&sheet, QPoint(4, 4));
        const QColor card = sheet.grab().toImage().pixelColor(inCard);
        if (!reduce) {
            translucentCard = card;
            continue;
        }
        // The opaque card fill itself, not a white veil over the window's fill.
        const QColor fill = toQColor(sheet.themePalette().panelFill());
        EXPECT_EQ(fill.alpha(), 255);
        // Allows a difference of 2 per channel for rounding while drawing.
        EXPECT_NEAR(card.red(), fill.red(), 2);
        EXPECT_NEAR(card.green(), fill.green(), 2);
        EXPECT_NEAR(card.blue(), fill.blue(), 2);
        EXPECT_NE(card, translucentCard) << "the sheet was drawn again in its opaque form";
    }
}

TEST(AboutWindow, ReopenedAfterClosingWithTheSheetUpItHasNoSheetAndTheSameOrigin) {
    test::UIBundleScope bundle;
    // Queued work waits for runUntilIdle, so each message from the peer is followed by one before
    // the window is looked up.
    dispatch::ManualDispatch manual;
    // The window frames are stored under a directory named after the process, so parallel runs do
    // not share them and the user's own are left alone.
    const fs::path file = fs::temp_directory_path() / ("tavrix-about-" + std::to_string(::getpid())) / "Frames.json";
    WindowFrameStore frames{file};
    ShellWindowHost host{frames};
    test::FakeCorePeer peer;
    HUDToastController hud{test::fakeToastPanels(std::make_shared<test::FakeToastPanels>()), nullptr};
    UIShellEnvironment env;
    // Signal handlers apply to the whole process, which here is the test runner.
    env.installSignalHandlers = false;
    auto shell = UIShellCore::make(peer.takeUIEnd(), nullptr, false, host, hud, std::move(env));
    // Shell and host need each other: the shell is made with the host, and only then can the host
    // be given the shell.
    host.attach(shell);
    shell->didFinishLaunching();
    peer.send(CoreToUIMessage::ShowAbout{});
    manual.runUntilIdle();
    QWidget* w = host.window(UIWindowKind::about);
    ASSERT_NE(w, nullptr);
    auto* view = w->findChild<AboutView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_GE(w->width(), 396);
    view->legalButton()->click();
    ASSERT_NE(view->legalSheet(), nullptr);
    // Taken before the close, while the first window still exists.
    const QPoint origin = w->pos();
    w->close();
    manual.runUntilIdle();
    peer.send(CoreToUIMessage::ShowAbout{});
    manual.runUntilIdle();
    // The window and its view are looked up afresh, because the close may have destroyed the
    // earlier ones.
    QWidget* again = host.window(UIWindowKind::about);
    ASSERT_NE(again, nullptr);
    auto* fresh = again->findChild<AboutView*>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->model().showLegalSheet());
    EXPECT_EQ(fresh->legalSheet(), nullptr);
    EXPECT_EQ(again->pos(), origin);
    fs::remove_all(file.parent_path());
}
