/*
 * Checks how untrusted values and texts are brought into range before use: numbers, bands,
 * presets, log lines, URLs, file names and hot keys. Most tests walk a table of inputs with the
 * exact output expected, so a row documents one rule. Bands and presets pass through two helpers
 * that fix the limits, which the expected numbers rely on. The last test also needs a string table
 * on disk, which its fixture class writes before the test and removes afterwards.
 */
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Model/InputValidationError.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace tavrix {
namespace {

namespace S = InputSanitizer;
// Declared inside the namespace, these names are found before the C library's global nan function,
// so the tables below can use them unqualified.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The random id lets a test tell whether the band that comes back is the one that went in, even
// when its other values are alike or have been changed.
EQBand band(FilterType type, double freq, double q, double gain, std::string name = "B") {
    EQBand b;
    b.id = UUID::random();
    b.name = std::move(name);
    b.type = type;
    b.freq = freq;
    b.q = q;
    b.gain = gain;
    return b;
}

// Gain is limited to -24 to 24 dB and Q to 0.1 to 20; the expected values in the band tests follow
// from these numbers.
EQBand cleanBand(const EQBand& b) { return S::sanitizeBand(b, -24, 24, 0.1, 20); }

// The first pair limits the preamp, -24 to 12 dB, and is narrower at the top than the gain pair
// after it. Band limits are those of cleanBand.
EQPreset cleanPreset(const EQPreset& p) { return S::sanitizePreset(p, -24, 12, -24, 24, 0.1, 20); }

// Infinities take the fallback, not the nearer limit. With crossed limits the order shows: 5 is
// first cut to the maximum 1, then raised to the minimum 10, so 10 comes back. The fallback 9 lies
// outside its limits and must have no effect on finite values.
TEST(InputSanitizerNumbers, ClampFiniteTakesTheFallbackOrLimitsMaxThenMin) {
    struct Row {
        double value, min, max, fallback, expected;
    } rows[] = {
        {nan, 0, 1, 0.5, 0.5},  {inf, 0, 1, 0.25, 0.25}, {-inf, 0, 1, 0.75, 0.75}, {5, 10, 1, 0, 10},
        {0.3, 0, 1, 9, 0.3},    {7, 0, 1, 9, 1},         {-7, 0, 1, 9, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(S::clampFinite(r.value, r.min, r.max, r.fallback), r.expected) << r.value;
        // The expected value is narrowed to float as well, since 0.3 as a float differs from 0.3
        // as a double.
        EXPECT_EQ(S::clampFiniteFloat(static_cast<float>(r.value), static_cast<float>(r.min),
                                      static_cast<float>(r.max), static_cast<float>(r.fallback)),
                  static_cast<float>(r.expected))
            << r.value;
    }
}

TEST(InputSanitizerBands, ValuesAreBoundedAndDynamicFieldsBelongToGainTypes) {
    // A notch has no gain to set, so its gain must come back as 0 and both dynamic fields must be
    // cleared, while id, type and the disabled state are kept.
    const EQBand notch = [] {
        EQBand b = band(FilterType::notch, 500, 4, 6);
        b.dynamicRangeDB = 6;
        b.dynamicThresholdDB = -20;
        b.enabled = false;
        return b;
    }();
    const EQBand cleanNotch = cleanBand(notch);
    EXPECT_EQ(cleanNotch.gain, 0);
    EXPECT_EQ(cleanNotch.dynamicRangeDB, std::nullopt);
    EXPECT_EQ(cleanNotch.dynamicThresholdDB, std::nullopt);
    EXPECT_EQ(cleanNotch.id, notch.id);
    EXPECT_EQ(cleanNotch.type, FilterType::notch);
    EXPECT_FALSE(cleanNotch.enabled);

    const EQBand wild = cleanBand(band(FilterType::peaking, nan, 0, 40));
    EXPECT_EQ(wild.freq, 1000);
    EXPECT_EQ(wild.q, 0.1);
    EXPECT_EQ(wild.gain, 24);

    // A low shelf uses gain, so its value is limited and not zeroed. Frequency is held to 20 to
    // 20000 Hz; a NaN Q becomes 1 and an infinite gain 0, the fallbacks and not the limits.
    struct Row {
        double freq, q, gain;
        double freqOut, qOut, gainOut;
    } rows[] = {
        {5, nan, -inf, 20, 1, 0},
        {1e6, 50, -30, 20000, 20, -24},
        {440, 2, 3.5, 440, 2, 3.5},
    };
    for (const auto& r : rows) {
        const EQBand b = cleanBand(band(FilterType::lowshelf, r.freq, r.q, r.gain));
        EXPECT_EQ(b.freq, r.freqOut) << r.freq;
        EXPECT_EQ(b.q, r.qOut) << r.q;
        EXPECT_EQ(b.gain, r.gainOut) << r.gain;
    }

    // The two fields are cleaned independently. A range of 0.01 is too small and is removed, while
    // -0.05 stays, so its size counts and not its sign. Thresholds are limited to -60 to 0, and
    // NaN removes the field instead of replacing it.
    struct Dynamic {
        std::optional<double> range, threshold;
        std::optional<double> rangeOut, thresholdOut;
    } dynamics[] = {
        {0.01, -20, std::nullopt, -20},
        {6, nan, 6, std::nullopt},
        {nan, 10, std::nullopt, 0},
        {30, -90, 24, -60},
        {-0.05, std::nullopt, -0.05, std::nullopt},
    };
    for (const auto& d : dynamics) {
        EQBand b = band(FilterType::peaking, 1000, 1, 0);
        b.dynamicRangeDB = d.range;
        b.dynamicThresholdDB = d.threshold;
        const EQBand c = cleanBand(b);
        // The -1 is only text for the failure message when the optional is empty; the comparison
        // itself is between optionals.
        EXPECT_EQ(c.dynamicRangeDB, d.rangeOut) << d.range.value_or(-1);
        EXPECT_EQ(c.dynamicThresholdDB, d.thresholdOut) << d.threshold.value_or(-1);
    }

    // A name that is empty or only white space is replaced by a short label for the filter type.
    EXPECT_EQ(cleanBand(band(FilterType::peaking, 1000, 1, 0, "")).name, "Peak");
    EXPECT_EQ(cleanBand(band(FilterType::highpass, 1000, 1, 0, " \t ")).name, "HPF");
    EXPECT_EQ(S::sanitizeBandName(std::string(100, 'x'), "F"), std::string(64, 'x'));
}

TEST(InputSanitizerPresets, KeepsThirtyTwoBandsAndWritesTheOptionsOut) {
    EQPreset many;
    for (int i = 0; i < 40; ++i) many.bands.push_back(band(FilterType::peaking, 100 + i, 1, 0));
    const EQPreset kept = cleanPreset(many);
    // An ASSERT, because the loop reads 32 kept bands. The ids show that the first 32 survive in
    // their order and that the surplus is cut from the end.
    ASSERT_EQ(kept.bands.size(), 32u);
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(kept.bands[i].id, many.bands[i].id);

    // Limiter, crossfeed and balance are optional on input but written out with their defaults;
    // the two bass magic values may stay absent, so absence still has a meaning for them.
    const EQPreset bare = cleanPreset(EQPreset{});
    EXPECT_EQ(bare.limiterEnabled, true);
    EXPECT_EQ(bare.crossfeed, CrossfeedMode::off);
    EXPECT_EQ(bare.balance, 0.0);
    EXPECT_EQ(bare.bassMagicAmount, std::nullopt);
    EXPECT_EQ(bare.bassMagicCutoffHz, std::nullopt);

    // The amount is limited to at most 1 and dropped when as small as 0.004; the cutoff is limited
    // to 55 to 130. The third row has a NaN amount with a usable cutoff: only the amount is
    // dropped.
    struct Row {
        double preamp;
        std::optional<bool> limiter;
        std::optional<double> balance, amount, cutoff;
        double preampOut;
        bool limiterOut;
        double balanceOut;
        std::optional<double> amountOut, cutoffOut;
    } rows[] = {
        {20, false, 3, 0.004, nan, 12, false, 1, std::nullopt, std::nullopt},
        {nan, true, nan, 2, 10, 0, true, 0, 1, 55},
        {-30, std::nullopt, -0.5, nan, 200, -24, true, -0.5, std::nullopt, 130},
        {3, std::nullopt, std::nullopt, 0.5, 80, 3, true, 0, 0.5, 80},
    };
    for (const auto& r : rows) {
        EQPreset p;
        p.preamp = r.preamp;
        p.limiterEnabled = r.limiter;
        p.balance = r.balance;
        p.bassMagicAmount = r.amount;
        p.bassMagicCutoffHz = r.cutoff;
        const EQPreset c = cleanPreset(p);
        EXPECT_EQ(c.preamp, r.preampOut) << r.preamp;
        EXPECT_EQ(c.limiterEnabled, r.limiterOut) << r.preamp;
        EXPECT_EQ(c.balance, r.balanceOut) << r.preamp;
        EXPECT_EQ(c.bassMagicAmount, r.amountOut) << r.preamp;
        EXPECT_EQ(c.bassMagicCutoffHz, r.cutoffOut) << r.preamp;
    }
}

// A sequence starting with ESC [ runs to its final letter, one starting with ESC ] to BEL or ESC
// backslash; if that end is absent, the rest of the text goes. In the row with two ESCs the first
// is dropped alone and the second still opens its own sequence.
TEST(InputSanitizerText, StripsEscapeSequencesByKind) {
    const std::pair<std::string, std::string> rows[] = {
        {"plain \x01 text \xff", "plain \x01 text \xff"}, // no ESC: untouched, bytes and all
        {"\x1b[31mred\x1b[0m", "red"},
        {"a\x1b[38;5;196;1mb", "ab"},
        {"a\x1b[12;3", "a"},                             // no final byte: the rest goes
        {"a\x1b]0;title\x07z", "az"},
        {"a\x1b]0;title\x1b\\z", "az"},
        {"a\x1b]0;ti\x1bx tle\x1b\\z", "az"},            // a lone ESC does not end the command
        {"a\x1b]0;window title", "a"},
        {"a\x1bMb", "ab"},                               // two-character escape
        {"a\x1b(b", "a(b"},                              // other: ESC alone
        {"a\x1b\x1b[1mb", "ab"},
        {"ab\x1b", "ab"},
        {"\x1b[é1mx", "x"},                              // parameters of any scalar
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(S::stripANSIEscapes(in), out) << in;
}

// A run of white space becomes one space only if it contains a tab or line break, so two plain
// spaces stay. Control and direction characters vanish without leaving a space, the ends are
// trimmed, and an invalid byte turns into U+FFFD.
TEST(InputSanitizerText, LogLinesAreOneCleanLine) {
    const std::pair<std::string, std::string> rows[] = {
        {"a\r\n\tb", "a b"},
        {"a  b", "a  b"},
        {"a \nb", "a b"},
        {"a\u2028\u2029b", "a b"},
        {"a\u202Eb", "ab"},
        {"x\u200E\u200F\u061C\u202A\u2066\u2069y", "xy"},
        {"a\x01\x1f\x7f\u0085\u009Fb", "ab"},
        {"\x1b[31mred\x1b[0m", "red"},
        {"  \u00A0padded\u3000 ", "padded"},
        {"\n\nline\n\n", "line"},
        {"caf\xff", "caf\uFFFD"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(S::sanitizeLogLine(in, 100), out) << in;

    // Length counts scalars: a precomposed é is one, e + combining accent two.
    EXPECT_EQ(S::sanitizeLogLine("abcdef", 3), "abc");
    EXPECT_EQ(S::sanitizeLogLine("ééé", 2), "éé");
    EXPECT_EQ(S::sanitizeLogLine("e\u0301e\u0301", 3), "e\u0301e");
    // A limit of zero is valid and gives an empty line.
    EXPECT_EQ(S::sanitizeLogLine("anything", 0), "");
}

// With a length of 10 only the first 40 characters are looked at, which bounds the work on huge
// input. The cut comes before cleaning, so dropped characters use up the allowance.
TEST(InputSanitizerText, OnlyFourTimesTheLengthInCharactersIsExamined) {
    const std::string tail(9960, 'a');
    EXPECT_LE(unicodeScalarCount(S::sanitizeLogLine(std::string(10000, 'q'), 10)), 10u);
    // Forty dropped controls fill the examined prefix, so nothing of the tail shows.
    EXPECT_EQ(S::sanitizeLogLine(std::string(40, '\x01') + tail, 10), "");
    // Here z is the fortieth character, the last one examined; the tail behind it is cut off.
    EXPECT_EQ(S::sanitizeLogLine(std::string(39, '\x01') + "z" + tail, 10), "z");
    // CR LF is one character: 39 of them and "z" are forty characters, though 79 scalars.
    std::string breaks;
    for (int i = 0; i < 39; ++i) breaks += "\r\n";
    EXPECT_EQ(S::sanitizeLogLine(breaks + "z" + tail, 10), "z");
    // One more line break makes z the forty-first character. The breaks that remain collapse to a
    // space, which trimming removes.
    EXPECT_EQ(S::sanitizeLogLine(breaks + "\r\nz" + tail, 10), "");
    // A URL is cut the same way before its percent escapes are looked at.
    EXPECT_EQ(S::sanitizeURLForLog(std::string(40, '\x01') + tail, 10), "");
}

// Unlike in log lines, plain runs of spaces are joined here too. The fallback is returned as
// given, with its own spaces. Trimming follows the cut: four characters of "abc def" are "abc" and
// a space, and the space goes.
TEST(InputSanitizerText, PresetNamesJoinWhiteSpaceRunsAndFallBack) {
    EXPECT_EQ(S::sanitizePresetName("  Warm   Bass\u00A0Boost \t", "F", 80), "Warm Bass Boost");
    EXPECT_EQ(S::sanitizePresetName("   ", "  untouched  ", 80), "  untouched  ");
    EXPECT_EQ(S::sanitizePresetName("\x1b[1m\x1b[0m", "F", 80), "F");
    EXPECT_EQ(S::sanitizePresetName("abc def", "F", 4), "abc");
    EXPECT_EQ(S::sanitizePresetName("ab\u202E\ncd", "F", 80), "ab cd");
}

// Each percent escape for a control character becomes one underscore, with either case of hex
// digits. Other escapes, such as %20 or %ff, and incomplete ones stay as written, while a raw line
// break becomes a space as in log lines.
TEST(InputSanitizerText, URLsLoseEncodedControls) {
    const std::pair<std::string, std::string> rows[] = {
        {"tavrix://x%0Ay", "tavrix://x_y"},
        {"a%0d%0A%1fb", "a___b"},
        {"a%7Fb%7fc", "a_b_c"},
        {"%41%20%25", "%41%20%25"},
        {"end%4", "end%4"},
        {"end%", "end%"},
        {"a%zz", "a%zz"},
        {"a%ffb", "a%ffb"},
        {"x\ny", "x y"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(S::sanitizeURLForLog(in, 200), out) << in;
    // The underscore is in place before the final cut: 20 characters of address, 1 underscore and
    // 11 letters make 32. Counting the escape as three characters would leave only 9 letters.
    EXPECT_EQ(S::sanitizeURLForLog("https://example.com/%0A" + std::string(300, 'p'), 32),
              "https://example.com/_" + std::string(11, 'p'));
}

// Separators and reserved characters become "-", a pair of dots becomes "_", and then dots,
// dashes, underscores and spaces are trimmed from the ends. Thus "../../etc/passwd" turns into
// "_-_-etc-passwd" and ends as "etc-passwd". If nothing is left, the fallback is used.
TEST(InputSanitizerText, ExportFileNamesCannotNameAnotherPlace) {
    const std::pair<std::string, std::string> rows[] = {
        {"Bass/Boost:2", "Bass-Boost-2"},
        {"...", "Fallback"},
        {".hidden", "hidden"},
        {"../../etc/passwd", "etc-passwd"},
        {"a\\b*c?d<e>f|g\"h", "a-b-c-d-e-f-g-h"},
        {"My Preset?", "My Preset"},
        {"  __--Name--__  ", "Name"},
        {"", "Fallback"},
        {"a....b", "a__b"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(S::sanitizeExportFilename(in, "Fallback", 80), out) << in;
    // The fallback is handed back unchanged, without the cleaning above, so its content is up to
    // the caller.
    EXPECT_EQ(S::sanitizeExportFilename("///", "../fallback", 80), "../fallback");
    EXPECT_EQ(S::sanitizeExportFilename(std::string(100, 'n'), "F", 10), std::string(10, 'n'));
}

TEST(InputSanitizerHotKeys, UnsafeBindingsComeBackAsTheDisabledFallback) {
    using namespace CarbonModifier;
    // Enabled here, yet rejected rows expect it disabled: a replacement binding must not become
    // live by itself.
    const HotKeyBinding fallback{46, control | option, true};
    // A binding without modifiers is rejected, and so is key code 128. An extra modifier bit such
    // as 0x4000 is only masked off and the binding stays usable. An acceptable binding keeps its
    // own enabled state.
    struct Row {
        HotKeyBinding in, out;
    } rows[] = {
        {{49, 0, true}, {46, control | option, false}},
        {{15, control | option | 0x4000, true}, {15, control | option, true}},
        {{15, control | option, false}, {15, control | option, false}},
        {{55, command, true}, {46, control | option, false}},
        {{128, control | option, true}, {46, control | option, false}},
        {{12, command, true}, {46, control | option, false}}, // a reserved system shortcut
    };
    for (const auto& r : rows)
        EXPECT_EQ(S::sanitizeHotKeyBinding(r.in, fallback), r.out) << r.in.keyCode << " " << r.in.carbonModifiers;
}

// Gives the test its own small string table, so the expected texts do not depend on the wording of
// the real translations.
class InputValidationErrorTexts : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time from sharing, and deleting, one
    // directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tavrix-ive-" + std::to_string(::getpid()));
    void SetUp() override {
        std::filesystem::create_directories(dir / "en.lproj");
        // The stream is a temporary and closes at the end of this statement, so the table is
        // completely written before the override below points to it.
        std::ofstream(dir / "en.lproj" / "Localizable.strings")
            << "\"validationInputTooLargeFormat\" = \"max %1$@ actual %2$@\";\n"
               "\"validationTooManyBands\" = \"%d of %d\";\n"
               "\"validationLineTooLong\" = \"over %d\";\n"
               "\"importErrorEmpty\" = \"empty\";\n";
        L10n::setResourcesDirectoryOverride(dir);
    }
    void TearDown() override {
        // The override is cleared before the directory goes, so later lookups are not sent to a
        // deleted path.
        L10n::setResourcesDirectoryOverride(std::nullopt);
        std::filesystem::remove_all(dir);
    }
};

TEST_F(InputValidationErrorTexts, SizesAreMiBTextsAndCountsAreArguments) {
    using E = InputValidationError;
    // The factory takes the actual size first, the text puts the maximum first. The maximum is
    // whole MiB, rounded down, so 524288 bytes show as 0; the actual size has one decimal: 1677722
    // / 1048576 is about 1.6.
    const std::pair<E, std::string> rows[] = {
        {E::inputTooLarge(3145728, 2097152), "max 2 actual 3.0"},
        {E::inputTooLarge(2097153, 2097152), "max 2 actual 2.0"},
        {E::inputTooLarge(1677722, 524288), "max 0 actual 1.6"},
        {E::tooManyBands(33, 32), "33 of 32"},
        {E::lineTooLong(4096), "over 4096"},
        {E::emptyInput(), "empty"},
        {E::unreadableFile(), "validationUnreadableFile"}, // not in the table: the key name
    };
    for (const auto& [e, text] : rows) EXPECT_EQ(e.localizedDescription(AppLanguage::en), text) << e.caseText();
    // Equality covers the arguments as well as the kind of error: 33 of 32 differs from 34 of 32.
    EXPECT_EQ(E::tooManyBands(33, 32), E::tooManyBands(33, 32));
    EXPECT_NE(E::tooManyBands(33, 32), E::tooManyBands(34, 32));
    EXPECT_NE(E::malformedJSON(), E::emptyInput());
}

} // namespace
} // namespace tavrix
