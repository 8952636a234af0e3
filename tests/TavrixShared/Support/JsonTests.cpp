/*
 * Pins down the strict JSON layer and the text form of UUIDs. A small record, Swatch, gets its own
 * codec so that the tests can follow a value through parsing, decoding and encoding and see the
 * path of the key at which an error arose. Most checks look at limits: number ranges, nesting
 * depth, invalid UTF-8, bytes after the document and exact float round trips. Failures come back
 * as results from parse and encode, while readCase throws a DecodeError.
 */
#include "TavrixShared/Support/Json.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>

using namespace tavrix;
using namespace tavrix::json;

namespace {

enum class Shade { light, dark };

struct Swatch {
    std::string name;
    int32_t count = 0;
    // Absent and null both read as no value, and no value is written by leaving the key out.
    std::optional<double> level;
    Shade shade = Shade::light;
    bool operator==(const Swatch&) const = default;
};

} // namespace

// These names are the JSON spelling and are matched by exact case: "Dark" is read, "dark" is
// refused.
template <> struct tavrix::json::EnumCases<Shade> {
    static constexpr std::array cases = {std::pair{Shade::light, std::string_view("Light")},
                                         std::pair{Shade::dark, std::string_view("Dark")}};
};

template <> struct tavrix::json::Codec<Swatch> {
    static Swatch decode(const Value& v, const Path& p) {
        ObjectReader r(v, p);
        // Braced initialisers run from left to right, so the keys are read in this order, which
        // must also match the order of the members in Swatch.
        return Swatch{r.required<std::string>("name"), r.required<int32_t>("count"), r.optional<double>("level"),
                      r.required<Shade>("shade")};
    }
    static Value encode(const Swatch& s, const Path& p) {
        ObjectWriter w(p);
        w.set("name", s.name).set("count", s.count).set("level", s.level).set("shade", s.shade);
        return w.take();
    }
};

