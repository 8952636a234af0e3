/*
 * Checks that repainting part of a WindowSurface gives the same pixels as repainting all of it,
 * for an opaque and a translucent fill. Each look gets a fresh host window, and one whole repaint
 * serves as the reference image. The regions are then updated one after another on the same
 * surface, with no whole repaint in between, so damage left by one region would also show in the
 * later comparisons.
 */
#include "TavrixUI/Shell/WindowSurface.hpp"
#include "UITestSupport/ScreenPixels.hpp"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;

namespace {

TEST(WindowSurface, ARepaintOfAnyPartOfTheMaskedPanelLeavesThePixelsOfAWholeRepaint) {
    struct Look {
        const char* name;
        PaletteColor fill;
    };
    const std::vector<Look> looks = {{"opaque", PaletteColor{0.12, 0.13, 0.16, 1}}, {"translucent", PaletteColor{0.95, 0.96, 0.98, 0.8}}};
    for (const Look& look : looks) {
        // On a loud backdrop, so that the round corners show.
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette backdrop = host.palette();
        backdrop.setColor(QPalette::Window, QColor(255, 0, 255));
        host.setPalette(backdrop);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* surface = new WindowSurface(nullptr, false, true, 14);
        surface->resolveSurfaceColor = [&] { return look.fill; };
        // The layout hands the surface to host as a child, so host deletes it at the end of each
        // round.
        layout->addWidget(surface);
        host.resize(320, 240);
        host.show();
        surface->update();
        const QImage whole = test::screenPixels(*surface);
        // Without visibly rounded corners the comparisons below would prove little about the mask.
        ASSERT_NE(whole.pixelColor(0, 0), whole.pixelColor(160, 120)) << look.name << ": a whole repaint rounds the corners";
        struct Case {
            const char* name;
            QRegion region;
        };
        // The surface is 320 by 240, so the edge regions end exactly on its border: 238 + 2 = 240
        // and 318 + 2 = 320.
        const std::vector<Case> cases = {
            {"a meter's rows inside", QRegion(40, 100, 200, 6)},
            {"two spans inside", QRegion(20, 20, 30, 8) | QRect(250, 200, 40, 10)},
            {"just clear of the top left corner", QRegion(5, 5, 20, 20)},
            {"across the top left corner", QRegion(0, 0, 20, 20)},
            {"inside the bottom right corner's curve", QRegion(308, 228, 6, 6)},
            {"along the left edge", QRegion(0, 100, 3, 20)},
            {"along the bottom edge", QRegion(60, 238, 100, 2)},
            {"one inside and one on the edge", QRegion(100, 100, 20, 20) | QRect(318, 50, 2, 40)},
        };
        for (const Case& c : cases) {
            // A translucent fill painted over its earlier self would come out denser: 0.8 over 0.8
            // covers 1 - 0.2 * 0.2 = 0.96.
            surface->update(c.region);
            EXPECT_EQ(test::screenPixels(*surface), whole) << c.name << ", " << look.name;
        }
    }
}

} // namespace
