/*
 * Answers name lookups with a linear search over a constant table whose rows are compiled in from
 * an include. The stem lookup feeds the path lookup, so an unmapped name ends both with no value.
 */
#include "TavrixUI/Common/Model/SymbolCatalogTable.hpp"

#include "Platform/Bundle/Bundle.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace tavrix {

namespace {
constexpr SymbolCatalogEntry kEntries[] = {
#include "TavrixUI/Common/Model/SymbolTable.inc"
};
} // namespace

std::span<const SymbolCatalogEntry> SymbolCatalogTable::entries() { return kEntries; }

std::optional<std::string_view> SymbolCatalogTable::fileStem(std::string_view symbolName) {
    const auto* it = std::find_if(std::begin(kEntries), std::end(kEntries),
                                  [&](const SymbolCatalogEntry& e) { return e.symbolName == symbolName; });
    if (it == std::end(kEntries)) return std::nullopt;
    return it->fileStem;
}

std::optional<std::filesystem::path> SymbolCatalogTable::fileURL(std::string_view symbolName) {
    const auto stem = fileStem(symbolName);
    if (!stem) return std::nullopt;
    // A stem "soundwave" asks the bundle for "Symbols/soundwave" with extension "svg".
    return Bundle::main().urlForResource("Symbols/" + std::string(*stem), "svg");
}

} // namespace tavrix
