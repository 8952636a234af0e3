/*
 * Covers menu building and the theme's colours. The menu tests pass PillMenuItem lists to
 * populateMenu and inspect the resulting actions, which keep the order of the list; one of them
 * paints a menu off screen and counts red pixels. The swatch test asserts nothing about the
 * colours: it draws each listed palette member in six theme variants on one sheet and writes that
 * as a screenshot to be looked at.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PopulateMenu.hpp"
#include "TestSupport/TestPaths.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;

TEST(PopulateMenu, EveryItemKindBecomesItsMenuEntry) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    // Plain adds 1 and the submenu's item adds 10, so a total of 11 shows that each handler ran
    // exactly once.
    int ran = 0;
    // The three flags are checked, enabled and destructive, in that order.
    PillMenuItem::Action plain{"Plain", std::nullopt, "globe", std::nullopt, true, true, false, [&ran] { ++ran; }};
    // Has no handler and is disabled; its second text becomes the tooltip.
    PillMenuItem::Action detailed{"Reset", "Clears every band", std::nullopt, std::nullopt, false, false, true, {}};
    PillMenuItem::Submenu sub{"More", "trash", {PillMenuItem{PillMenuItem::Action{"Inner", {}, {}, {}, false, true,
                                                                                  false, [&ran] { ran += 10; }}}}};
    QMenu menu;
    populateMenu(menu, {PillMenuItem{PillMenuItem::Header{"Presets"}}, PillMenuItem{plain}, PillMenuItem{detailed},
                        PillMenuItem{PillMenuItem::Separator{}}, PillMenuItem{sub}});
    const auto actions = menu.actions();
    // Fatal, because the lines below index the list directly.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), "Presets");
    // A header is an ordinary action that is disabled, so it cannot be chosen.
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[1]->icon().isNull());
    actions[1]->trigger();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(actions[2]->text(), "Reset");
    EXPECT_EQ(actions[2]->toolTip(), "Clears every band");
    // QMenu does not show its actions' tooltips by default, so setting the text alone would have
    // no visible effect.
    EXPECT_TRUE(menu.toolTipsVisible());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(actions[2]->isChecked());
    // QAction has no such state of its own, so the flag is carried as a dynamic property under
    // this name.
    EXPECT_TRUE(actions[2]->property("destructive").toBool());
    EXPECT_TRUE(actions[3]->isSeparator());
    ASSERT_NE(actions[4]->menu(), nullptr);
    ASSERT_EQ(actions[4]->menu()->actions().size(), 1);
    actions[4]->menu()->actions()[0]->trigger();
    EXPECT_EQ(ran, 11);
}

TEST(PopulateMenu, AnAmpersandInATitleShowsAsWrittenAndMarksNoMnemonic) {
    QMenu menu;
    populateMenu(menu, {PillMenuItem{PillMenuItem::Header{"Rock & Roll"}},
                        PillMenuItem{PillMenuItem::Action{"Vocal & Podcast", {}, {}, {}, false, true, false, {}}},
                        PillMenuItem{PillMenuItem::Submenu{"Film & TV", std::nullopt, {}}}});
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    // Qt derives iconText from the text by taking out mnemonic markers: "Rock && Roll" reads back
    // as "Rock & Roll", while a single ampersand would be lost. The check therefore fails if a
    // title is passed on without doubling it.
    EXPECT_EQ(actions[0]->iconText(), "Rock & Roll");
    EXPECT_EQ(actions[1]->iconText(), "Vocal & Podcast");
    EXPECT_EQ(actions[2]->iconText(), "Film & TV");
}

TEST(PopulateMenu, DestructiveTitlesAreDrawnInRed) {
    // Builds the same one-item menu with and without the flag and returns how many of its pixels
    // are clearly red.
    auto reddish = [](bool destructive) {
        PillMenu menu;
        // Fixed black on white keeps the count independent of the desktop's theme, which might
        // bring reddish colours of its own.
        QPalette light = menu.palette();
        light.setColor(QPalette::Window, Qt::white);
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::ButtonText, Qt::black);
        menu.setPalette(light);
        populateMenu(menu, {PillMenuItem{PillMenuItem::Action{"Delete preset", {}, {}, {}, false, true, destructive, {}}}});
        // The menu is never shown, so it has to be given its size before grab renders it.
        menu.adjustSize();
        const QImage img = menu.grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // The comparison adds 0 or 1. White fails on green and blue, black on red, and no
                // grey can pass, since its equal channels cannot be above 180 and below 120 at
                // once.
                n += c.red() > 180 && c.green() < 120 && c.blue() < 120;
            }
        return n;
    };
    // Only more than none is asked for, because the exact number depends on the font and its
    // smoothing.
    EXPECT_GT(reddish(true), 0);
    EXPECT_EQ(reddish(false), 0);
}

TEST(ThemePaletteSwatches, ScreenshotOfEveryMemberInEachClassWithAndWithoutReduceTransparency) {
    using P = ThemePalette;
    // Each entry is called with a palette. Members without arguments are given as member pointers;
    // those that take arguments are wrapped in a lambda, and the label states the values where it
    // matters.
    const std::vector<std::pair<const char*, std::function<PaletteColor(const P&)>>> members = {
        {"primaryInk", &P::primaryInk}, {"labelInk", &P::labelInk}, {"secondaryInk", &P::secondaryInk},
        {"mutedInk", &P::mutedInk}, {"faintInk", &P::faintInk},
        {"adaptiveInk", [](const P& p) { return p.adaptiveInk(0.06, 0.075, 0.105); }},
        {"onHighlightInk", &P::onHighlightInk}, {"onAccentForeground", &P::onAccentForeground},
        {"ink(0.5, 0.5)", [](const P& p) { return p.ink(0.5, 0.5); }}, {"faintStroke", &P::faintStroke},
        {"windowFill", &P::windowFill}, {"panelFill", &P::panelFill}, {"selectedPanelFill", &P::selectedPanelFill},
        {"panelStroke", &P::panelStroke}, {"raisedFill", &P::raisedFill}, {"controlFill", &P::controlFill},
        {"controlStroke", &P::controlStroke}, {"trackGroove", &P::trackGroove},
        {"deviceSelectorFill", &P::deviceSelectorFill}, {"accentBlue", &P::accentBlue}, {"accentCyan", &P::accentCyan},
        {"accentGreen", &P::accentGreen}, {"accentOrange", &P::accentOrange}, {"accentViolet", &P::accentViolet},
        {"warningFill", &P::warningFill}, {"warningStroke", &P::warningStroke}, {"warningInk", &P::warningInk},
        {"graphCanvasFill", &P::graphCanvasFill}, {"graphCanvasFillDeep", &P::graphCanvasFillDeep},
        {"graphCanvasBorder", &P::graphCanvasBorder}, {"readoutPillFill", &P::readoutPillFill},
        {"spectrumFillStrong", &P::spectrumFillStrong}, {"spectrumFillFaint", &P::spectrumFillFaint},
        {"spectrumStroke", &P::spectrumStroke},
        {"curveFill(0.3, 0.3)", [](const P& p) { return p.curveFill(0.3, 0.3); }},
        {"curveStroke(0.9)", [](const P& p) { return p.curveStroke(0.9); }},
        {"overlayCurveStroke", &P::overlayCurveStroke},
    };
    struct Column {
        const char* title;
        P palette;
    };
    // RT marks the variants with reduced transparency. The sheet's width and both column loops use
    // a literal 6, so a column added here needs those changed too.
    const Column columns[] = {
        {"graphite", {ColorScheme::dark, AppThemeMode::graphite, false}},
        {"graphite RT", {ColorScheme::dark, AppThemeMode::graphite, true}},
        {"dark", {ColorScheme::dark, AppThemeMode::dark, false}},
        {"dark RT", {ColorScheme::dark, AppThemeMode::dark, true}},
        {"light", {ColorScheme::light, AppThemeMode::light, false}},
        {"light RT", {ColorScheme::light, AppThemeMode::light, true}},
    };
    const int labelWidth = 150, cell = 70, rowHeight = 20, top = 24;
    // 150 + 70 × 6 makes the sheet 570 wide. The height follows the number of members, plus one
    // row for the band colours.
    QImage sheet(labelWidth + cell * 6, top + rowHeight * static_cast<int>(members.size() + 1), QImage::Format_ARGB32);
    sheet.fill(QColor(250, 250, 250));
    QPainter p(&sheet);
    p.setFont(uiFont(11));
    p.setPen(Qt::black);
    for (int c = 0; c < 6; ++c)
        p.drawText(QRect(labelWidth + c * cell, 4, cell, 16), Qt::AlignCenter, columns[c].title);
    auto swatch = [&](const QRect& r, const QColor& color, bool lightGround) {
        // A checkerboard on the column's own ground shows the opacity.
        const QColor a = lightGround ? QColor(236, 238, 242) : QColor(28, 30, 36);
        const QColor b = lightGround ? QColor(210, 212, 218) : QColor(52, 54, 60);
        // Tiles are counted from the swatch's own corner, so the pattern starts alike in each
        // cell. A swatch is 62 wide, which is not a multiple of 4; clipping to r keeps the last
        // tile from spilling into the gap.
        for (int y = r.top(); y <= r.bottom(); y += 4)
            for (int x = r.left(); x <= r.right(); x += 4)
                p.fillRect(QRect(x, y, 4, 4).intersected(r), ((x - r.left()) / 4 + (y - r.top()) / 4) % 2 ? a : b);
        // Painted over the checkerboard, so a translucent colour lets it show through and an
        // opaque one hides it.
        p.fillRect(r, color);
    };
    int row = 0;
    for (const auto& [name, read] : members) {
        const int y = top + row * rowHeight;
        p.setPen(Qt::black);
        p.drawText(QRect(6, y, labelWidth - 8, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, name);
        for (int c = 0; c < 6; ++c)
            swatch(QRect(labelWidth + c * cell + 4, y + 2, cell - 8, rowHeight - 4), toQColor(read(columns[c].palette)),
                   columns[c].palette.isLightAppearance());
        ++row;
    }
    // After the loop row equals the number of members, which is the extra row reserved in the
    // sheet's height.
    const int y = top + row * rowHeight;
    p.drawText(QRect(6, y, labelWidth - 8, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, "bandColor 0…7");
    // Eight swatches 50 apart and 46 wide end at x 550, within the sheet's 570.
    for (size_t i = 0; i < 8; ++i)
        p.fillRect(QRect(labelWidth + 4 + static_cast<int>(i) * 50, y + 2, 46, rowHeight - 4), toQColor(bandColor(i)));
    // The painter would otherwise stay active on the sheet while it is being written out.
    p.end();
    test::writeScreenshot("theme-palette-swatches", sheet);
}
