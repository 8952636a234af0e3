/*
 * Registers, queries and removes an autostart entry under a temporary home folder, comparing the
 * file on disk with the state the login item reports. `item` builds the object under test and
 * `entry` gives the path where its file must appear. The tests cover the entry's life from
 * registering to removal, the escaping of the executable's path, and a symbolic link already in
 * the entry's place.
 */
#include "Platform/ServiceManagement/XDGAutostartLoginItem.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::servicemanagement {
namespace {

namespace fs = std::filesystem;

class XDGAutostartLoginItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-autostart-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    XDGAutostartLoginItem item(fs::path executable = "/opt/Tavrix.app/Contents/MacOS/Tavrix") {
        // The home folder comes from a callback that captures the fixture, so an item must not
        // outlive its test.
        return XDGAutostartLoginItem([this] { return home; }, "com.tavrix.app", std::move(executable));
    }
    fs::path entry() const { return home / ".config/autostart/com.tavrix.app.desktop"; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path home;
};

TEST_F(XDGAutostartLoginItemTest, RegisteringWritesAPrivateEntryThatStartsInTheBackground) {
    auto login = item();
    EXPECT_EQ(login.status(), LoginItemState::notRegistered);
    ASSERT_TRUE(login.registerItem());
    EXPECT_EQ(login.status(), LoginItemState::enabled);
    EXPECT_EQ(read(entry()),
              "[Desktop Entry]\nType=Application\nName=Tavrix\n"
              "Exec=env TAVRIX_AUDIO=pipewire \"/opt/Tavrix.app/Contents/MacOS/Tavrix\" --background\n"
              "Terminal=false\n");
    struct stat st {};
    ASSERT_EQ(::stat(entry().c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(login.registerItem()) << "registering twice rewrites the one entry";
    // Counts everything in the folder, so a temporary file left by either write would fail here
    // too.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1);

    ASSERT_TRUE(login.unregisterItem());
    EXPECT_EQ(login.status(), LoginItemState::notRegistered);
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_TRUE(login.unregisterItem()) << "an entry already gone is no error";
}

TEST_F(XDGAutostartLoginItemTest, ExecQuotesWhatTheEntryFormatReserves) {
    struct Row {
        const char* path;
        const char* exec;
    };
    // The raw strings show the file's text after two rounds of escaping. Quoting turns `$` into
    // `\$`, and the entry's string format then doubles the backslash, giving `\\$`. A single
    // backslash therefore ends up as four. `%` is doubled because it starts a field code in Exec.
    const Row rows[] = {
        {"/home/a b/Tavrix", R"(Exec=env TAVRIX_AUDIO=pipewire "/home/a b/Tavrix" --background)"},
        {"/x/100%/Tavrix", R"(Exec=env TAVRIX_AUDIO=pipewire "/x/100%%/Tavrix" --background)"},
        {"/x/$HOME/`q`/\"T\"", R"(Exec=env TAVRIX_AUDIO=pipewire "/x/\\$HOME/\\`q\\`/\\"T\\"" --background)"},
        {"/x/back\\slash", R"(Exec=env TAVRIX_AUDIO=pipewire "/x/back\\\\slash" --background)"},
    };
    for (const Row& row : rows) {
        const auto text = XDGAutostartLoginItem::entryText(row.path);
        ASSERT_TRUE(text) << row.path;
        // The newlines on both sides make this match a whole line, not a part of one.
        EXPECT_NE(text->find(std::string("\n") + row.exec + "\n"), std::string::npos) << *text;
    }
    // A path with a line break yields no text at all.
    EXPECT_FALSE(XDGAutostartLoginItem::entryText("/x/new\nline"));
    // A relative path is refused before anything is written, as the next check confirms.
    EXPECT_FALSE(item("relative/Tavrix").registerItem());
    EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(XDGAutostartLoginItemTest, ALinkAtTheEntryIsNeitherFollowedNorRemoved) {
    const fs::path elsewhere = home / "elsewhere.desktop";
    std::ofstream(elsewhere) << "theirs";
    fs::create_directories(entry().parent_path());
    fs::create_symlink(elsewhere, entry());
    auto login = item();
    // A link gives a state of its own, distinct from `notRegistered` for a missing entry.
    EXPECT_EQ(login.status(), LoginItemState::notFound);
    EXPECT_FALSE(login.registerItem());
    EXPECT_FALSE(login.unregisterItem());
    // Writing through the link would have changed this file, and replacing the entry would have
    // removed the link.
    EXPECT_EQ(read(elsewhere), "theirs");
    EXPECT_TRUE(fs::is_symlink(entry()));
}

} // namespace
} // namespace tavrix::servicemanagement
