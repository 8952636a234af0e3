/*
 * Runs formatPrintf over two tables: one of formats that fit their arguments and must give an
 * exact text, one of formats that must give no text at all. The rows carry their own typed
 * arguments, so a case is added as a row and the loops stay as they are. The first table passes
 * the decimal separator explicitly, while the second leaves it to the default.
 */
#include "TavrixShared/Support/PrintfFormat.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace tavrix;

namespace {
// Gives the braced values in a row a concrete type, so that a mix such as A({int64_t(1), 2.0})
// becomes a vector of FormatArg.
std::vector<FormatArg> A(std::initializer_list<FormatArg> args) {
    return args;
}
} // namespace

TEST(PrintfFormat, FillsTypedSpecifiers) {
    struct Row {
        const char* format;
        std::vector<FormatArg> args;
        // Replaces the decimal point in the result: 48.25 through %.1f with a comma gives 48,2,
        // the exact tie going to the even digit.
        const char* separator;
        const char* expected;
    };
    // Width and precision of a text count characters, not bytes: é in a width of 4 gets three
    // spaces, and a precision of 2 keeps e with its accent plus x. Surplus arguments are ignored,
    // and # keeps the separator even with no decimals, so 3.0 gives "3,".
    const Row rows[] = {
        {"%d of %d inputs", A({int64_t(3), int64_t(4)}), ".", "3 of 4 inputs"},
        {"%ld bands, %lld, %zu", A({int64_t(5), int64_t(-6), int64_t(7)}), ".", "5 bands, -6, 7"},
        {"%.1f kHz", A({48.0}), ".", "48.0 kHz"},
        {"%.1f kHz", A({48.25}), ",", "48,2 kHz"},
        {"%.0f MiB", A({2.5}), ".", "2 MiB"},
        {"%f|%e|%g|%G", A({1.5, 1234.5, 0.0001, 1e-10}), ".", "1.500000|1.234500e+03|0.0001|1E-10"},
        {"%5.1f|%-6.2f|%+d|% d|%05d|%-4d|",
         A({3.14159, 2.0, int64_t(7), int64_t(7), int64_t(-42), int64_t(9)}), ".",
         "  3.1|2.00  |+7| 7|-0042|9   |"},
        {"%x %X %#x %o %#o %.3d",
         A({int64_t(255), int64_t(255), int64_t(255), int64_t(8), int64_t(8), int64_t(5)}), ".",
         "ff FF 0xff 10 010 005"},
        {"%@ and %s", A({std::string("Speakers"), std::string("é")}), ".", "Speakers and é"},
        {"[%4@][%-4s][%.2@]", A({std::string("é"), std::string("ab"), std::string("e\u0301xyz")}), ".",
         "[   é][ab  ][e\u0301x]"},
        {"%2$@ MiB, at most %1$@ MiB", A({std::string("2"), std::string("3.0")}), ".",
         "3.0 MiB, at most 2 MiB"},
        {"%1$d%%, again %1$d", A({int64_t(50)}), ".", "50%, again 50"},
        {"%.1f %F", A({std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::quiet_NaN()}),
         ".", "inf -NAN"},
        {"no specifiers", A({int64_t(1), 2.0}), ".", "no specifiers"},
        {"%#.0f", A({3.0}), ",", "3,"},
    };
    for (const auto& row : rows) {
        const auto text = formatPrintf(row.format, row.args, row.separator);
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(text.has_value()) << row.format;
        EXPECT_EQ(*text, row.expected) << row.format;
    }
}

// A table is data: whatever it says, a wrong or missing argument never reaches a printf.
TEST(PrintfFormat, RefusesFormatsThatDoNotFitTheArguments) {
    struct Row {
        const char* format;
        std::vector<FormatArg> args;
    };
    // Numbered positions start at 1 and must lie within the arguments, so with one argument both
    // %0$d and %3$d are refused.
    const Row rows[] = {
        {"%d", A({std::string("x")})}, // text for an integer
        {"%s", A({int64_t(1)})},       // integer for a text
        {"%f", A({int64_t(1)})},       // integer for a floating-point number
        {"%d", A({1.0})},              // floating-point number for an integer
        {"%d %d", A({int64_t(1)})},    // missing argument
        {"%n", A({int64_t(1)})},       // writes memory in C: never
        {"%p", A({int64_t(1)})},
        {"%c", A({int64_t(65)})},
        {"%*d", A({int64_t(5), int64_t(1)})},     // widths come from the table, not arguments
        {"%1$d %d", A({int64_t(1), int64_t(2)})}, // positions mixed with sequence
        {"%d %1$d", A({int64_t(1)})},
        {"%0$d", A({int64_t(1)})},
        {"%3$d", A({int64_t(1)})},
        {"%99999d", A({int64_t(1)})}, // absurd width
        {"%.5000f", A({1.0})},
        {"%#g", A({1.0})},
        {"trailing %", A({})},
        {"%l", A({int64_t(1)})},
    };
    for (const auto& row : rows)
        EXPECT_EQ(formatPrintf(row.format, row.args), std::nullopt) << row.format;
}
