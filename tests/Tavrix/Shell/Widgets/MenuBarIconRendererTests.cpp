#include "Tavrix/Shell/Widgets/MenuBarIconRenderer.hpp"
#include "TestSupport/TestPaths.hpp"

#include "WidgetsTestApplication.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tavrix {
namespace {

using MenuBarIconRenderer::MixerVariant;

/// The pixel of a point-space position at scale 1 (rows count from the top).
QColor pixelAt(const QImage& image, int column, double pointY) {
    return image.pixelColor(column, 18 - 1 - static_cast<int>(pointY));
}

class MenuBarIconRendering : public ::testing::Test {
protected:
    void SetUp() override { test::ensureWidgetsApplication(); }
};

TEST_F(MenuBarIconRendering, NormalColumnShowsTheTrackAlphaAboveTheBarAndMoreInsideIt) {
    const QImage image = MenuBarIconRenderer::renderMixerIcon(MixerVariant::normal(), 1);
    ASSERT_EQ(image.size(), QSize(18, 18));
    // y 13 to 14 lies above the curve's first bump (about 12.3 with the stroke).
    const QColor track = pixelAt(image, 4, 13);
    EXPECT_NEAR(track.alphaF(), 0.28, 0.01);
    EXPECT_EQ(track.red(), 0);
    const QColor bar = pixelAt(image, 4, 5);
    EXPECT_NEAR(bar.alphaF(), 0.84 + 0.28 * (1 - 0.84), 0.01);
    EXPECT_EQ(pixelAt(image, 1, 13).alpha(), 0);  // between tracks and away from the curve
}

TEST_F(MenuBarIconRendering, MicrophoneStemIsWhiteOverTheShield) {
    const QImage image = MenuBarIconRenderer::renderMixerIcon(MixerVariant::micLocked(false), 1);
    const QColor stem = pixelAt(image, 9, 6);
    EXPECT_EQ(stem.alpha(), 255);
    EXPECT_GT(stem.red(), 245);
    EXPECT_GT(stem.green(), 245);
    EXPECT_GT(stem.blue(), 245);
    // Beside the stand, inside the shield, the shield's own colour shows.
    const QColor shield = pixelAt(image, 14, 10);
    EXPECT_EQ(shield.alpha(), 255);
    EXPECT_GT(shield.red(), 200);
    EXPECT_LT(shield.green(), 100);
    const QColor partial = pixelAt(MenuBarIconRenderer::renderMixerIcon(MixerVariant::micLocked(true), 1), 14, 10);
    EXPECT_GT(partial.green(), 100);  // orange
}

TEST_F(MenuBarIconRendering, MuteSlashCutsAGapThroughTheBars) {
    const QImage image = MenuBarIconRenderer::renderMixerIcon(MixerVariant::masterMuted(), 2);
    // At scale 2 the first bar covers x 3 to 5 and the slash crosses it near y 13; the gap's
    // edges lie on either side of the slash.
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * 2), int((18 - y) * 2)); };
    EXPECT_GT(at(4.6, 13.4).alphaF(), 0.9);  // on the slash
    EXPECT_LT(at(4.5, 11.8).alphaF(), 0.2);  // in the gap below it, inside the bar's track
    EXPECT_GT(at(4.2, 8).alphaF(), 0.7);     // the bar further down
}

TEST_F(MenuBarIconRendering, BypassedEqualizerRingsAreHollow) {
    const QImage active = MenuBarIconRenderer::renderEQIcon(true, 2);
    const QImage bypassed = MenuBarIconRenderer::renderEQIcon(false, 2);
    const double y = 8.5 + 5.2 * MenuBarIconRenderer::curveShape(14);
    const auto centre = [&](const QImage& image) { return image.pixelColor(14 * 2, int((18 - y) * 2)); };
    EXPECT_GT(centre(active).alphaF(), 0.9);
    EXPECT_LT(centre(bypassed).alphaF(), 0.1);
}

TEST_F(MenuBarIconRendering, DrawingWithoutAnActivePainterDrawsNothing) {
    EXPECT_FALSE(MenuBarIconRenderer::drawMixerIcon(nullptr, MixerVariant::normal()));
    QPainter idle;
    EXPECT_FALSE(MenuBarIconRenderer::drawEQIcon(&idle, true));
}

TEST_F(MenuBarIconRendering, CacheKeepsOneImagePerVariantAndMarksOnlyTheMicrophoneColoured) {
    MenuBarIconCache cache("Mixer", "Tavrix");
    MenuBarIcon& red = cache.mixerIcon(MixerVariant::micLocked(false));
    MenuBarIcon& orange = cache.mixerIcon(MixerVariant::micLocked(true));
    EXPECT_NE(&red, &orange);
    EXPECT_FALSE(red.isTemplate());
    EXPECT_FALSE(orange.isTemplate());
    for (auto v : {MixerVariant::normal(), MixerVariant::eqActive(), MixerVariant::pureMixer(),
                   MixerVariant::masterMuted(), MixerVariant::focusBubble()})
        EXPECT_TRUE(cache.mixerIcon(v).isTemplate());
    EXPECT_EQ(&cache.mixerIcon(MixerVariant::micLocked(false)), &red);
    EXPECT_EQ(cache.mixerIconCount(), 7u);
    EXPECT_TRUE(cache.eqIcon(true).isTemplate());
    EXPECT_TRUE(cache.eqIcon(false).isTemplate());
    EXPECT_NE(&cache.eqIcon(true), &cache.eqIcon(false));
    EXPECT_EQ(red.accessibilityDescription(), "Mixer");
    EXPECT_EQ(cache.eqIcon(true).accessibilityDescription(), "Tavrix");
    // An image is drawn per device scale and kept.
    const QImage* first = &red.image(2);
    EXPECT_EQ(first->size(), QSize(36, 36));
    EXPECT_EQ(&red.image(2), first);
    EXPECT_EQ(red.image(1).size(), QSize(18, 18));
}

TEST_F(MenuBarIconRendering, WritesEveryGlyphAtScaleTwoAsScreenshots) {
    const std::filesystem::path dir = testpaths::screenshotDir;
    std::filesystem::create_directories(dir);
    const std::pair<const char*, MixerVariant> variants[] = {
        {"normal", MixerVariant::normal()},           {"eqActive", MixerVariant::eqActive()},
        {"pureMixer", MixerVariant::pureMixer()},     {"masterMuted", MixerVariant::masterMuted()},
        {"focusBubble", MixerVariant::focusBubble()}, {"micLockedPartial", MixerVariant::micLocked(true)},
        {"micLocked", MixerVariant::micLocked(false)}};
    const auto save = [&](const QImage& image, const std::string& name) {
        // Over white and enlarged, so the shapes are easy to look at.
        QImage shown(image.size() * 4, QImage::Format_ARGB32);
        shown.fill(Qt::white);
        QPainter p(&shown);
        p.drawImage(shown.rect(), image);
        p.end();
        const auto path = dir / ("MenuBarIcon-" + name + ".png");
        EXPECT_TRUE(shown.save(QString::fromStdString(path.string()))) << path;
    };
    for (const auto& [name, variant] : variants) {
        const QImage image = MenuBarIconRenderer::renderMixerIcon(variant, 2);
        EXPECT_FALSE(image.isNull());
        save(image, name);
    }
    save(MenuBarIconRenderer::renderEQIcon(true, 2), "eqGlyphActive");
    save(MenuBarIconRenderer::renderEQIcon(false, 2), "eqGlyphBypassed");
}

} // namespace
} // namespace tavrix
