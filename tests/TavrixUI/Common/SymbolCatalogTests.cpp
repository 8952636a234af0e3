/*
 * Checks that symbol names resolve to images in the built UI bundle and that they are drawn in the
 * requested colour. Both tests point the main bundle at the build output first and clear it at the
 * end, because that path is shared by the whole process.
 */
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Protocol/HUDSymbol.hpp"
#include "TavrixUI/Common/Model/SymbolCatalogTable.hpp"
#include "UITestSupport/GrabProbe.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::GrabProbe;

TEST(SymbolCatalog, EveryMappedNameLoadsAndDrawsOnlyInTheTint) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    const QColor tint(255, 128, 0);
    for (const auto& e : SymbolCatalogTable::entries()) {
        ASSERT_TRUE(SymbolCatalog::canLoad(e.symbolName)) << e.symbolName;
        const QImage img = SymbolCatalog::image(e.symbolName, 32, tint);
        ASSERT_EQ(img.size(), QSize(32, 32)) << e.symbolName;
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Partly transparent edge pixels are passed over; only fully covered ones must
                // match the tint.
                if (c.alpha() < 255) continue;
                ++opaque;
                EXPECT_TRUE(GrabProbe::isNear(c, tint, 2)) << e.symbolName << " at " << x << "," << y;
            }
        EXPECT_GT(opaque, 8) << e.symbolName << " drew nothing";
    }
    // An unknown name gives a null image, not a blank one.
    EXPECT_TRUE(SymbolCatalog::image("no.such.symbol", 32, tint).isNull());
    Bundle::setMainBundlePath(std::nullopt);
}

TEST(SymbolCatalog, EverySymbolTheCoreShowsInAToastLoads) {
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    int symbols = 0;
    // Walks the enum from 0 until a value has no name, so its numbering must be gapless.
    for (int i = 0; !hudSymbolName(HUDSymbol(i)).empty(); ++i, ++symbols)
        EXPECT_TRUE(SymbolCatalog::canLoad(hudSymbolName(HUDSymbol(i)))) << hudSymbolName(HUDSymbol(i));
    // A gap would end the walk early; this catches it by requiring the last named value to be
    // loudness.
    EXPECT_EQ(hudSymbolName(HUDSymbol(symbols - 1)), hudSymbolName(HUDSymbol::loudness))
        << "the walk reached the last symbol";
    Bundle::setMainBundlePath(std::nullopt);
}
