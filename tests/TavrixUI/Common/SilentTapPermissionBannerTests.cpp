/*
 * Drives the silent-tap permission banner through its states and checks its buttons, texts, layout
 * and drawn pixels. A test first edits the core snapshot held by the store, then builds a banner
 * on that store, and the banner works out from this state which controls to offer. Sizing and
 * theming go through one helper that must run before geometry or pixels are read. Messages the
 * store sends out are collected in the fixture, so a test can count what a click caused.
 */
#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/UIBundleScope.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// The bundle scope is declared before the store, so symbol images and texts are in place before
// the store and a banner exist, and are taken away after the store is gone.
class BannerTest : public ::testing::Test {
protected:
    BannerTest() {
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        // Stands in for the connection to the core: whatever the store sends is kept in order and
        // nothing answers it. A check started by the Test button therefore stays in its running
        // state until the test ends.
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
    }

    // Lays the banner out and draws it in one step. The theme is set both in the store and as the
    // banner's own colour scheme, so the two agree. The height is taken from heightForWidth after
    // the theme is set, so the picture has the height the banner asks for at that width. Tests
    // that only need the layout call this and drop the image.
    QImage shot(SilentTapPermissionBanner& banner, int width, AppThemeMode theme) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.themeMode = theme; });
        banner.setColorScheme(theme == AppThemeMode::light ? ColorScheme::light : ColorScheme::dark);
        banner.resize(width, banner.heightForWidth(width));
        return test::GrabProbe(banner).image();
    }

    test::UIBundleScope bundle;
    EQStore store;
    std::vector<UIToCoreMessage> sent;
};

} // namespace

TEST_F(BannerTest, ASuspectedSilentTapOffersTheDismissButtonsAndHidesOnDismiss) {
    // The suspicion flag alone brings up the dismissable form; no engine error is set here.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isSilentTapPermissionSuspected = true; });
    SilentTapPermissionBanner banner(store, false);
    const QImage image = shot(banner, 460, AppThemeMode::dark);
    EXPECT_FALSE(banner.closeButton()->isHidden());
    EXPECT_FALSE(banner.dismissButton()->isHidden());
    EXPECT_EQ(banner.arrangement(), BannerButtonArrangement::oneRow);
    // The card's warning fill: orange over the dark ground.
    const QColor card = image.pixelColor(image.width() - 30, image.height() - 4);
    // The sampled point lies near the lower right edge, 30 pixels in and 4 up, so at width 460 it
    // is x = 430. Only red above blue is required, which leaves room for changes to the exact
    // shade.
    EXPECT_GT(card.red(), card.blue());
    test::writeScreenshot("banner-silent-tap-dark", image);
    banner.dismissButton()->click();
    EXPECT_TRUE(store.isSilentTapWarningDismissed());
    // The list covers everything since the fixture was built, so exactly one message also shows
    // that constructing and drawing the banner sent none.
    EXPECT_EQ(sent.size(), 1u);
}

// Here the engine reports an error instead of a suspected tap. That form can't be waved away, so
// both the close and the dismiss button must be hidden.
TEST_F(BannerTest, AMissingPermissionHasNoDismissAndCheckingDisablesTheTest) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Error{"capture failed (-66748)"};
    });
    SilentTapPermissionBanner banner(store, false);
    shot(banner, 460, AppThemeMode::light);
    EXPECT_TRUE(banner.closeButton()->isHidden());
    EXPECT_TRUE(banner.dismissButton()->isHidden());
    // The expected text is looked up by key in the same tables, so rewording the hint doesn't
    // break the test, while showing a different hint does.
    EXPECT_EQ(banner.findChild<QLabel*>("bannerSubtitle")->text().toStdString(),
              L10n::trRaw("onboardingToggleOffOnHint", AppLanguage::en).value());
    test::writeScreenshot("banner-permission-missing-light", shot(banner, 460, AppThemeMode::light));
    banner.testButton()->click();
    // No answer arrives in this fixture, so the disabled button and its spinner are still there
    // for the screenshot below.
    EXPECT_FALSE(banner.testButton()->isEnabled());
    EXPECT_TRUE(banner.testButton()->look().spinner);
    test::writeScreenshot("banner-checking-dark", shot(banner, 460, AppThemeMode::dark));
}