// What counts is the value, not the notation: 2.0 is whole and fits, 1.5 does not. The large rows
// sit at the edges: 256 is one past uint8_t, 2147483648 one past int32_t and 4294967296 one past
// uint32_t.
TEST(StrictJson, IntegersMustBeWholeAndInRange) {
    struct Row {
        const char* text;
        bool i32, u32, u8;
    };
    const Row rows[] = {
        {"7", true, true, true},          {"2.0", true, true, true},       {"1.5", false, false, false},
        {"-1", true, false, false},       {"256", true, true, false},      {"4294967295", false, true, false},
        {"4294967296", false, false, false}, {"2147483648", false, true, false}, {"true", false, false, false},
        {"\"3\"", false, false, false},   {"1e400", false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto v = parseText(row.text);
        // A number such as 1e400 may already be refused while parsing. That is fine as long as the
        // row expects no type to accept it.
        if (!v) {
            EXPECT_FALSE(row.i32 || row.u32 || row.u8);
            continue;
        }
        EXPECT_EQ(decode<int32_t>(*v).ok(), row.i32);
        EXPECT_EQ(decode<uint32_t>(*v).ok(), row.u32);
        EXPECT_EQ(decode<uint8_t>(*v).ok(), row.u8);
    }
    EXPECT_EQ(*parse<uint64_t>("18446744073709551615"), UINT64_MAX);
}

TEST(StrictJson, BoolsOnlyFromTrueAndFalse) {
    EXPECT_TRUE(*parse<bool>("true"));
    EXPECT_FALSE(parse<bool>("1").ok());
    EXPECT_FALSE(parse<bool>("\"true\"").ok());
}

TEST(StrictJson, FloatNarrowingIsCheckedAndWritesShortest) {
    EXPECT_FALSE(parse<float>("1e39").ok());
    EXPECT_FLOAT_EQ(*parse<float>("0.25"), 0.25f);
    // The shortest text that reads back as the same float, not the longer digits that 0.1f has
    // once widened to double.
    EXPECT_EQ(*encode(0.1f), "0.1");
}

TEST(StrictJson, WholeNumbersAreWrittenWithoutAFraction) {
    EXPECT_EQ(*encode(1000.0), "1000");
    EXPECT_EQ(*encode(-3.5), "-3.5");
    EXPECT_EQ(*encode(48000.0f), "48000");
    // Negative zero keeps its fraction, an exception to the rule for whole numbers, so its sign is
    // not lost in an integer form.
    EXPECT_EQ(*encode(-0.0), "-0.0");
    EXPECT_EQ(*encode(1e300), "1e+300");
    EXPECT_EQ(*parse<double>(*encode(1000.0)), 1000.0);
}

TEST(StrictJson, NonFiniteNumbersAreUnencodable) {
    EXPECT_FALSE(encode(std::nan("")).ok());
    EXPECT_FALSE(encode(std::numeric_limits<float>::infinity()).ok());
    Swatch s{"a", 1, std::numeric_limits<double>::infinity(), Shade::dark};
    auto r = encode(s);
    ASSERT_FALSE(r.ok());
    // The path names the field that could not be written, even though the field is optional.
    EXPECT_EQ(r.error().path, "level");
}

TEST(StrictJson, RecordsDecodeStrictlyByKey) {
    // The unknown key is ignored and the null level becomes no value, so neither appears when the
    // record is written again.
    auto ok = parse<Swatch>(R"({"name":"x","count":3,"level":null,"shade":"Dark","extra":1})");
    ASSERT_TRUE(ok.ok()) << ok.error().description();
    EXPECT_EQ(*ok, (Swatch{"x", 3, std::nullopt, Shade::dark}));
    EXPECT_EQ(*encode(*ok), R"({"name":"x","count":3,"shade":"Dark"})");

    struct Row {
        const char* text;
        const char* path;
    };
    // Each text has one fault, and the path must name its key. A null for a required key fails
    // like a missing key, and an optional key with a value of the wrong type is an error, not an
    // absent value.
    const Row failures[] = {
        {R"({"count":3,"shade":"Dark"})", "name"},
        {R"({"name":null,"count":3,"shade":"Dark"})", "name"},
        {R"({"name":"x","count":3.5,"shade":"Dark"})", "count"},
        {R"({"name":"x","count":3,"shade":"dark"})", "shade"},
        {R"({"name":"x","count":3,"shade":"Dark","level":"1"})", "level"},
    };
    for (const auto& row : failures) {
        SCOPED_TRACE(row.text);
        auto r = parse<Swatch>(row.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().path, row.path);
    }
    auto nested = parse<std::vector<Swatch>>(R"([{"name":"x","count":1,"shade":"Light"},{"name":"y","shade":"Light"}])");
    ASSERT_FALSE(nested.ok());
    // Indexes count from zero: the second element lacks its count, and the path joins index and
    // key.
    EXPECT_EQ(nested.error().path, "[1].count");
}

TEST(StrictJson, OneKeyEnumerationsNeedExactlyOneCaseKey) {
    // Static storage lets the lambda below use the names without capturing them.
    static constexpr std::string_view names[] = {"undo", "redo", "setEnabled"};
    auto read = [](const char* text) -> std::string {
        auto v = parseText(text);
        try {
            return std::string(readCase(*v, {}, names).name);
        } catch (const DecodeError& e) {
            return "error: " + e.description();
        }
    };
    // Only known names are counted: {"foo":{}} has none and fails, {"undo":{},"redo":{}} has two
    // and fails, while {"undo":{},"foo":{}} has one and is read as undo. Keys inside the case are
    // not looked at here.
    const std::string invalid = "error: " + std::string(kInvalidNumberOfKeys);
    EXPECT_EQ(read(R"({})"), invalid);
    EXPECT_EQ(read(R"({"foo":{}})"), invalid);
    EXPECT_EQ(read(R"({"undo":{},"redo":{}})"), invalid);
    EXPECT_EQ(read(R"({"undo":{"x":1}})"), "undo");
    EXPECT_EQ(read(R"({"undo":{},"foo":{}})"), "undo");
    EXPECT_NE(read(R"({"undo":null})"), "undo");
    EXPECT_EQ(dump(writeCase("undo")), R"({"undo":{}})");
}

TEST(UUIDText, WrittenUpperCaseAndReadInEitherCase) {
    const auto u = UUID::random();
    const std::string s = u.string();
    ASSERT_EQ(s.size(), 36u);
    // The third group begins with the version digit, 4 for a random UUID, and the fourth with the
    // variant, whose top bits 10 leave just 8, 9, A or B.
    EXPECT_EQ(s[14], '4');
    EXPECT_TRUE(s[19] == '8' || s[19] == '9' || s[19] == 'A' || s[19] == 'B');
    std::string lower = s;
    for (auto& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(UUID::parse(lower), u);
    EXPECT_FALSE(UUID::parse("E621E1F8C36C495A93FC0C247A3E6E5F").has_value());
    EXPECT_FALSE(UUID::parse("G621E1F8-C36C-495A-93FC-0C247A3E6E5F").has_value());
    EXPECT_NE(UUID::random(), UUID::random());
}

TEST(UUIDText, AnyOneBrokenCharacterIsRefusedAndEveryDigitIsRead) {
    const std::string text = "0123ABCD-EF45-6789-abcd-ef0123456789";
    const auto u = UUID::parse(text);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->string(), "0123ABCD-EF45-6789-ABCD-EF0123456789");
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = text[i] == '-';
        // Replaces one character at a time. The substitutes for a digit are the neighbours of the
        // valid ranges, such as / and : around 0 to 9 or @ and G around A to F, plus a byte that
        // is negative where char is signed.
        for (const char bad : dash ? std::string("0f/") : std::string("-gG/:@`\x80")) {
            std::string broken = text;
            broken[i] = bad;
            EXPECT_FALSE(UUID::parse(broken).has_value()) << broken;
        }
    }
    EXPECT_FALSE(UUID::parse(text + "0").has_value());
    EXPECT_FALSE(UUID::parse(text.substr(1)).has_value());
    EXPECT_FALSE(UUID::parse("").has_value());
}

