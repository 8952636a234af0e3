/*
 * Checks how numbers and times become text and how doubles are rounded. The two kinds of rounding
 * differ on purpose in the expected values: fixed text sends an exact tie to the even digit, so
 * 2.5 reads "2", while the rounding functions send it away from zero, so 2.5 becomes 3. One test
 * switches the locale of the whole process and sets it back at its end.
 */
#include "TavrixShared/Support/ISO8601.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixShared/Support/Rounding.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

using namespace tavrix;

TEST(NumberText, ShortestDoubleTextReadsLikeALogLine) {
    struct Row {
        double value;
        const char* text;
    };
    // Whole values keep a trailing .0. The exponent form starts somewhere between 0.0001 and
    // 0.00001 at the small end and between 2^54 and 1e17 at the large end, and the exponent has at
    // least two digits.
    const Row rows[] = {
        {48000.0, "48000.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.25e-7, "1.25e-07"},
        {18014398509481984.0, "18014398509481984.0"}, // 2^54: still decimal
        {1e17, "1e+17"},
        {6.02214076e23, "6.02214076e+23"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(shortestText(row.value), row.text) << row.text;
}

TEST(NumberText, FixedTextMatchesTheCFormat) {
    struct Row {
        double value;
        int decimals;
        const char* text;
    };
    // 2.25 and 0.125 are exact in binary, so they are true ties and go to the even digit: 2.2 and
    // 0.12. A negative value that rounds to zero keeps its sign.
    const Row rows[] = {
        {48.0, 1, "48.0"}, {2.25, 1, "2.2"}, {-0.04, 1, "-0.0"}, {1234567.891, 2, "1234567.89"},
        {2.5, 0, "2"},     {3.0, 0, "3"},    {0.125, 2, "0.12"}};
    for (const auto& row : rows)
        EXPECT_EQ(fixedText(row.value, row.decimals), row.text) << row.text;
    // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal,
    // even with a minus sign in front.
    EXPECT_EQ(integerText(-9223372036854775807 - 1), "-9223372036854775808");
    EXPECT_EQ(integerText(1234567), "1234567");
}

// The UI toolkit switches the process to the user's locale at start; a German one writes
// "48,0". Our texts must not follow it.
TEST(NumberText, TextsIgnoreAProcessLocaleWithADecimalComma) {
    const auto dir = std::filesystem::temp_directory_path() / ("tavrix-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Builds the German locale into the test's own directory, so the machine need not have it
    // installed.
    const std::string make =
        "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "localedef failed";
    ::setenv("LOCPATH", dir.c_str(), 1);
    // LOCPATH has to be set before this call, since glibc consults it when it looks the locale up.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // Shows that the C library itself now writes a comma. Without this, the checks below would
    // also pass if the switch had no effect.
    char cText[32];
    std::snprintf(cText, sizeof cText, "%.1f", 48.0);
    ASSERT_STREQ(cText, "48,0") << "the locale did not take effect";

    EXPECT_EQ(fixedText(48.0, 1), "48.0");
    EXPECT_EQ(shortestText(48000.5), "48000.5");
    EXPECT_EQ(shortestText(1e-5), "1e-05");
    EXPECT_EQ(integerText(1234567), "1234567");

    std::setlocale(LC_ALL, "C");
    std::filesystem::remove_all(dir);
}

TEST(Rounding, HalvesGoAwayFromZero) {
    struct Row {
        double value;
        double whole;
        double tenth;
    };
    // A value such as -0.06 may round to negative zero, which compares equal to the 0 in the
    // table.
    const Row rows[] = {
        {0.5, 1, 0.5},  {-0.5, -1, -0.5}, {2.5, 3, 2.5},     {-2.5, -3, -2.5},
        {0.05, 0, 0.1}, {-0.06, 0, -0.1}, {12.34, 12, 12.3}, {0.49999, 0, 0.5},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(roundHalfAwayFromZero(row.value), row.whole) << row.value;
        EXPECT_EQ(roundToDecimalPlaces(row.value, 1), row.tenth) << row.value;
    }
    // NaN is unequal to itself, so it cannot be a row in the table.
    EXPECT_TRUE(std::isnan(roundHalfAwayFromZero(std::nan(""))));
}

TEST(Rounding, IntegerRoundingRefusesWhatDoesNotFit) {
    EXPECT_EQ(roundedInt64(88.2), 88);
    EXPECT_EQ(roundedInt64(-176.5), -177);
    // The range is lopsided: -2^63 is exactly the smallest int64_t, while 2^63 is one past the
    // largest. The largest int64_t turns into 2^63 as a double, so an upper bound has to exclude
    // equality.
    EXPECT_EQ(roundedInt64(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(roundedInt64(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(roundedInt64(std::nan("")), std::nullopt);
    EXPECT_EQ(roundedInt64(-std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(ISO8601, UTCToTheSecond) {
    using namespace std::chrono;
    struct Row {
        sys_time<milliseconds> time;
        const char* text;
    };
    // Fractions of a second are floored, not cut towards zero: 500 ms before the epoch lies in the
    // last second of 1969, just as 999 ms after 14:05:09 still reads 14:05:09.
    const Row rows[] = {
        {sys_days{2026y / 3 / 1} + 14h + 5min + 9s, "2026-03-01T14:05:09Z"},
        {sys_days{2026y / 3 / 1} + 14h + 5min + 9s + 999ms, "2026-03-01T14:05:09Z"},
        {sys_days{2024y / 2 / 29} + 23h + 59min + 59s, "2024-02-29T23:59:59Z"},
        {sys_days{1970y / 1 / 1} + 0s, "1970-01-01T00:00:00Z"},
        {sys_days{1970y / 1 / 1} - 500ms, "1969-12-31T23:59:59Z"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(iso8601UTC(time_point_cast<system_clock::duration>(row.time)), row.text);
}
