/*
 * Checks how window frames are kept in a JSON file under their window names. noteFrame delays its
 * write until the moves pause, saveFrame writes at once, and a store going out of scope writes
 * what is still waiting. The tests prove this by opening a second store on the same file or by
 * reading its bytes, not by asking the first store.
 */
#include "TavrixUI/Shell/Model/WindowFrameStore.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

class WindowFrameStoreTest : public ::testing::Test {
protected:
    WindowFrameStoreTest() {
        // Process id and test name keep tests that run side by side out of each other's files, and
        // leftovers under the same name are removed first. The folders below dir are not created
        // here, so the store has to make them.
        dir = fs::temp_directory_path() / ("tavrix-frames-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        file = dir / "Tavrix" / "UIWindowFrames.json";
    }
    ~WindowFrameStoreTest() override { fs::remove_all(dir); }

    // Not passed to the store, yet advancing it drives the delayed write.
    dispatch::ManualDispatch manual;
    fs::path dir;
    fs::path file;
};

} // namespace

TEST_F(WindowFrameStoreTest, MovesAreWrittenOnceTheySettleAndAClosedWindowsFrameAtOnce) {
    const WindowFrame a{10, 20, 800, 600}, b{30, 40, 820, 610}, c{5, 5, 400, 300};
    {
        WindowFrameStore store(file);
        store.noteFrame("TavrixMainWindow", a);
        manual.advance(0.3);
        // Restarts the wait: 0.6 s after the first move only 0.3 s have passed since this one, so
        // nothing is written yet. 0.5 s after it the file must exist.
        store.noteFrame("TavrixMainWindow", b);
        manual.advance(0.3);
        EXPECT_FALSE(fs::exists(file)) << "still moving";
        manual.advance(0.2);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(SecureFileIO::posixPermissions(file), 0600);
        EXPECT_EQ(SecureFileIO::posixPermissions(file.parent_path()), 0700);

        store.saveFrame("TavrixSettingsWindow", c);
        // Opened while the first store still lives, so saveFrame must have reached the disk by
        // itself.
        WindowFrameStore reread(file);
        EXPECT_EQ(reread.frame("TavrixMainWindow"), b);
        EXPECT_EQ(reread.frame("TavrixSettingsWindow"), c);
        EXPECT_FALSE(reread.frame("TavrixAboutWindow"));
    }
}

TEST_F(WindowFrameStoreTest, AnUnreadableFileOrEntryCostsOnlyWhatIsBroken) {
    fs::create_directories(file.parent_path());
    const char* texts[] = {"not json", "[1,2]", ""};
    for (const char* text : texts) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the store opens the file.
        std::ofstream(file) << text;
        WindowFrameStore store(file);
        EXPECT_FALSE(store.frame("TavrixMainWindow")) << text;
    }
    std::ofstream(file) << R"({"TavrixMainWindow":{"x":1,"y":2,"width":300,"height":200},)"
                           R"("TavrixAboutWindow":{"x":1,"y":2,"width":-5,"height":200},)"
                           R"("TavrixSettingsWindow":{"x":"left"}})";
    WindowFrameStore store(file);
    EXPECT_EQ(store.frame("TavrixMainWindow"), (WindowFrame{1, 2, 300, 200}));
    EXPECT_FALSE(store.frame("TavrixAboutWindow"));
    EXPECT_FALSE(store.frame("TavrixSettingsWindow"));
    // The next write keeps the good entry.
    store.saveFrame("TavrixAboutWindow", {0, 0, 100, 100});
    WindowFrameStore reread(file);
    EXPECT_EQ(reread.frame("TavrixMainWindow"), (WindowFrame{1, 2, 300, 200}));
}

TEST_F(WindowFrameStoreTest, APendingMoveIsWrittenWhenTheStoreGoesAway) {
    {
        WindowFrameStore store(file);
        store.noteFrame("TavrixMainWindow", {1, 1, 200, 100});
    }
    WindowFrameStore reread(file);
    EXPECT_EQ(reread.frame("TavrixMainWindow"), (WindowFrame{1, 1, 200, 100}));
}

TEST_F(WindowFrameStoreTest, AFileNamingEveryFieldIsWrittenBackByteForByte) {
    const fs::path fixture =
        fs::path(testpaths::sourceDir) / "tests/TavrixUI/Shell/Model/fixtures/window-frames.json";
    const auto contents = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string original = contents(fixture);
    // A fixture that cannot be opened reads as an empty string; the test stops here with a clear
    // cause.
    ASSERT_FALSE(original.empty());
    fs::create_directories(file.parent_path());
    std::ofstream(file) << original;
    {
        WindowFrameStore store(file);
        ASSERT_EQ(store.frame("TavrixSettingsWindow"), (WindowFrame{0, 33, 480.5, 360}));
        // Saving a frame unchanged still writes the whole file.
        store.saveFrame("TavrixSettingsWindow", {0, 33, 480.5, 360});
    }
    // A field read or written under another key, or not at all, leaves the file changed.
    EXPECT_EQ(contents(file), original);
}
