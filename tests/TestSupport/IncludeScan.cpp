/*
 * Reads a source tree line by line for quoted includes and picks out those that climb to a higher
 * floor. The scan gives each file relative to the root, so the including file and its include can
 * both be ranked by their first folder.
 */
#include "TestSupport/IncludeScan.hpp"

#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace tavrix::testing {

std::vector<QuotedInclude> quotedIncludes(const fs::path& root) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<QuotedInclude> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, include))
                found.push_back({fs::relative(entry.path(), root), m[1].str()});
    }
    return found;
}

std::vector<std::string> upwardIncludes(const fs::path& root, const std::string& tree,
                                        const std::function<int(const std::string&)>& floorOf) {
    const std::string prefix = tree + "/";
    std::vector<std::string> upward;
    for (const auto& [file, included] : quotedIncludes(root)) {
        if (!included.starts_with(prefix)) continue;
        // With tree "Tavrix", "Tavrix/Engine/A.hpp" becomes "Engine/A.hpp" and floorOf gets
        // "Engine". Includes on the same floor pass.
        const fs::path target(included.substr(prefix.size()));
        if (floorOf(target.begin()->string()) > floorOf(file.begin()->string()))
            upward.push_back(file.string() + ": " + included);
    }
    return upward;
}

} // namespace tavrix::testing
