#include "TavrixUI/Profiles/Model/AutoEQURLAllowList.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavrix {
namespace {

const std::string base(autoEQResultsBaseURL);

TEST(AutoEQURLAllowList, OnlyFilesStrictlyInsideTheResultsFolderOverHTTPSPass) {
    const AutoEQURLAllowList list;
    struct Row {
        std::string url;
        bool allowed;
    };
    const Row rows[] = {
        {base, false}, // the folder itself
        {base + "INDEX.md", true},
        {base + "oratory1990/over-ear/Model%20A/Model%20A%20ParametricEQ.txt", true},
        {"https://raw.githubusercontent.com:443/jaakkopasanen/AutoEq/master/results/INDEX.md", false},
        {"https://raw.githubusercontent.com:8443/jaakkopasanen/AutoEq/master/results/INDEX.md", false},
        {"http://raw.githubusercontent.com/jaakkopasanen/AutoEq/master/results/INDEX.md", false},
        {"https://example.org/jaakkopasanen/AutoEq/master/results/INDEX.md", false},
        {"https://user@raw.githubusercontent.com/jaakkopasanen/AutoEq/master/results/INDEX.md", false},
        {"https://user:secret@raw.githubusercontent.com/jaakkopasanen/AutoEq/master/results/INDEX.md", false},
        {base + "INDEX.md?", false},
        {base + "INDEX.md?a=1", false},
        {base + "INDEX.md#", false},
        {base + "src%2Fover-ear/A.txt", false},
        {base + "src/A%2fB.txt", false},
        {base + "src/../INDEX.md", false},
        {base + "A..B/A..B%20ParametricEQ.txt", false},
        {base + "%2e%2e/INDEX.md", false},
        {base + "%2E./INDEX.md", false},
        {base + ".%2E/INDEX.md", false},
        {base + "src\\A.txt", false},
        {base + "src%5CA.txt", false},
        {base + "src%00.txt", false},
        {base + "src\n.txt", false},
        {base + "src\r.txt", false},
        {base + std::string("src\0.txt", 8), false},
        // "." segments resolve: what is left is the folder itself, or a file inside it.
        {base + ".", false},
        {base + "./INDEX.md", true},
        {"https://raw.githubusercontent.com/jaakkopasanen/AutoEq/master/other/INDEX.md", false},
        {"https://raw.githubusercontent.com/jaakkopasanen/AutoEq/master/resultsX/INDEX.md", false},
        // Scheme and host compare in any letter case, but the text must begin with the base.
        {"HTTPS://raw.githubusercontent.com/jaakkopasanen/AutoEq/master/results/INDEX.md", false},
        {"https://RAW.githubusercontent.com/jaakkopasanen/AutoEq/master/results/INDEX.md", false},
        {"https://raw.githubusercontent.com/jaakkopasanen/autoeq/master/results/INDEX.md", false},
        {"", false},
        {"INDEX.md", false},
        {"https:INDEX.md", false},
    };
    for (const Row& row : rows) EXPECT_EQ(list.isAllowed(row.url), row.allowed) << row.url;
}

TEST(AutoEQURLAllowList, AnUpperCaseSchemePassesTheSchemeCheckButNotTheBaseComparison) {
    // With a base written in upper case the same URL passes: only the text comparison refused it.
    const std::string url = "HTTPS://raw.githubusercontent.com/jaakkopasanen/AutoEq/master/results/INDEX.md";
    EXPECT_FALSE(AutoEQURLAllowList().isAllowed(url));
    EXPECT_TRUE(AutoEQURLAllowList("HTTPS://raw.githubusercontent.com/jaakkopasanen/AutoEq/master/results/").isAllowed(url));
}

TEST(AutoEQURLAllowList, ABaseWithAPortOfItsOwnAllowsThatPortAnd443Only) {
    const AutoEQURLAllowList list("https://127.0.0.1:8443/repo/results/");
    EXPECT_TRUE(list.isAllowed("https://127.0.0.1:8443/repo/results/INDEX.md"));
    EXPECT_FALSE(list.isAllowed("https://127.0.0.1:9443/repo/results/INDEX.md"));
    EXPECT_FALSE(list.isAllowed("https://127.0.0.1/repo/results/INDEX.md")) << "the text must begin with the base";
}

TEST(AutoEQURLAllowListDeathTest, ABaseThatIsNoHTTPSFolderStopsTheProgram) {
    for (const char* bad : {"http://example.org/results/", "https://example.org/results", "https:///results/",
                            "https://example.org/results/?x"})
        EXPECT_DEATH(AutoEQURLAllowList{bad}, "no https folder URL") << bad;
}

} // namespace
} // namespace tavrix
