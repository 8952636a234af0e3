/*
 * Checks that the symbol table maps each name once and to an SVG present in the UI bundle, that
 * names without a mapping give nothing, and that HapticPlayer holds back alignment ticks that come
 * too close together.
 */
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/Model/SymbolCatalogTable.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Bundle/Bundle.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace tavrix;
namespace fs = std::filesystem;

TEST(SymbolCatalogTable, EveryMappedNameHasItsImageInTheUIBundle) {
    // The main bundle path is process-wide, so it is pointed at the built UI bundle here and reset
    // at the end.
    Bundle::setMainBundlePath(fs::path(testpaths::uiBundleDir));
    std::set<std::string_view> names;
    for (const auto& e : SymbolCatalogTable::entries()) {
        EXPECT_TRUE(names.insert(e.symbolName).second) << "mapped twice: " << e.symbolName;
        const auto url = SymbolCatalogTable::fileURL(e.symbolName);
        ASSERT_TRUE(url) << e.symbolName << " -> " << e.fileStem;
        std::ifstream in(*url);
        std::stringstream text;
        text << in.rdbuf();
        // A resolved path alone would not show that the file can be read or holds an image, so its
        // text must contain an svg tag.
        EXPECT_NE(text.str().find("<svg"), std::string::npos) << *url;
    }
    EXPECT_TRUE(fs::exists(Bundle::main().resourcePath() / "Symbols" / "copyright"));
    Bundle::setMainBundlePath(std::nullopt);
}

TEST(SymbolCatalogTable, NamesWithoutAnIconOfTheirOwnMapToTheChosenStandIns) {
    EXPECT_EQ(SymbolCatalogTable::fileStem("stethoscope"), "clipboard2-pulse");
    EXPECT_EQ(SymbolCatalogTable::fileStem("waveform"), "soundwave");
    EXPECT_EQ(SymbolCatalogTable::fileStem("checkmark.circle.fill"), "check-circle-fill");
    EXPECT_FALSE(SymbolCatalogTable::fileStem("no.such.symbol"));
    EXPECT_FALSE(SymbolCatalogTable::fileURL("no.such.symbol"));
}

TEST(HapticPlayer, PlaysAndCountsOnlyWhatTheDetentAllows) {
    HapticPlayer player;
    EXPECT_TRUE(player.performAlignment(10.0));
    EXPECT_FALSE(player.performAlignment(10.03));
    // 10.05 lies only 0.02 past the refused 10.03 but 0.05 past the tick at 10.0: a refused call
    // does not become the new reference, nor does it count.
    EXPECT_TRUE(player.performAlignment(10.05));
    EXPECT_EQ(player.alignmentCount(), 2u);
}
