/*
 * Tests the parser for quoted key and text pairs, always from text in memory. Valid input must
 * give decoded entries and a list of keys with conflicting texts, while a single syntax fault must
 * reject the whole table and name its line.
 */
#include "Platform/Bundle/StringTable.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(StringTable, ReadsEntriesCommentsAndEscapes) {
    // The input starts with a UTF-8 byte order mark, which must be skipped. The surrogate pair
    // D83C DFA7 has to join into one scalar: 0x10000 + 0x3C * 0x400 + 0x3A7 = 0x1F3A7.
    auto table =
        StringTable::parse("\xEF\xBB\xBF/* header\n   comment */\n"
                           "\"plain\" = \"Hello\";\n"
                           "// a line comment\n"
                           "\"escapes\"=\"a \\\"q\\\" \\\\ \\n\\t\\r end\";\n"
                           "\"unicode\" = \"\\u00E9 \\U263A \\uD83C\\uDFA7 \xC3\xBC\";  /* trailing */\n"
                           "\"empty\" = \"\";\n"
                           "\"spaced\"\n  =\n  \"over lines\"\n;\n"
                           "\"repeat\" = \"same\";\n\"repeat\" = \"same\";\n");
    ASSERT_TRUE(table.ok()) << table.error().message;
    const std::pair<const char*, const char*> expected[] = {
        {"plain", "Hello"},
        {"escapes", "a \"q\" \\ \n\t\r end"},
        {"unicode", "\u00E9 \u263A \U0001F3A7 \u00FC"},
        {"empty", ""},
        {"spaced", "over lines"},
        {"repeat", "same"},
    };
    for (auto [key, text] : expected) {
        ASSERT_NE(table->find(key), nullptr) << key;
        EXPECT_EQ(*table->find(key), text) << key;
    }
    // Seven entries are written but six remain, because "repeat" occurs twice with the same text;
    // that is no conflict either.
    EXPECT_EQ(table->entries().size(), std::size(expected));
    EXPECT_EQ(table->find("missing"), nullptr);
    EXPECT_TRUE(table->conflictingKeys().empty());
}

TEST(StringTable, AKeyGivenTwoTextsKeepsTheLastAndIsReported) {
    auto table = StringTable::parse("\"a\" = \"first\";\n\"b\" = \"x\";\n\"a\" = \"second\";\n");
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(*table->find("a"), "second");
    EXPECT_EQ(table->conflictingKeys(), std::vector<std::string>{"a"});
}

TEST(StringTable, SyntaxFaultsRejectTheWholeTableWithTheirLine) {
    struct Row {
        const char* text;
        size_t line;
    };
    const Row rows[] = {
        {"\"a\" = \"b\"\n", 2}, // missing semicolon
        {"\"a\" \"b\";", 1},    // missing equals sign
        {"\"a\" = \"b\";\n\n\"c\" = \"unterminated;\n", 3},
        {"\"a\" = \"bad \\q escape\";", 1},
        {"\"a\" = \"\\uD83C alone\";", 1},
        {"\"a\" = \"\\uDC00\";", 1},
        {"\"a\" = \"\\u12\";", 1},
        {"/* never closed\n\"a\" = \"b\";", 1},
        {"a = \"b\";", 1}, // unquoted key
        {"\"a\" = \"b\"; junk", 1},
    };
    for (const auto& row : rows) {
        auto table = StringTable::parse(row.text);
        ASSERT_FALSE(table.ok()) << row.text;
        EXPECT_EQ(table.error().line, row.line) << row.text << ": " << table.error().message;
    }
}
