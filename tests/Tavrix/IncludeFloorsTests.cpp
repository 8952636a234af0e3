/*
 * Keeps the core's folders layered by giving each a floor number and collecting the includes that
 * point to a higher floor. One test scans the real sources, and the other scans a small planted
 * tree with known violations, so a scan that had stopped finding anything would be noticed.
 */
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

// The core's folders from the bottom up: the DSP, the devices, the engine (the audio part), the
// controller, the shell, the program's entry. A file may include its own floor or one below.
int floorOf(const std::string& top) {
    if (top == "DSP") return 0;
    if (top == "Devices") return 1;
    if (top == "Engine") return 2;
    if (top == "Core") return 3;
    if (top == "Shell") return 4;
    // Names not listed land on the top floor. That suits main.cpp, but a new folder left out of
    // this list could include everything while the floors below could not include it.
    return 5;
}

} // namespace

TEST(CoreIncludeFloors, EveryCoreIncludeRunsDownward) {
    const fs::path root = fs::path(tavrix::testpaths::sourceDir) / "Tavrix";
    for (const auto& hit : tavrix::testing::upwardIncludes(root, "Tavrix", floorOf))
        ADD_FAILURE() << "an include that runs upward: " << hit;
}

TEST(CoreIncludeFloors, APlantedUpwardIncludeIsNamed) {
    // The process ID keeps test runs going on at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("tavrix-core-floors-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& file, const std::string& text) {
        // An ofstream does not create missing folders.
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    // Engine is 2, so DSP at 0 is allowed and Core at 3 is a hit. Of the other planted files, only
    // Core/Controller.hpp reaches upward; TavrixShared is not counted.
    write("Engine/Tap.cpp", "#include \"Tavrix/DSP/Band.hpp\"\n#include \"Tavrix/Core/Controller.hpp\"\n");
    write("Core/Controller.hpp", "#include \"Tavrix/Shell/LoginItem.hpp\"\n#include \"Tavrix/Engine/Tap.hpp\"\n");
    write("Shell/Menu.cpp", "#include \"Tavrix/Core/Controller.hpp\"\n#include \"TavrixShared/Model/EQBand.hpp\"\n");
    write("main.cpp", "#include \"Tavrix/Shell/Menu.hpp\"\n");
    auto upward = tavrix::testing::upwardIncludes(root, "Tavrix", floorOf);
    fs::remove_all(root);
    std::sort(upward.begin(), upward.end());
    EXPECT_EQ(upward, (std::vector<std::string>{"Core/Controller.hpp: Tavrix/Shell/LoginItem.hpp",
                                                "Engine/Tap.cpp: Tavrix/Core/Controller.hpp"}));
}
