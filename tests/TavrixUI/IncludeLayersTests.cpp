#include "TestSupport/IncludeScan.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The UI's folders from the bottom up: the store, what several windows draw with, the window
// families, the shell, the program's entry. A file may include its own layer or one below.
int layerOf(const std::string& top) {
    if (top == "Store") return 0;
    if (top == "Common") return 1;
    if (top == "Shell") return 3;
    if (top == "main.cpp") return 4;
    return 2;
}

std::vector<std::string> upwardIncludes(const fs::path& uiRoot) {
    return tavrix::testing::upwardIncludes(uiRoot, "TavrixUI", layerOf);
}

// The families that are made of others: the editor window holds the response graph, the band
// inspector and the profile library; the inspector's band rows draw the graph's filter glyph and
// dynamic range. A piece that other families use lives in Common instead.
const std::set<std::pair<std::string, std::string>> compositions{
    {"Editor", "Graph"}, {"Editor", "Inspector"}, {"Editor", "Profiles"}, {"Inspector", "Graph"}};

// Includes from one family into another, its Model/ included, that no composition allows.
std::vector<std::string> includesBetweenFamilies(const fs::path& uiRoot) {
    const std::string prefix = "TavrixUI/";
    std::vector<std::string> found;
    for (const auto& [file, included] : tavrix::testing::quotedIncludes(uiRoot)) {
        if (!included.starts_with(prefix)) continue;
        const std::string from = file.begin()->string();
        const std::string to = fs::path(included.substr(prefix.size())).begin()->string();
        if (from == to || layerOf(from) != 2 || layerOf(to) != 2 || compositions.count({from, to})) continue;
        found.push_back(file.string() + ": " + included);
    }
    return found;
}

// A throwaway source tree for the planted cases.
struct PlantedTree {
    fs::path root = fs::temp_directory_path() / ("tavrix-layers-" + std::to_string(::getpid()));
    PlantedTree() { fs::remove_all(root); }
    ~PlantedTree() { fs::remove_all(root); }
    void write(const std::string& file, const std::string& text) const {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    }
};

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST(IncludeLayers, EveryUIIncludeRunsDownward) {
    const auto upward = upwardIncludes(fs::path(tavrix::testpaths::sourceDir) / "TavrixUI");
    for (const auto& hit : upward) ADD_FAILURE() << "an include that runs upward: " << hit;
}

TEST(IncludeLayers, APlantedUpwardIncludeIsNamed) {
    const PlantedTree tree;
    auto write = [&](const std::string& file, const std::string& text) { tree.write(file, text); };
    write("Store/EQStore.hpp", "#include \"TavrixUI/Store/Published.hpp\"\n");
    write("Common/Pill.hpp", "#include \"TavrixUI/Store/EQStore.hpp\"\n");
    write("Editor/Header.cpp", "#include \"TavrixUI/Graph/View.hpp\"\n#include \"TavrixUI/Common/Pill.hpp\"\n");
    write("Shell/Host.cpp", "#include \"TavrixUI/Editor/Header.hpp\"\n");
    write("Store/Model.cpp", "  #include \"TavrixUI/Shell/Host.hpp\"\n");
    write("Common/Bridge.cpp", "#include \"TavrixUI/Mixer/Row.hpp\"\n");
    EXPECT_EQ(sorted(upwardIncludes(tree.root)),
              sorted({"Store/Model.cpp: TavrixUI/Shell/Host.hpp", "Common/Bridge.cpp: TavrixUI/Mixer/Row.hpp"}));
}

TEST(IncludeLayers, AFamilyIncludesAnotherOnlyThroughAListedComposition) {
    const auto between = includesBetweenFamilies(fs::path(tavrix::testpaths::sourceDir) / "TavrixUI");
    for (const auto& hit : between) ADD_FAILURE() << "an include between families that no composition lists: " << hit;
}

TEST(IncludeLayers, APlantedIncludeBetweenFamiliesIsNamedUnlessACompositionListsIt) {
    const PlantedTree tree;
    auto write = [&](const std::string& file, const std::string& text) { tree.write(file, text); };
    write("Editor/Header.cpp", "#include \"TavrixUI/Graph/View.hpp\"\n#include \"TavrixUI/Inspector/Model/Edits.hpp\"\n");
    write("Inspector/Dock.hpp", "#include \"TavrixUI/Editor/Model/WindowState.hpp\"\n#include \"TavrixUI/Graph/Glyph.hpp\"\n");
    write("Mixer/Row.cpp",
          "#include \"TavrixUI/Mixer/Model/Row.hpp\"\n#include \"TavrixUI/Common/Kit.hpp\"\n"
          "  #include \"TavrixUI/Graph/Overlay.hpp\"\n");
    write("Settings/Pane.cpp", "#include \"TavrixUI/Profiles/Model/Parser.hpp\"\n#include \"TavrixUI/Store/EQStore.hpp\"\n");
    write("Shell/Host.cpp", "#include \"TavrixUI/Mixer/Row.hpp\"\n");
    write("Common/Kit.cpp", "#include \"TavrixUI/Store/Published.hpp\"\n");
    EXPECT_EQ(sorted(includesBetweenFamilies(tree.root)),
              sorted({"Inspector/Dock.hpp: TavrixUI/Editor/Model/WindowState.hpp",
                      "Mixer/Row.cpp: TavrixUI/Graph/Overlay.hpp",
                      "Settings/Pane.cpp: TavrixUI/Profiles/Model/Parser.hpp"}));
}
