#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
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

std::string topFolder(const fs::path& relative) { return relative.begin()->string(); }

// Every include of a UI file that names a higher layer, as "file: included".
std::vector<std::string> upwardIncludes(const fs::path& uiRoot) {
    static const std::regex include(R"re(^\s*#\s*include\s*"TavrixUI/([^"]+)")re");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(uiRoot)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), uiRoot);
        const int from = layerOf(topFolder(relative));
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include)) continue;
            const fs::path target(m[1].str());
            if (layerOf(topFolder(target)) > from)
                found.push_back(relative.string() + ": " + "TavrixUI/" + target.string());
        }
    }
    return found;
}

} // namespace

TEST(IncludeLayers, EveryUIIncludeRunsDownward) {
    const auto upward = upwardIncludes(fs::path(tavrix::testpaths::sourceDir) / "TavrixUI");
    for (const auto& hit : upward) ADD_FAILURE() << "an include that runs upward: " << hit;
}

TEST(IncludeLayers, APlantedUpwardIncludeIsNamed) {
    const fs::path root = fs::temp_directory_path() / ("tavrix-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("Store/EQStore.hpp", "#include \"TavrixUI/Store/Published.hpp\"\n");
    write("Common/Pill.hpp", "#include \"TavrixUI/Store/EQStore.hpp\"\n");
    write("Editor/Header.cpp", "#include \"TavrixUI/Graph/View.hpp\"\n#include \"TavrixUI/Common/Pill.hpp\"\n");
    write("Shell/Host.cpp", "#include \"TavrixUI/Editor/Header.hpp\"\n");
    write("Store/Model.cpp", "  #include \"TavrixUI/Shell/Host.hpp\"\n");
    write("Common/Bridge.cpp", "#include \"TavrixUI/Mixer/Row.hpp\"\n");
    const auto upward = upwardIncludes(root);
    fs::remove_all(root);
    std::vector<std::string> expected{"Store/Model.cpp: TavrixUI/Shell/Host.hpp",
                                      "Common/Bridge.cpp: TavrixUI/Mixer/Row.hpp"};
    std::sort(expected.begin(), expected.end());
    auto sorted = upward;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
}
