/*
 * Checks counting, cutting, case mapping and trimming of UTF-8 text, with inputs where bytes,
 * scalars and visible characters disagree. Ill-formed bytes appear among the rows, since the
 * functions must keep them rather than fail.
 */
#include "TavrixShared/Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace tavrix;

TEST(Unicode, CharactersAreGraphemeClustersNotBytes) {
    struct Row {
        const char* text;
        size_t characters;
        size_t scalars;
        const char* firstTwo;
    };
    // Four regional indicators pair up into two flags. The family is three people joined by two
    // U+200D, so five scalars make one character, and the x after it brings the counts to 2 and 6.
    // The literal with \xff is split because the b would otherwise be read as another hex digit.
    const Row rows[] = {
        {"", 0, 0, ""},
        {"abc", 3, 3, "ab"},
        {"e\u0301te\u0301", 3, 5, "e\u0301t"}, // combining accents stay with their letter
        {"\U0001F1FA\U0001F1E6\U0001F1E9\U0001F1EA", 2, 4,
         "\U0001F1FA\U0001F1E6\U0001F1E9\U0001F1EA"}, // two flags
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467x", 2, 6, "\U0001F468\u200D\U0001F469\u200D\U0001F467x"},
        {"\r\nab", 3, 4, "\r\na"}, // CR LF is one character
        {"a\xff"
         "b",
         3, 3, "a\xff"}, // an ill-formed byte counts as one
    };
    for (const auto& row : rows) {
        EXPECT_EQ(graphemeCount(row.text), row.characters) << row.text;
        EXPECT_EQ(unicodeScalarCount(row.text), row.scalars) << row.text;
        EXPECT_EQ(graphemePrefix(row.text, 2), row.firstTwo) << row.text;
    }
    // A limit of zero gives an empty text, and one beyond the end gives the whole text.
    EXPECT_EQ(graphemePrefix("abc", 0), "");
    EXPECT_EQ(graphemePrefix("abc", 10), "abc");
}

TEST(Unicode, CaseMappingIsFullAndLocaleFree) {
    struct Row {
        const char* text;
        const char* lower;
        const char* upper;
    };
    // Mapping can change the length: ß becomes two letters in upper case, and İ becomes i plus a
    // combining dot in lower case.
    const Row rows[] = {
        {"Straße", "straße", "STRASSE"},   {"ÀÉÎõü", "àéîõü", "ÀÉÎÕÜ"},
        {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},          // final sigma in context
        {"Iı İi", "iı i\u0307i", "II İI"}, // no Turkish rules
        {"Привет", "привет", "ПРИВЕТ"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(unicodeLowercased(row.text), row.lower) << row.text;
        EXPECT_EQ(unicodeUppercased(row.text), row.upper) << row.text;
    }
}

TEST(Unicode, TrimRemovesWhiteSpaceAndLineBreaksAtBothEndsOnly) {
    struct Row {
        const char* text;
        const char* trimmed;
    };
    const Row rows[] = {
        {"  de_AT \t", "de_AT"},
        {"\u00A0\u3000x y\u2028\u2029\u0085\r\n\v\f", "x y"},
        {"\u200Bx\u200B", "\u200Bx\u200B"}, // zero-width space is a format character, not white space
        {" \n ", ""},
        {"a \n b", "a \n b"},
        {"\xff ", "\xff"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(trimmingWhitespaceAndNewlines(row.text), row.trimmed) << row.text;
    for (char32_t c : {U' ', U'\t', U'\n', U'\u2028', U'\u202F', U'\u1680'})
        EXPECT_TRUE(isWhitespaceOrNewline(c));
    // U+0000 is an ordinary character here, not the end of a text.
    for (char32_t c : {U'x', U'\u200B', U'\u00AD', U'\0'})
        EXPECT_FALSE(isWhitespaceOrNewline(c));
}
