/*
 * Draws a nine-band list offscreen and checks its height, its number circles and its gain cells by
 * pixel colour. The view gets its bands first, then its own hinted height, and is then captured
 * once in a GrabProbe, so bands and size must be final before the capture. A screenshot is written
 * at the end.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Profiles/Model/ProfileFixtures.hpp"
#include "TavrixUI/Profiles/ProfileBandListView.hpp"
#include "TestSupport/TestPaths.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <gtest/gtest.h>

#include <QImage>

using namespace tavrix;
using tavrix::test::GrabProbe;

namespace {

// Pixels of the cell between x0 and x1 in row `index` close to a colour.
int pixelsNear(const GrabProbe& probe, size_t index, int x0, int x1, const QColor& color) {
    // Gaps of 3.5 can put a row top on half a pixel; it is cut to a whole one, so the scan may
    // begin slightly above the row.
    const int top = static_cast<int>(ProfileBandListView::rowTop(index));
    int count = 0;
    for (int y = top; y < top + static_cast<int>(ProfileBandListView::rowHeight); ++y)
        for (int x = x0; x < x1; ++x)
            count += GrabProbe::isNear(probe.pixel(x, y), color, 40);
    return count;
}

} // namespace

TEST(ProfileBandListView, EveryBandGetsARowWithItsColoursInPlace) {
    // The bundle path is global state. The checks below are all EXPECTs, so a failed one still
    // reaches the reset on the last line.
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    const ThemePalette palette{ColorScheme::dark, AppThemeMode::dark, false};
    std::vector<EQBand> bands;
    for (int i = 0; i < 9; ++i)
        bands.push_back(test::testBand(FilterType::peaking, 100.0 * (i + 1), 2, 1));
    // This gain is barely below zero and must still be coloured as a cut.
    bands[1] = test::testBand(FilterType::peaking, 200, -0.04, 0.7071);
    bands[2] = test::testBand(FilterType::highpass, 30, 0, 0.71);

    ProfileBandListView view;
    view.setBands(bands, AppLanguage::en, palette);
    view.resize(420, view.sizeHint().height());
    // Nine rows of 26 and eight gaps of 3.5 make 234 + 28 = 262.
    EXPECT_EQ(view.height(), 9 * 26 + 8 * 3.5);
    const GrabProbe probe(view);

    // The number circle's fill, left of its digits: band 9's as band 1's.
    const auto circleColour = [&](size_t i) {
        return probe.pixel(11, static_cast<int>(ProfileBandListView::rowTop(i)) + 13);
    };
    EXPECT_TRUE(GrabProbe::isNear(circleColour(8), circleColour(0), 8));
    EXPECT_TRUE(GrabProbe::isNear(circleColour(0), toQColor(bandColor(0)), 24));
    EXPECT_FALSE(GrabProbe::isNear(circleColour(1), circleColour(0), 8));

    // The gain cell lies at x 206 to 266: orange for a cut, green for a boost, none for a high-pass.
    const QColor orange = toQColor(palette.accentOrange()), green = toQColor(palette.accentGreen());
    EXPECT_GT(pixelsNear(probe, 1, 206, 266, orange), 5);
    EXPECT_EQ(pixelsNear(probe, 1, 206, 266, green), 0);
    EXPECT_GT(pixelsNear(probe, 0, 206, 266, green), 5);
    EXPECT_EQ(pixelsNear(probe, 2, 206, 266, green) + pixelsNear(probe, 2, 206, 266, orange), 0);

    QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
    // DrawChildren alone leaves out the window background, so this fill shows behind the rows.
    shot.fill(QColor(28, 30, 36));
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    test::writeScreenshot("profile-band-list", shot);
    Bundle::setMainBundlePath(std::nullopt);
}
