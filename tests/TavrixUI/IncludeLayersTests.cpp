#include "TestSupport/IncludeScan.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
