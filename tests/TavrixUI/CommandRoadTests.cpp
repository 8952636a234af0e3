/*
 * Searches the UI sources as text for commands sent to the store directly and fails at each place
 * found. A second test plants such calls in a temporary tree, to show that the search finds them
 * and leaves permitted code alone.
 */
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

// A command handed to the store as a value, outside the store: the store's named operations are
// the one road, so that what a command changes here and how it is numbered is written once.
std::vector<std::string> rawSends(const fs::path& uiRoot) {
    // Needs a dot or an arrow before the name and UICommand right after the bracket. So
    // store_.send(UICommand::Undo{}, false) is found, while channel_->send(message) is not.
    static const std::regex raw(R"re((\.|->)\s*(send|sendBareCommand|sendUndoRedo)\s*\(\s*UICommand|(\.|->)\s*sendBoolCommand\s*<)re");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(uiRoot)) {
        if (!entry.is_regular_file()) continue;
        const fs::path file = fs::relative(entry.path(), uiRoot);
        // Compares the first part of the relative path, so just the top-level Store directory is
        // exempt, not a deeper one of that name.
        if (file.begin()->string() == "Store") continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, raw)) found.push_back(file.string() + ":" + std::to_string(number));
    }
    return found;
}

} // namespace

TEST(CommandRoad, NoViewHandsTheStoreARawCommand) {
    // Adds one failure per place and goes on, so a single run lists them all.
    for (const std::string& at : rawSends(fs::path(tavrix::testpaths::sourceDir) / "TavrixUI"))
        ADD_FAILURE() << "a raw command send at " << at;
}

TEST(CommandRoad, APlantedRawSendIsNamed) {
    const fs::path root = fs::temp_directory_path() / ("tavrix-command-road-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    // The second line would match the pattern, so its absence from the result shows that the
    // directory is skipped.
    write("Store/EQStoreCommands.cpp", "send(UICommand::Undo{}, false);\nstore.send(UICommand::Undo{}, false);\n");
    write("Editor/A.cpp", "store.undo();\nstore_.send(UICommand::Undo{}, false);\n");
    write("Mixer/Model/B.cpp", "s->sendBareCommand(UICommand::QuitApplication{});\nchannel_->send(message);\n");
    write("Settings/C.cpp", "store->sendBoolCommand<UICommand::SetHotKeysSuspended>(true);\n");
    auto found = rawSends(root);
    fs::remove_all(root);
    // Directory iteration has no fixed order, so the places are sorted before the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Editor/A.cpp:2", "Mixer/Model/B.cpp:1", "Settings/C.cpp:1"}));
}
