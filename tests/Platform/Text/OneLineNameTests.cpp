/*
 * Checks oneLineName by its results alone, first with a table of raw bytes beside the line to be
 * shown, then with names that run past the length limit.
 */
#include "Platform/Text/OneLineName.hpp"

#include <gtest/gtest.h>

namespace tavrix::text {
namespace {

TEST(OneLineName, HostileNamesBecomeOneCleanLine) {
    struct Row {
        std::string_view bytes;
        std::string_view shown;
    };
    // The NUL row gives its length, 10, because a view of the bare literal would end after three
    // bytes.
    const Row rows[] = {
        {"Player", "Player"},
        {"Kopfhörer 耳机 🎧", "Kopfhörer 耳机 🎧"},
        {"Two\nLines", "Two Lines"},
        {"Tab\tbed\r\n\n  in", "Tab bed in"},
        {"  \t padded \n ", "padded"},
        {"\x1b[31mRed\x1b[0m Player", "Red Player"},
        {"\x1b]0;title\x07Shown", "Shown"},
        {"\x1b]8;;https://x\x1b\\Link", "Link"},
        {"Lone\x1b", "Lone"},
        {"Bell\x07\x08\x7F!", "Bell!"},
        {"C1\xC2\x85\xC2\x9B[31m", "C1[31m"}, // NEL and CSI in their two-byte forms
        {"\xE2\x80\xAEreversed\xE2\x80\xAC", "reversed"},
        {"Para\xE2\x80\xA9graph", "Para graph"},
        {"bad\xFF!", "bad\uFFFD!"},
        {std::string_view("nul\0inside", 10), "nulinside"},
        {"\x1b\x07\n\t", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(oneLineName(r.bytes), r.shown) << testing::PrintToString(r.bytes);
}

TEST(OneLineName, ALongNameIsCutAtACharacterAndNeverEndsInABlank) {
    EXPECT_EQ(oneLineName(std::string(64 * 1024, 'a')), std::string(maximumNameLength, 'a'));
    std::string emoji;
    for (int i = 0; i < 300; ++i)
        emoji += "🎧";
    const std::string cut = oneLineName(emoji);
    // Each 🎧 is four bytes in UTF-8; a limit counted in bytes would give a quarter of this.
    EXPECT_EQ(cut.size(), maximumNameLength * 4) << "whole characters, counted as characters";
    // The first four characters end in the blank, which is dropped.
    EXPECT_EQ(oneLineName("abc def", 4), "abc");
    // Two breaks make one blank, so four characters reach the c.
    EXPECT_EQ(oneLineName("ab\n\ncd", 4), "ab c");
    EXPECT_EQ(oneLineName(std::string(maximumNameLength, 'a') + "\x1b[1m", 5), "aaaaa");
}

} // namespace
} // namespace tavrix::text
