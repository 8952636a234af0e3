/*
 * Checks the appearance queries against an application palette and overrides that the tests set
 * themselves. Palette and overrides are shared by the whole process, so each test puts them back
 * at its end, and a changed compositor override counts only once refreshCompositor has run.
 */
#include "TavrixUI/Shell/SystemAppearance.hpp"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace tavrix;

TEST(SystemAppearance, DarkFollowsTheApplicationPalette) {
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    QApplication::setPalette(dark);
    EXPECT_TRUE(SystemAppearance::isDark());
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    QApplication::setPalette(light);
    EXPECT_FALSE(SystemAppearance::isDark());
    QApplication::setPalette(saved);

    EXPECT_FALSE(SystemAppearance::reduceTransparency());
    SystemAppearance::setReduceTransparencyOverride(true);
    EXPECT_TRUE(SystemAppearance::reduceTransparency());
    SystemAppearance::setReduceTransparencyOverride(false);
}

TEST(SystemAppearance, WithoutACompositorTheOpaqueFormsAreWantedUntilOneAppears) {
    ASSERT_TRUE(SystemAppearance::hasCompositor()) << "offscreen always blends";
    SystemAppearance::setCompositorOverride(false);
    EXPECT_TRUE(SystemAppearance::hasCompositor()) << "until the next check";
    EXPECT_TRUE(SystemAppearance::refreshCompositor());
    EXPECT_FALSE(SystemAppearance::hasCompositor());
    // No transparency override is set here, so the missing compositor alone makes this true.
    EXPECT_TRUE(SystemAppearance::reduceTransparency());
    EXPECT_FALSE(SystemAppearance::refreshCompositor()) << "no change, no switch";
    // Dropping the override changes nothing until the refresh below, which finds blending again
    // and so reports a change.
    SystemAppearance::setCompositorOverride(std::nullopt);
    EXPECT_TRUE(SystemAppearance::refreshCompositor());
    EXPECT_FALSE(SystemAppearance::reduceTransparency());
}
