/*
 * Feeds the desktop entry parser whole entries as in-memory strings and checks the parsed fields,
 * the reason for a refusal, or the text and folders derived from them. Nothing here depends on the
 * machine's own entries or environment: the folder lookup is handed a function over a map instead.
 * The tables run through one loop that streams the input into the failure message, so a failing
 * row can be told from its neighbours. A parse gives either a value or an `error()`, which is why
 * an ASSERT on the result comes before either is read.
 */
#include "Platform/Workspace/DesktopEntry.hpp"
#include "Platform/Workspace/DesktopEntryIndex.hpp"

#include <gtest/gtest.h>

using namespace tavrix::workspace;

namespace {

// The keys land in a group that already has a valid type and name, so whatever the parser says
// about the text is down to those keys alone.
std::string entry(const std::string& keys) { return "[Desktop Entry]\nType=Application\nName=Player\n" + keys; }

} // namespace

TEST(DesktopEntry, ReadsWhatNamesAndShowsTheApplication) {
    // Comments and blank lines may come before the group, and the spaces around `=` in `Name =
    // Player` are not part of the value. The action group at the end repeats Name and Exec, which
    // must not overwrite those of the main group.
    const auto parsed = parseDesktopEntry("# a comment first\n\n[Desktop Entry]\nType=Application\n"
                                          "Name = Player\nName[de]=Abspieler\nIcon=org.example.Player\n"
                                          "Exec=/opt/player/bin/player --new-window %U\nTryExec=player\n"
                                          "StartupWMClass=PlayerWin\nNoDisplay=true\nX-Flatpak=org.example.Player\n"
                                          "[Desktop Action New]\nName=Not the name\nExec=other\n");
    ASSERT_TRUE(parsed);
    // Names are keyed by the locale in the brackets; the plain `Name` sits under the empty key.
    EXPECT_EQ(parsed->names, (std::map<std::string, std::string, std::less<>>{{"", "Player"}, {"de", "Abspieler"}}));
    EXPECT_EQ(parsed->icon, "org.example.Player");
    EXPECT_EQ(parsed->execProgram, "/opt/player/bin/player");
    EXPECT_EQ(parsed->tryExec, "player");
    EXPECT_EQ(parsed->startupWMClass, "PlayerWin");
    EXPECT_EQ(parsed->flatpakID, "org.example.Player");
    // An entry that asks not to be displayed still parses and only carries the flag. `hidden` is a
    // separate flag, false here because the key is absent.
    EXPECT_TRUE(parsed->noDisplay);
    EXPECT_FALSE(parsed->hidden);
}

