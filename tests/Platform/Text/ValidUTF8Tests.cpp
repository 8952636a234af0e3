/*
 * Checks validUTF8 against a fixed table of ill-formed sequences, then against ICU's own repair of
 * random byte strings.
 */
#include "Platform/Text/ValidUTF8.hpp"

#include <gtest/gtest.h>

#include <unicode/unistr.h>

#include <random>

namespace tavrix::text {
namespace {

TEST(ValidUTF8, WellFormedTextIsKeptAndEachIllFormedPartBecomesOneReplacement) {
    struct Row {
        std::string_view bytes;
        std::string_view expected;
    };
    // A part is the longest start of a valid sequence: E2 82 could still become a character and
    // gives one replacement, while C0 can start none, so C0 AF gives two. The literal split before
    // b keeps \xFF from taking it as another hex digit.
    const Row rows[] = {
        {"", ""},
        {"Kopfhörer 耳机 🎧", "Kopfhörer 耳机 🎧"},
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"\x80\x80", "\uFFFD\uFFFD"},              // lone continuation bytes
        {"\xE2\x82" "x", "\uFFFD" "x"},            // a sequence cut short is one part
        {"end\xF0\x9F\x8E", "end\uFFFD"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},              // overlong
        {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},    // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xF5" "a", "\uFFFD" "a"},
    };
    for (const Row& r : rows) EXPECT_EQ(validUTF8(r.bytes), r.expected) << testing::PrintToString(r.bytes);
}

// The same rule as the Unicode library the rest of the program converts text with.
TEST(ValidUTF8, RepairsLikeTheUnicodeLibraryForArbitraryBytes) {
    // These bytes sit at the edges of the ranges UTF-8 allows, such as 9F, the last second byte
    // after ED, and A0, the first after E0.
    const std::string_view alphabet = "a\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xEC\xED\xEE\xEF"
                                      "\xF0\xF1\xF3\xF4\xF5\xFE\xFF";
    // The fixed seed repeats the same strings on each run with the same standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 7);
    for (int n = 0; n < 20000; ++n) {
        std::string bytes;
        for (size_t k = length(random); k > 0; --k) bytes += alphabet[pick(random)];
        std::string expected;
        icu::UnicodeString::fromUTF8(bytes).toUTF8String(expected);
        ASSERT_EQ(validUTF8(bytes), expected) << testing::PrintToString(bytes);
    }
}

} // namespace
} // namespace tavrix::text
