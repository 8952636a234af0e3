#pragma once
// The published results index (a Markdown list, one profile a line) read into catalogue
// entries:
//     - [MODEL](./PATH) by SOURCE on RIG
// where ") by SOURCE" and " on RIG" may be missing. Everything else (headings, prose, blank
// lines, lines with an unsafe or repeated path) is skipped silently. Pure: any thread.

#include "TavrixUI/Profiles/Model/AutoEQCatalogEntry.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavrix::AutoEQIndexParser {

/// A larger text is refused whole, before any line is read.
inline constexpr size_t maxIndexBytes = 2'621'440;
/// About the size of the published index, so the list grows once at most.
inline constexpr size_t reservedEntries = 8'900;

/// The entries in file order; lines end at LF, CR, CR LF, U+2028 and U+2029.
std::vector<AutoEQCatalogEntry> parseIndex(std::string_view text);

/// The entry one line names, if any. `seenPaths` holds the decoded paths of the lines before;
/// a path that passes the component rules counts as seen from then on, even when the line is
/// skipped later for an empty model name.
std::optional<AutoEQCatalogEntry> parseIndexLine(std::string_view line, std::unordered_set<std::string>& seenPaths);

} // namespace tavrix::AutoEQIndexParser
