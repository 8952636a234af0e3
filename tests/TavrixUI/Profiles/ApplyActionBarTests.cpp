/*
 * Drives a live ApplyActionBar through clicks and a render, checking that user acts reach its two
 * callbacks and that the apply button has the expected place and tint.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Profiles/ApplyActionBar.hpp"
#include "TestSupport/TestPaths.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>

using namespace tavrix;
using tavrix::test::GrabProbe;

TEST(ApplyActionBar, TheCheckboxAndTheButtonReportTheUsersActs) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    const ThemePalette palette{ColorScheme::dark, AppThemeMode::dark, false};
    ApplyActionBar bar;
    std::vector<bool> bindChanges;
    int applied = 0;
    // Both callbacks are set before setContent, so a report caused merely by showing the checked
    // value would land in bindChanges and fail the emptiness check.
    bar.onBindChanged = [&](bool on) { bindChanges.push_back(on); };
    bar.onApply = [&] { ++applied; };
    bar.setContent(ApplyActionBarContent::of(true, "Desk Cans", ProfileLibraryTab::referenceProfiles,
                                             AppLanguage::en, palette),
                   true, palette);
    bar.resize(560, 40);
    bar.show();
    EXPECT_TRUE(bar.bindCheckBox()->isChecked());
    EXPECT_TRUE(bindChanges.empty()) << "showing the value reports nothing";

    bar.bindCheckBox()->click();
    // The box starts checked, so one click must yield exactly one entry, false.
    EXPECT_EQ(bindChanges, std::vector<bool>{false});
    bar.applyButton()->click();
    EXPECT_EQ(applied, 1);

    // The button sits at the trailing end on the tab's tint.
    const QAbstractButton& button = *bar.applyButton();
    // In a 560-pixel bar, an x above 400 puts the button's left edge within the last 160 pixels.
    EXPECT_GT(button.x(), 400);
    const GrabProbe probe(bar);
    // Sampling 4 pixels in at mid-height aims for the plain fill, away from the corners and the
    // centre.
    const QPoint inside = button.geometry().topLeft() + QPoint(4, button.height() / 2);
    EXPECT_TRUE(GrabProbe::isNear(probe.pixel(inside.x(), inside.y()), toQColor(palette.accentBlue()), 10));

    QImage shot(bar.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(28, 30, 36));
    bar.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    test::writeScreenshot("profile-apply-bar", shot);
    // The bundle path is set through a static call, so it is cleared here to keep it from carrying
    // over into later tests.
    Bundle::setMainBundlePath(std::nullopt);
}
