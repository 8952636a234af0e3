/*
 * Checks how ApplyActionBarContent::of turns the binding flag, device name, library tab and
 * palette into the texts and colours of the bar, without creating a widget.
 */
#include "ProfileFixtures.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Profiles/Model/ApplyActionBarContent.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

using ApplyBarContent = test::ShippedBundleTest;

TEST_F(ApplyBarContent, TheButtonSaysWhetherItBindsAndTakesTheTabsTint) {
    const ThemePalette palette{ColorScheme::dark, AppThemeMode::dark, false};
    const std::string bind = L10n::tr(L10nKey::autoEQApplyAndBindButton, AppLanguage::en);
    const std::string plain = L10n::tr(L10nKey::autoEQApplyButton, AppLanguage::en);
    // If both localized titles were equal, the title checks below could not tell the binding case
    // from the plain one, so the test stops here.
    ASSERT_NE(bind, plain);
    struct Case {
        bool binding;
        ProfileLibraryTab tab;
        std::string title;
        PaletteColor fill;
    };
    // Each later case changes one input of the first: the second drops binding, which alters only
    // the title, and the third switches tab, which alters only the fill.
    for (const Case& c : {Case{true, ProfileLibraryTab::referenceProfiles, bind, palette.accentBlue()},
                          Case{false, ProfileLibraryTab::referenceProfiles, plain, palette.accentBlue()},
                          Case{true, ProfileLibraryTab::onlineHeadphones, bind, palette.accentViolet()}}) {
        const auto content =
            ApplyActionBarContent::of(c.binding, "Desk Cans", c.tab, AppLanguage::en, palette);
        // The caption keeps the bind wording and the device name even when binding is false.
        EXPECT_EQ(content.bindCaption, bind + " (Desk Cans)");
        EXPECT_EQ(content.buttonTitle, c.title);
        EXPECT_EQ(content.buttonFill, c.fill);
        EXPECT_EQ(content.buttonInk, palette.onAccentForeground());
    }
}
