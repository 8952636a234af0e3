/*
 * Walks the enum's case list and checks that each reference profile category yields a symbol known
 * to the catalog table and used by no other category.
 */
#include "TavrixUI/Common/Model/ReferenceProfileSymbol.hpp"
#include "TavrixUI/Common/Model/SymbolCatalogTable.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace tavrix;

TEST(ReferenceProfileSymbol, EveryCategoryHasItsOwnSymbolThatTheCatalogCanDraw) {
    std::set<std::string> seen;
    for (const auto& [category, name] : json::EnumCases<ReferenceProfileCategory>::cases) {
        const std::string symbol = categorySymbol(category);
        EXPECT_TRUE(SymbolCatalogTable::fileStem(symbol)) << name << " -> " << symbol;
        // insert reports false when an earlier category already produced this symbol.
        EXPECT_TRUE(seen.insert(symbol).second) << name << " shares " << symbol;
    }
}
