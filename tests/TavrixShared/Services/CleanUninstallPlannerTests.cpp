/*
 * Checks which files an uninstall may delete, what it reports and how the application bundle is
 * found. A temporary folder plays the user's home and is passed to the planner explicitly, so the
 * tests build the tree they need there. Ownership is tested on paths alone, then a cleanup runs on
 * real files and links, and its report is compared with what is left on disk. One test replaces
 * the delete step to force a failure.
 */
#include "TavrixShared/Services/CleanUninstallPlanner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

class CleanUninstallPlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The X characters are overwritten in place, so mkdtemp gets a writable string, and home
        // is set only once the folder exists.
        std::string pattern = (fs::temp_directory_path() / "tavrix-uninstall-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
    }
    // The error code overload reports trouble without throwing, so a failed tidy-up does not fail
    // the test.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    // The default text serves files where just their presence matters.
    void put(const std::string& relative, std::string_view text = "x") const {
        const fs::path p = home / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Reports hold full paths as strings, so expected entries are built in the same form.
    std::string at(const std::string& relative) const { return (home / relative).string(); }

    fs::path home;
};

TEST_F(CleanUninstallPlannerTest, OnlyTheSystemsOwnPathsAreOwned) {
    struct Row {
        std::string relative;
        bool owned;
    };
    // A trailing slash or a "." part changes nothing, but "Library/Caches/Tavrix/../Other" leads
    // out of the owned folder and is refused, where comparing beginnings would accept it. Files
    // inside an owned folder are not owned by themselves. Preferences may carry a further name
    // such as helper, though not an empty one or one with a slash, while LaunchAgents and
    // autostart take one exact name.
    const Row rows[] = {
        {"Library/Application Support/Tavrix", true},
        {"Library/Application Support/Tavrix/", true},
        {"Library/Logs/Tavrix", true},
        {"Library/Caches/Tavrix", true},
        {"Library/Caches/./Tavrix", true},
        {"Library/Preferences/com.tavrix.app.plist", true},
        {"Library/Preferences/com.tavrix.app.helper.plist", true},
        {"Library/LaunchAgents/com.tavrix.app.plist", true},
        {".config/autostart/com.tavrix.app.desktop", true},
        {"", false},
        {"Library", false},
        {"Library/", false},
        {"Library/Application Support", false},
        {"Library/Application Support/Tavrix/presets.json", false},
        {"Library/Application Support/tavrix", false},
        {"Library/Caches/Tavrix/../Other", false},
        {"Library/Logs/Tavrix/../../Logs/Other", false},
        {"Library/Preferences/com.tavrix.x/other.plist", false},
        {"Library/Preferences/com.tavrix..plist", false},
        {"Library/Preferences/com.other.app.plist", false},
        {"Library/Preferences/com.tavrix.app.plist.bak", false},
        {"Library/LaunchAgents/com.tavrix.app.ui.plist", false},
        {".config/autostart/com.tavrix.app.ui.desktop", false},
        {".config/autostart", false},
        {"Other/Library/Logs/Tavrix", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CleanUninstallPlanner::isStrictlyOwnedArtifactPath(home / row.relative, home), row.owned)
            << row.relative;
    // The same tail outside the given home is not owned, neither at the file system root nor in
    // the folder above home.
    EXPECT_FALSE(CleanUninstallPlanner::isStrictlyOwnedArtifactPath("/Library/Logs/Tavrix", home));
    EXPECT_FALSE(CleanUninstallPlanner::isStrictlyOwnedArtifactPath(home.parent_path() / "Library/Logs/Tavrix", home));
}

TEST_F(CleanUninstallPlannerTest, RemovesOwnArtefactsOnlyAndNeverFollowsLinks) {
    put("Library/Application Support/Tavrix/presets.json");
    put("Library/Application Support/Tavrix/.ipc.sock");
    put("Library/Application Support/Other/keep.json");
    put("Library/Preferences/com.tavrix.app.plist");
    put("Library/Preferences/com.tavrix.app.helper.plist");
    put("Library/Preferences/com.other.plist");
    put("Library/Preferences/com.tavrix.x/other.plist");
    put("Library/LaunchAgents/com.tavrix.app.plist");
    put("Library/LaunchAgents/com.tavrix.app.ui.plist");
    put(".config/autostart/com.tavrix.app.desktop");
    put(".config/autostart/other.desktop");
    put("Keep/data.txt", "precious");
    fs::create_directories(home / "Library/Logs");
    // This link leads nowhere. A check that follows links would call it missing and leave it
    // behind.
    fs::create_symlink(home / "gone", home / "Library/Logs/Tavrix");
    fs::create_directories(home / "Library/Caches");
    // This link leads to user data, so the link has to go while the folder behind it stays.
    fs::create_symlink(home / "Keep", home / "Library/Caches/Tavrix");

    const auto plan = CleanUninstallPlanner::enumerateAllUserArtifacts(home);
    // This file fits both the app's exact name and the wider pattern for preferences, so it could
    // be listed twice.
    EXPECT_EQ(std::count(plan.begin(), plan.end(), home / "Library/Preferences/com.tavrix.app.plist"), 1);

    const auto report = CleanUninstallPlanner::performUserDataCleanup(home, true);
    // The first list holds what was removed, the second what could not be. A folder appears as one
    // entry however many files it held, and both links are listed under their own paths.
    const CleanUninstallCleanupReport expected{{
        at("Library/Application Support/Tavrix"),
        at("Library/Logs/Tavrix"),
        at("Library/Caches/Tavrix"),
        at("Library/Preferences/com.tavrix.app.plist"),
        at("Library/LaunchAgents/com.tavrix.app.plist"),
        at(".config/autostart/com.tavrix.app.desktop"),
        at("Library/Preferences/com.tavrix.app.helper.plist"),
    }, {}};
    EXPECT_EQ(report, expected);
    // These files share a folder or the start of a name with removed ones, so a match that is too
    // broad would show here.
    for (const char* left : {"Library/Application Support/Other/keep.json", "Library/Preferences/com.other.plist",
                             "Library/Preferences/com.tavrix.x/other.plist",
                             "Library/LaunchAgents/com.tavrix.app.ui.plist", ".config/autostart/other.desktop"})
        EXPECT_TRUE(fs::exists(home / left)) << left;
    // Read through its real path, since the link is gone. The text is a single word, so >> takes
    // it whole.
    std::ifstream kept(home / "Keep/data.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "precious") << "a linked folder's target is not deleted";
    // symlink_status looks at the link itself. A plain exists would be false for this dangling
    // link even if it were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "Library/Logs/Tavrix")));

    // Owned paths that no longer exist count neither as removed nor as failed, so a second run is
    // harmless and its report empty.
    EXPECT_EQ(CleanUninstallPlanner::performUserDataCleanup(home, true), CleanUninstallCleanupReport{})
        << "nothing is left to remove";
}

TEST_F(CleanUninstallPlannerTest, AnItemThatCannotBeDeletedIsReportedAndTheRestStillGoes) {
    put("Library/Logs/Tavrix/Tavrix.log");
    put("Library/Caches/Tavrix/index.json");
    const fs::path stuck = home / "Library/Logs/Tavrix";
    // The passed function stands in for the delete step and its result decides which list a path
    // lands in. For the stuck folder it returns false before removeItem is called, so that folder
    // is left untouched; other paths are really deleted.
    const auto report = CleanUninstallPlanner::performUserDataCleanup(home, false, [&](const fs::path& p) {
        return p != stuck && CleanUninstallPlanner::removeItem(p);
    });
    // The earlier report names Logs ahead of Caches, so here the failure comes first and must not
    // end the run.
    EXPECT_EQ(report, (CleanUninstallCleanupReport{{at("Library/Caches/Tavrix")}, {stuck.string()}}));
    EXPECT_FALSE(fs::exists(home / "Library/Caches/Tavrix"));
}

TEST_F(CleanUninstallPlannerTest, FindsTheApplicationBundle) {
    using CleanUninstallPlanner::resolveMainAppBundleURL;
    // The UI bundle lies inside the main one, and the outer .app is wanted, not the nearest. The
    // test creates none of the /opt paths, so the answer comes from the path's text.
    EXPECT_EQ(resolveMainAppBundleURL("/opt/x/Tavrix.app/Contents/Helpers/TavrixUI.app", home),
              fs::path("/opt/x/Tavrix.app"));
    EXPECT_EQ(resolveMainAppBundleURL("/opt/x/Tavrix.app/Contents/Helpers/./TavrixUI.app/", home),
              fs::path("/opt/x/Tavrix.app"));
    // The ending is matched without regard to case and the bundle may have another name; the
    // result keeps the spelling it was given.
    EXPECT_EQ(resolveMainAppBundleURL("/opt/Renamed.APP", home), fs::path("/opt/Renamed.APP"));
    // This must run before the folder below is made, because the same call then finds the bundle
    // in the home's Applications folder.
    EXPECT_EQ(resolveMainAppBundleURL("/opt/build/bin", home), std::nullopt);
    fs::create_directories(home / "Applications/Tavrix.app");
    EXPECT_EQ(resolveMainAppBundleURL("/opt/build/bin", home), home / "Applications/Tavrix.app");
}

} // namespace
} // namespace tavrix