TEST(DesktopEntry, TheProgramIsExecsFirstWordUnquotedPastAnEnvPrefix) {
    struct Case {
        const char* exec;
        const char* program;
    };
    // Two layers are undone in order: the file's string escapes, then Exec's quoting. In the third
    // row the file holds two backslashes before each inner quote; the first layer leaves one, and
    // the second turns backslash-quote into a plain quote. Likewise `\s` becomes a space before
    // words are split, so it survives only inside quotes. For `env`, the command and its
    // NAME=value words are skipped, which leaves `tone`. An empty Exec is no error and gives an
    // empty program.
    const Case cases[] = {
        {"player %f", "player"},
        {"\"/opt/My Player/run\" --x %u", "/opt/My Player/run"},
        {"\"/opt/say \\\\\"hi\\\\\"/run\"", "/opt/say \"hi\"/run"},
        {"\"/opt/My\\sPlayer/run\"", "/opt/My Player/run"},
        {"/opt/My\\sPlayer/run", "/opt/My"}, // an escaped space still separates words
        {"env GDK_BACKEND=x11 LANG=C tone --loop", "tone"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto parsed = parseDesktopEntry(entry(std::string("Exec=") + c.exec + "\n"));
        ASSERT_TRUE(parsed) << c.exec;
        EXPECT_EQ(parsed->execProgram, c.program) << c.exec;
    }
}

TEST(DesktopEntry, MalformedOversizedAndOtherEntriesAreRefused) {
    struct Case {
        std::string text;
        DesktopEntryProblem problem;
    };
    // The main group must come first, with neither a key nor another group before it. A missing
    // Type is refused like a wrong one, and a translated name does not make up for a missing plain
    // `Name`. In the last row the value alone is as long as the limit, so the header and key push
    // the text over it.
    const Case cases[] = {
        {"Type=Application\nName=Player\n", DesktopEntryProblem::malformed},
        {"[Desktop Action New]\n[Desktop Entry]\nType=Application\nName=P\n", DesktopEntryProblem::malformed},
        {"Exec=x\n[Desktop Entry]\nType=Application\nName=P\n", DesktopEntryProblem::malformed},
        {entry("this line is no key\n"), DesktopEntryProblem::malformed},
        {entry("Bad Key=1\n"), DesktopEntryProblem::malformed},
        {entry("Name[=x\n"), DesktopEntryProblem::malformed},
        {entry("[Unclosed group\n"), DesktopEntryProblem::malformed},
        {"[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n", DesktopEntryProblem::notAnApplication},
        {"[Desktop Entry]\nName=Player\n", DesktopEntryProblem::notAnApplication},
        {"[Desktop Entry]\nType=Application\nName[de]=Abspieler\n", DesktopEntryProblem::noName},
        {entry("Comment=" + std::string(maximumDesktopEntrySize, 'x') + "\n"), DesktopEntryProblem::tooLarge},
    };
    for (const Case& c : cases) {
        const auto parsed = parseDesktopEntry(c.text);
        // The message is cut to 80 characters because the oversized row would otherwise be printed
        // whole.
        ASSERT_FALSE(parsed) << c.text.substr(0, 80);
        EXPECT_EQ(parsed.error(), c.problem) << c.text.substr(0, 80);
    }
}

TEST(DesktopEntry, TheNameFollowsTheFirstPreferredLanguageThatHasOne) {
    const auto parsed = parseDesktopEntry(entry("Name[de]=Abspieler\nName[de_CH]=Abspieler CH\nName[pt_BR]=Tocador\n"
                                                "Name[sr@latin]=Plejer\nName[zh_CN]=播放器\n"));
    ASSERT_TRUE(parsed);
    struct Case {
        std::vector<std::string> languages;
        const char* name;
    };
    // `de_AT` has no name of its own and falls back to `de`, while `de_CH` takes its exact match.
    // A dash counts as an underscore, and `sr_RS@latin` drops the country but keeps the modifier.
    // Fallback does not widen: `pt` does not take the `pt_BR` name. The second preferred language
    // is tried before the plain name, so `fr, de` gives the German one.
    const Case cases[] = {
        {{"de_AT"}, "Abspieler"},
        {{"de_CH"}, "Abspieler CH"},
        {{"pt-BR"}, "Tocador"},
        {{"pt"}, "Player"},
        {{"sr_RS@latin"}, "Plejer"},
        {{"zh-Hans"}, "播放器"},
        {{"fr", "de"}, "Abspieler"},
        {{"fr"}, "Player"},
        {{}, "Player"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed->localizedName(c.languages), c.name) << (c.languages.empty() ? "" : c.languages[0]);
}

TEST(DesktopEntry, HostileNamesAreShownAsOneCleanLineOfBoundedLength) {
    struct Row {
        std::string value; // as written in the file
        std::string shown;
    };
    // Escapes written in the file are decoded first, so `\n` and `\t` end up as single spaces and
    // vanish at the ends. Terminal sequences that start with ESC go as a whole, including the
    // title text up to the bell, whereas a lone control character goes by itself and leaves what
    // follows, as in `[2J`. The right-to-left override is dropped too. The last row is cut to 255
    // characters; its value is written twice below, so an entry of over 128 KiB must still be
    // within the size limit.
    const Row rows[] = {
        {"Two\\nLines", "Two Lines"},
        {"Tab\\tbed\\r\\n", "Tab bed"},
        {"\x1b[2J\x1b[31mRed\x1b[0m", "Red"},
        {"\x1b]0;owned\x07Player", "Player"},
        {"Bell\x07 and\x7F Del", "Bell and Del"},
        {"C1 \xC2\x9B[2J\xC2\x85next", "C1 [2Jnext"}, // CSI and NEL in their two-byte forms
        {"\xE2\x80\xAEreyalP", "reyalP"},
        {"\\s\\sPadded\\s", "Padded"},
        {std::string(64 * 1024, 'x'), std::string(255, 'x')},
    };
    for (const Row& r : rows) {
        // The same value is given as the plain and as the German name, since translations must be
        // cleaned by the same rules.
        const auto parsed = parseDesktopEntry("[Desktop Entry]\nType=Application\nName=" + r.value +
                                              "\nName[de]=" + r.value + "\nExec=player\n");
        ASSERT_TRUE(parsed) << testing::PrintToString(r.value.substr(0, 40));
        EXPECT_EQ(parsed->names.at(""), r.shown) << testing::PrintToString(r.value.substr(0, 40));
        EXPECT_EQ(parsed->localizedName(std::vector<std::string>{"de"}), r.shown);
    }
    // Whether a name exists is decided after cleaning: the colour reset, the line break and the
    // bell leave nothing, so this counts as no name.
    const auto nothingLeft =
        parseDesktopEntry("[Desktop Entry]\nType=Application\nName=\x1b[0m\\n\x07\nExec=p\n");
    ASSERT_FALSE(nothingLeft);
    EXPECT_EQ(nothingLeft.error(), DesktopEntryProblem::noName);
}

TEST(DesktopEntry, IdsJoinSubfoldersWithDashes) {
    EXPECT_EQ(desktopEntryID("org.example.Player.desktop"), "org.example.Player");
    EXPECT_EQ(desktopEntryID("kde/konsole.desktop"), "kde-konsole");
    EXPECT_EQ(desktopEntryID("a/b/c.desktop"), "a-b-c");
    // The suffix has to end the path, and something has to stand before it.
    EXPECT_FALSE(desktopEntryID("player.desktop.bak"));
    EXPECT_FALSE(desktopEntryID(".desktop"));
}

TEST(DesktopEntryIndex, DataFoldersComeFromTheEnvironmentWithTheBaseDirectoryDefaults) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        std::vector<std::string> folders;
    };
    // The user's folder comes first, then the system ones in the order given. Relative and empty
    // parts are ignored, so `::rel:/usr/share` yields one folder and a relative XDG_DATA_HOME
    // falls back to the one under HOME. Without HOME there is no user folder, and an empty
    // XDG_DATA_DIRS counts as unset.
    const Case cases[] = {
        {{{"HOME", "/home/u"}}, {"/home/u/.local/share", "/usr/local/share/", "/usr/share/"}},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/opt/share:/var/lib/flatpak/exports/share"}},
         {"/data", "/opt/share", "/var/lib/flatpak/exports/share"}},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", "::rel:/usr/share"}},
         {"/home/u/.local/share", "/usr/share"}},
        {{{"XDG_DATA_DIRS", ""}}, {"/usr/local/share/", "/usr/share/"}},
    };
    for (const Case& c : cases) {
        // Answers like `getenv`: null for a variable that is not set, which differs from one set
        // to an empty string. The pointer leads into the case's own map, which outlives the call.
        const auto folders = DesktopEntryIndex::dataFolders([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(folders, c.folders) << (c.env.count("XDG_DATA_DIRS") ? c.env.at("XDG_DATA_DIRS") : "");
    }
}
