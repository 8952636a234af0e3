#pragma once
// The quoted includes of a source tree, for the tests that hold its floors.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavrix::testing {

struct QuotedInclude {
    std::filesystem::path file; // relative to the scanned folder
    std::string included;       // as written between the quotes
};

/// Every `#include "..."` of every file below `root`.
std::vector<QuotedInclude> quotedIncludes(const std::filesystem::path& root);

/// The includes below `root` of its own tree (`tree` + "/...") that name a higher floor than the
/// including file's, as "file: included". `floorOf` maps a path's first folder to its floor.
std::vector<std::string> upwardIncludes(const std::filesystem::path& root, const std::string& tree,
                                        const std::function<int(const std::string&)>& floorOf);

} // namespace tavrix::testing