TEST(StrictJson, DeeplyNestedDocumentsAreRefusedNotOverflowed) {
    // Exactly the permitted depth must still parse.
    const std::string ok = std::string(kMaxNestingDepth, '[') + std::string(kMaxNestingDepth, ']');
    EXPECT_TRUE(parseText(ok).ok());
    // Deep enough that a parser recursing without a limit would risk exhausting the stack; the
    // refusal has to come from counting levels.
    const std::string deep = std::string(500000, '[') + std::string(500000, ']');
    EXPECT_FALSE(parseText(deep).ok());
    const std::string inUnknownKey = R"({"x":)" + std::string(300000, '{') ;
    EXPECT_FALSE(parseText(inUnknownKey).ok());
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(parseText("[\"" + std::string(1000, '[') + "\\\"\"]").ok());
}

TEST(StrictJson, TextThatIsNotUTF8IsAnEncodeErrorAtItsKey) {
    // Covers a byte that can't occur in UTF-8, sequences cut short or broken by a plain letter,
    // overlong forms, a surrogate and a code point above U+10FFFF.
    const char* invalid[] = {"\xff", "a\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82x"};
    for (const char* text : invalid) {
        SCOPED_TRACE(testing::PrintToString(text));
        const Swatch s{text, 1, std::nullopt, Shade::dark};
        for (const auto& r : {encode(s), encodePretty(s)}) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().path, "name");
        }
        // For a map the bad text is itself the key, so the path is that raw text.
        const auto keyed = encode(std::map<std::string, int32_t>{{"ok", 1}, {text, 2}});
        ASSERT_FALSE(keyed.ok());
        EXPECT_EQ(keyed.error().path, text);
    }
    // Valid sequences of two, three and four bytes, including U+FFFD, which is legitimate text and
    // not taken as a sign of damage, and the last code point.
    for (const char* text : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e", "\xef\xbf\xbd", "\xf4\x8f\xbf\xbf"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const Swatch s{text, 1, std::nullopt, Shade::dark};
        const auto back = parse<Swatch>(*encode(s));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(*back, s);
    }
}

TEST(StrictJson, ADocumentIsOneValueAndWhiteSpaceEvenAfterANulByte) {
    const std::string record = R"({"name":"x","count":3,"shade":"Dark"})";
    // The lengths are given because a string built from a plain literal would end at the first NUL
    // byte and the test would lose the bytes it is about.
    const std::string refused[] = {
        std::string("{}\0", 3), std::string("{}\0x", 4), std::string("\0{}", 3), std::string("[1]\0]", 5),
        record + std::string("\0", 1) + "trailing bytes", record + " x", record + "{}",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(parseText(text).ok());
        EXPECT_FALSE(parse<Swatch>(text).ok());
    }
    EXPECT_TRUE(parse<Swatch>(" \t\r\n" + record + " \n").ok());
}

TEST(StrictJson, SixtyFourBitIntegersFailPastEitherEnd) {
    EXPECT_EQ(parse<int64_t>("-9223372036854775808").valueOr(0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(parse<int64_t>("9223372036854775807").valueOr(0), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(parse<uint64_t>("18446744073709551615").valueOr(0), std::numeric_limits<uint64_t>::max());
    // As a double, -9223372036854775809 rounds to exactly the smallest int64_t, so a range check
    // made after such a conversion would let it through. The third text is the next double below
    // that limit.
    for (const char* text : {"-9223372036854775809", "-9223372036854775810", "-9223372036854777856", "9223372036854775808",
                             "-1e19"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse<int64_t>(text).ok());
    }
    for (const char* text : {"18446744073709551616", "-1", "1e20"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse<uint64_t>(text).ok());
    }
}

TEST(StrictJson, EveryFiniteFloatSurvivesEncodeThenDecode) {
    auto roundTrips = [](float f) {
        const auto text = encode(f);
        if (!text.ok()) return false;
        const auto back = parse<float>(*text);
        // Compares bits because == treats 0.0 and -0.0 as equal and would hide a lost sign.
        return back.ok() && std::memcmp(&*back, &f, sizeof f) == 0;
    };
    constexpr float extremes[] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                  std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                                  -std::numeric_limits<float>::denorm_min(), -0.0f, 0.0f, 16777216.0f, 0.1f};
    for (const float f : extremes) EXPECT_TRUE(roundTrips(f)) << f;
    // A fixed seed gives the same sequence on each run, so a failure can be repeated. Random bit
    // patterns spread over all exponents, including subnormal numbers.
    std::mt19937 bits(20261219);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t b = bits();
        float f;
        std::memcpy(&f, &b, sizeof f);
        // Infinities and NaNs can't be encoded, so they are left out.
        if (!std::isfinite(f)) continue;
        ASSERT_TRUE(roundTrips(f)) << std::hex << b;
    }
    // Past the largest Float by half its spacing or more is out of range.
    EXPECT_FALSE(parse<float>("3.4028236e38").ok());
    // The largest float is about 3.40282347e38 and values round down to it until about
    // 3.40282357e38; 3.4028236e38 lies just beyond, on both sides of zero.
    EXPECT_FALSE(parse<float>("-3.4028236e38").ok());
}
