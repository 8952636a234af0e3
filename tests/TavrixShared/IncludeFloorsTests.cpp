/*
 * Reads the quoted includes of the source trees and fails on those that point upward. One test
 * compares whole trees by path prefix; the others rank the folders inside the shared library by
 * their place in sharedFloors, using floorOf. The last test runs the same scan on a small planted
 * tree, to show that it does find what it should.
 */
#include "TestSupport/IncludeScan.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The shared library's folders from the bottom up, one floor each so that no two of them can
// include each other: support, the localized texts, the model, the services, the presets, the
// policies, and the protocol that carries them all.
const std::vector<std::string> sharedFloors{"Support", "Localization", "Model", "Services", "Presets", "Policies",
                                            "Protocol"};

// The floor is the position in sharedFloors: Support is 0, Services 3, Protocol 6. A name not in
// the list gives -1, which the folder test relies on.
int floorOf(const std::string& top) {
    const auto at = std::find(sharedFloors.begin(), sharedFloors.end(), top);
    return at == sharedFloors.end() ? -1 : int(at - sharedFloors.begin());
}

// The trees from the bottom up: our platform layers, the shared library, then the two programs,
// which include nothing of each other.
struct TreeFloor {
    const char* tree;
    // Prefixes with their closing slash, so that "Tavrix/" matches neither "TavrixShared/" nor
    // "TavrixUI/".
    std::vector<std::string_view> mayNotInclude;
};

} // namespace

TEST(TreeIncludeFloors, NoTreeIncludesATreeAboveItOrTheOtherProgram) {
    const std::vector<TreeFloor> floors{
        {"Platform", {"TavrixShared/", "Tavrix/", "TavrixUI/"}},
        {"TavrixShared", {"Tavrix/", "TavrixUI/"}},
        {"Tavrix", {"TavrixUI/"}},
        {"TavrixUI", {"Tavrix/"}},
    };
    for (const auto& floor : floors) {
        const fs::path root = fs::path(tavrix::testpaths::sourceDir) / floor.tree;
        for (const auto& [file, included] : tavrix::testing::quotedIncludes(root))
            for (auto above : floor.mayNotInclude)
                if (included.starts_with(above))
                    ADD_FAILURE() << floor.tree << "/" << file.string() << " includes " << included;
    }
}

// A folder added to the library must be given a place in sharedFloors, or this fails.
TEST(SharedIncludeFloors, EveryFolderOfTheSharedLibraryHasAFloor) {
    const fs::path root = fs::path(tavrix::testpaths::sourceDir) / "TavrixShared";
    for (const auto& entry : fs::directory_iterator(root)) {
        // Files lying directly in the library's root have no folder to rank.
        if (!entry.is_directory()) continue;
        EXPECT_NE(floorOf(entry.path().filename().string()), -1) << entry.path().filename() << " has no floor";
    }
}

TEST(SharedIncludeFloors, EverySharedLibraryIncludeRunsDownward) {
    const fs::path root = fs::path(tavrix::testpaths::sourceDir) / "TavrixShared";
    for (const auto& hit : tavrix::testing::upwardIncludes(root, "TavrixShared", floorOf))
        ADD_FAILURE() << "an include that runs upward: " << hit;
}

TEST(SharedIncludeFloors, APlantedUpwardIncludeIsNamed) {
    // The process id keeps test processes running at the same time out of each other's tree.
    const fs::path root = fs::temp_directory_path() / ("tavrix-shared-floors-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The folders come first, since a stream does not create them. The temporary stream closes at
    // the end of its statement, so the text is on disk before the scan.
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    // Model is floor 2: Localization at 1 lies below and is fine, Services at 3 lies above and
    // must be named.
    write("Model/EQBand.cpp", "#include \"TavrixShared/Localization/L10n.hpp\"\n#include \"TavrixShared/Services/AppIdentity.hpp\"\n");
    write("Localization/L10n.cpp", "#include \"TavrixShared/Support/Json.hpp\"\n#include \"TavrixShared/Model/EQBand.hpp\"\n");
    write("Services/AppIdentity.cpp", "#include \"TavrixShared/Presets/Catalog.hpp\"\n#include \"TavrixShared/Protocol/UICommand.hpp\"\n");
    write("Presets/Catalog.cpp", "#include \"TavrixShared/Services/AppIdentity.hpp\"\n#include \"TavrixShared/Policies/HotKeys.hpp\"\n");
    write("Protocol/UICommand.hpp", "#include \"TavrixShared/Policies/HotKeys.hpp\"\n");
    auto upward = tavrix::testing::upwardIncludes(root, "TavrixShared", floorOf);
    fs::remove_all(root);
    // Directory iteration has no fixed order, so the hits are sorted before the comparison.
    std::sort(upward.begin(), upward.end());
    // Five of the nine planted includes run upward; the other four must not appear.
    EXPECT_EQ(upward, (std::vector<std::string>{"Localization/L10n.cpp: TavrixShared/Model/EQBand.hpp",
                                                "Model/EQBand.cpp: TavrixShared/Services/AppIdentity.hpp",
                                                "Presets/Catalog.cpp: TavrixShared/Policies/HotKeys.hpp",
                                                "Services/AppIdentity.cpp: TavrixShared/Presets/Catalog.hpp",
                                                "Services/AppIdentity.cpp: TavrixShared/Protocol/UICommand.hpp"}));
}
