#pragma once
// Which image file stands for each of the platform's symbol names the views use. The images are
// bootstrap-icons SVG files that the build copies into the UI bundle's Resources/Symbols; this
// table is the one place that maps a name to its file. Any thread.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace tavrix {

struct SymbolCatalogEntry {
    std::string_view symbolName;
    std::string_view fileStem;
};

namespace SymbolCatalogTable {
/// Every mapped name, in table order.
std::span<const SymbolCatalogEntry> entries();
/// The file stem ("soundwave") of a symbol name; none for an unmapped name.
std::optional<std::string_view> fileStem(std::string_view symbolName);
/// Resources/Symbols/<stem>.svg of the main bundle when the name is mapped and the file exists.
std::optional<std::filesystem::path> fileURL(std::string_view symbolName);
} // namespace SymbolCatalogTable

} // namespace tavrix