// The Test button has no disabled ink of its own: while the check runs its text and spinner are
// drawn fainter on the same orange, so it does not look as if a click would do anything.
TEST_F(BannerTest, WhileCheckingTheTestButtonIsDimmedOnItsFill) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Error{"capture failed (-66748)"};
    });
    // One banner is measured before and after the click, so both readings share the same size and
    // theme and differ only by the running check.
    SilentTapPermissionBanner banner(store, false);
    // The fill inside the leading padding, and how far the content's ink stands off it at most.
    auto inkAndFill = [&] {
        // Drawn afresh on each call, since the second measurement must see the button as it looks
        // after the click.
        shot(banner, 460, AppThemeMode::dark);
        DrawnButton& button = *banner.testButton();
        const test::GrabProbe probe(button);
        const int padH = int(button.look().padH), padV = int(button.look().padV);
        // Half the left padding in, at mid height: no text or spinner reaches this spot, so it
        // shows the bare fill.
        const QColor fill = probe.pixel(padH / 2 + 1, probe.height() / 2);
        int contrast = 0;
        // Scans only the area inside the padding, which keeps the button's edges and corners from
        // counting as ink.
        for (int y = padV; y < probe.height() - padV; ++y)
            for (int x = padH; x < probe.width() - padH; ++x) {
                const QColor c = probe.pixel(x, y);
                // Contrast is the sum of the three channel differences, from 0 to 765, and the
                // largest one wins. A pixel 100 off in red, 60 in green and 20 in blue counts as
                // 180.
                contrast =
                    std::max(contrast, std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                                           std::abs(c.blue() - fill.blue()));
            }
        return std::pair{contrast, fill};
    };
    const auto [ready, readyFill] = inkAndFill();
    ASSERT_TRUE(banner.testButton()->isEnabled());
    banner.testButton()->click();
    ASSERT_FALSE(banner.testButton()->isEnabled());
    // Rules out the look's separate disabled ink, so the lower contrast measured next has to come
    // from fainter drawing of the normal one.
    ASSERT_FALSE(banner.testButton()->look().disabledInk);
    const auto [checking, checkingFill] = inkAndFill();
    EXPECT_TRUE(test::GrabProbe::isNear(checkingFill, readyFill, 2)) << "the same fill";
    EXPECT_GT(ready, 150) << "the ready button's text stands out";
    // Both bounds are relative to the ready contrast, in integer arithmetic. With a ready value of
    // 300 the checking value must lie strictly between 120 and 210.
    EXPECT_LT(checking, ready * 7 / 10) << ready;
    EXPECT_GT(checking, ready * 4 / 10) << "still legible: " << ready;
}

TEST_F(BannerTest, WhereASettingsButtonWouldDoNothingTheNoteSaysThisDesktopHasNoSuchPane) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Error{"capture failed (-66748)"};
    });
    // A new banner for each form, at a width typical of the test's two cases: 460 for the full one
    // and 230 for the compact one, where the note has to wrap sooner.
    for (const bool compact : {false, true}) {
        SilentTapPermissionBanner banner(store, compact);
        shot(banner, compact ? 230 : 460, AppThemeMode::dark);
        QLabel* note = banner.noSettingsPaneNote();
        ASSERT_FALSE(note->isHidden());
        EXPECT_EQ(note->text().toStdString(),
                  L10n::trRaw("onboardingNoCaptureSettingsPane", AppLanguage::en).value());
        // A wrapped label that got less height than its text needs at this width would cut off the
        // last lines without any error.
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the whole note shows";
        EXPECT_LE(note->geometry().bottom(), banner.height());
        EXPECT_FALSE(note->geometry().intersects(banner.testButton()->geometry()));
        for (DrawnButton* b : banner.findChildren<DrawnButton*>())
            EXPECT_NE(b->look().text.toStdString(), "Open Settings") << "no button that opens nothing";
    }
    // Checked after both forms were built and drawn, so showing the note must not itself count as
    // having opened the settings.
    EXPECT_FALSE(store.didOpenPrivacySettingsFromUI());
}

TEST_F(BannerTest, ANarrowCompactHostStacksTheButtonsInsteadOfClipping) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isSilentTapPermissionSuspected = true; });
    SilentTapPermissionBanner banner(store, true);
    // The wide layout comes first as the baseline. The same banner is then narrowed to 170, so the
    // test also covers rearranging a live widget, not just choosing a layout at construction.
    shot(banner, 460, AppThemeMode::dark);
    EXPECT_EQ(banner.arrangement(), BannerButtonArrangement::oneRow);
    const int wideHeight = banner.height();
    const QImage narrow = shot(banner, 170, AppThemeMode::dark);
    EXPECT_NE(banner.arrangement(), BannerButtonArrangement::oneRow);
    // Stacked buttons need more rows, and this growth reaches the host only through
    // heightForWidth, which the helper uses for the resize.
    EXPECT_GT(banner.height(), wideHeight);
    const std::vector<QWidget*> parts = {banner.testButton(), banner.dismissButton(), banner.noSettingsPaneNote()};
    for (QWidget* b : parts)
        EXPECT_LE(b->geometry().right(), banner.width()) << b->objectName().toStdString();
    test::writeScreenshot("banner-compact-narrow-dark", narrow);
}
