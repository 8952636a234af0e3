/*
 * Holds the streamed JSON writer and reader to the results of the tree-based pair: the same bytes,
 * the same values and the same error descriptions. A seeded generator fills protocol types through
 * a set of overloads, and one shared check encodes a value, compares the bytes with the tree's and
 * reads them back. Snapshots reach that check in two ways, by setting one field at a time to
 * extreme values and by filling them at random. Further tests damage an encoded frame byte by
 * byte, or feed both readers hand-written texts, repeated keys and awkward strings.
 */
#include "ProtocolSamples.hpp"

#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using namespace tavrix;

namespace {

// Values that take every path of the writer and the reader: integers at both ends, doubles
// that are whole, tiny, huge, negative zero and shortest-digit cases, texts with every escape.
constexpr double kDoubles[] = {0.0,
                               -0.0,
                               1.0,
                               0.1,
                               -3.5,
                               1e15,
                               1e16,
                               1e21,
                               123456.789,
                               9007199254740993.0,
                               9223372036854775808.0,
                               -9223372036854775808.0,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               5e-324,
                               1e-7};
// These are kept apart from the doubles because a float is drawn and swept as its own type.
// 16777216 is 2^24, above which a float can no longer hold every whole number.
constexpr float kFloats[] = {0.0f,
                             -0.0f,
                             0.1f,
                             0.625f,
                             16777216.0f,
                             1e10f,
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::lowest(),
                             std::numeric_limits<float>::denorm_min(),
                             1e-7f};
const char* const kTexts[] = {"",
                              "a",
                              "Band 1",
                              "\"",
                              "\\",
                              "/",
                              "\b\f\n\r\t",
                              "\x01\x1f",
                              "\x7f",
                              "\xc3\xa9",
                              "\xe2\x82\xac",
                              "\xf0\x9d\x84\x9e",
                              "\xef\xbf\xbd",
                              " {}[]:,",
                              "\xf4\x8f\xbf\xbf"};

using json::stream::isOptional;
using json::stream::isVector;
template <class T> constexpr bool isMap = json::stream::isStringMap<T>;
// Holds for a type whose static fields function takes a mutable object and a visitor. The
// visitor's second parameter is auto&, so one generic lambda receives members of every type by
// reference and can write to them.
template <class T>
concept HasFields = requires(T& t) {
    T::fields(t, [](std::string_view, auto&) {});
};

// Seeded random values of every type a snapshot holds.
class Random {
public:
    explicit Random(uint64_t seed) : bits_(seed) {}

    // Gives a number from 0 to n - 1. n must not be zero, since it is the divisor.
    size_t below(size_t n) { return size_t(bits_() % n); }
    bool coin() { return bits_() & 1; }

    // T must be default constructible. The call picks an overload of fill by type, and containers
    // and records call back into this function for their parts, so a list of bands is built as
    // vector, then band, then string or number. Overloads may stand in any order, because member
    // bodies see the whole class.
    template <class T> T of() {
        T t{};
        fill(t);
        return t;
    }

    void fill(bool& b) { b = coin(); }
    // Bool is kept out because it has its own overload. Each of the four branches is about equally
    // likely, so the ends of the range come up far more often than plain random bits would give
    // them.
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) void fill(I& i) {
        switch (below(4)) {
        case 0:
            i = std::numeric_limits<I>::min();
            break;
        case 1:
            i = std::numeric_limits<I>::max();
            break;
        case 2:
            i = I(below(100));
            break;
        default:
            i = I(bits_());
            break;
        }
    }
    void fill(double& d) {
        if (coin()) {
            d = kDoubles[below(std::size(kDoubles))];
            return;
        }
        // Random bits reach exponents and digits that the table lacks. A pattern whose exponent
        // bits are all ones is an infinity or a NaN, which JSON can't express, so it is drawn
        // again; that happens for about one pattern in 2048.
        do {
            const uint64_t b = bits_();
            std::memcpy(&d, &b, sizeof d);
        } while (!std::isfinite(d));
    }
    void fill(float& f) {
        if (coin()) {
            f = kFloats[below(std::size(kFloats))];
            return;
        }
        // The same retry as for doubles, on the low 32 bits of one draw. With eight exponent bits,
        // about one pattern in 256 is drawn again.
        do {
            const auto b = uint32_t(bits_());
            std::memcpy(&f, &b, sizeof f);
        } while (!std::isfinite(f));
    }
    void fill(std::string& s) {
        // Joins zero to three pieces. Each piece is complete UTF-8, so any joining of them is
        // valid text that the writer has to accept.
        s.clear();
        for (size_t n = below(4); n > 0; --n)
            s += kTexts[below(std::size(kTexts))];
    }
    // Takes nothing from bits_, so drawing an id doesn't shift the values drawn after it.
    void fill(UUID& u) { u = UUID::random(); }
    // Picks from the listed cases instead of casting a number, so e never holds a value outside
    // that list. The list must not be empty, as below would then divide by zero.
    template <json::RawEnum E> void fill(E& e) {
        const auto cases = json::allCases<E>();
        e = cases[below(cases.size())];
    }
    template <class T> void fill(std::optional<T>& o) {
        if (coin())
            o.reset();
        else
            o = of<T>();
    }
    // Zero to two elements, which covers the empty list and the comma between elements while
    // keeping nested records small.
    template <class T> void fill(std::vector<T>& xs) {
        xs.clear();
        for (size_t n = below(3); n > 0; --n)
            xs.push_back(of<T>());
    }
    // The map can end up smaller than the number of draws, because two equal keys, such as two
    // empty strings, share one entry. In each step the value is drawn before the key, as an
    // assignment evaluates its right side first.
    template <class T> void fill(std::map<std::string, T>& m) {
        m.clear();
        for (size_t n = below(3); n > 0; --n)
            m[of<std::string>()] = of<T>();
    }
    // Fills a record by walking its own list of fields, so a field added to that list gets random
    // values with no change here. For a type that also has a plain overload below, the plain one
    // wins.
    template <HasFields R> void fill(R& r) {
        R::fields(r, [this](std::string_view, auto& member) { fill(member); });
    }

    // The parts inside the braces are evaluated from left to right, so the order of draws is
    // fixed. Their order must follow the order of the members, since several neighbours share a
    // type and a swap would still compile.
    void fill(EQBand& b) {
        b = EQBand{of<UUID>(),
                   of<std::string>(),
                   of<FilterType>(),
                   of<double>(),
                   of<double>(),
                   of<double>(),
                   of<bool>(),
                   of<std::optional<double>>(),
                   of<std::optional<double>>()};
    }
    // Members are assigned by name on a fresh preset, so any member not listed here keeps its
    // default.
    void fill(EQPreset& p) {
        p = EQPreset{};
        p.preamp = of<double>();
        p.bands = of<std::vector<EQBand>>();
        p.limiterEnabled = of<std::optional<bool>>();
        p.crossfeed = of<std::optional<CrossfeedMode>>();
        p.balance = of<std::optional<double>>();
        p.bassMagicAmount = of<std::optional<double>>();
        p.bassMagicCutoffHz = of<std::optional<double>>();
    }
    void fill(NamedPreset& n) {
        n = NamedPreset{of<std::string>(), of<std::string>(), of<bool>(), of<EQPreset>()};
    }
    void fill(QuickEQOffset& o) { o = QuickEQOffset{of<double>(), of<double>(), of<double>()}; }
    void fill(AppToneTrim& t) { t = AppToneTrim{of<double>(), of<double>(), of<double>()}; }
    void fill(AudioDeviceInfo& d) {
        d = AudioDeviceInfo{of<uint32_t>(), of<std::string>(), of<std::string>(), of<double>(),
                            of<bool>(),     of<bool>(),        of<uint32_t>(),    of<bool>()};
    }
    void fill(AudioAppInfo& a) {
        a = AudioAppInfo{of<std::string>(),
                         of<std::string>(),
                         of<std::optional<std::string>>(),
                         of<bool>(),
                         of<bool>(),
                         of<bool>(),
                         of<bool>(),
                         of<std::vector<uint32_t>>(),
                         of<std::vector<int32_t>>()};
    }
    // Starts from the default rule for a random key and name, then overwrites the settings by
    // name.
    void fill(AppMixerRule& r) {
        r = AppMixerRule::defaultRule(of<std::string>(), of<std::string>());
        r.volume = of<double>();
        r.isMuted = of<bool>();
        r.outputDeviceUID = of<std::optional<std::string>>();
        r.isExcludedFromProcessing = of<std::optional<bool>>();
        r.toneTrim = of<std::optional<AppToneTrim>>();
        r.isPinned = of<std::optional<bool>>();
    }
    void fill(HotKeyBinding& b) { b = HotKeyBinding{of<uint32_t>(), of<uint32_t>(), of<bool>()}; }
    // The alternative is drawn first and then only its own payload. A new alternative needs both a
    // case here and a larger bound in below, or it is never drawn.
    void fill(MicInputLockOutcome& o) {
        switch (below(3)) {
        case 0:
            o = MicInputLockOutcome::HardwareLocked{of<std::vector<uint32_t>>(), of<std::string>()};
            break;
        case 1:
            o = MicInputLockOutcome::PartiallyLocked{of<std::vector<uint32_t>>(),
                                                     of<std::vector<uint32_t>>()};
            break;
        default:
            o = MicInputLockOutcome::Uncontrollable{of<std::string>()};
            break;
        }
    }
    void fill(MicDeviceLockReport& r) {
        r = MicDeviceLockReport{of<uint32_t>(), of<std::string>(), of<std::string>(), of<uint32_t>(),
                                of<MicInputLockOutcome>()};
    }
    void fill(MicLockStatus& s) {
        s = MicLockStatus{of<bool>(), of<int64_t>(), of<int64_t>(), of<std::vector<std::string>>(),
                          of<std::vector<MicDeviceLockReport>>()};
    }
    // below(9) gives 0 to 8, and 8 lands in the default branch. The bound has to grow together
    // with the cases.
    void fill(EngineState& e) {
        switch (below(9)) {
        case 0:
            e = EngineState::Off{};
            break;
        case 1:
            e = EngineState::Active{of<std::string>(), of<double>(), of<int64_t>()};
            break;
        case 2:
            e = EngineState::Sleeping{of<std::string>()};
            break;
        case 3:
            e = EngineState::Standby{of<std::string>()};
            break;
        case 4:
            e = EngineState::CallBypass{of<std::string>()};
            break;
        case 5:
            e = EngineState::ExclusiveBypass{of<std::string>()};
            break;
        case 6:
            e = EngineState::SurroundBypass{of<std::string>(), of<int64_t>()};
            break;
        case 7:
            e = EngineState::PermissionSuspectedSilentTap{of<std::string>()};
            break;
        default:
            e = EngineState::Error{of<std::string>()};
            break;
        }
    }

private:
    std::mt19937_64 bits_;
};

// The tree form is the encoder the streamed one replaced: both must write the same bytes.
template <class T> void expectStreamedAsTheTreeWrites(const T& value) {
    const auto streamed = json::encode(value);
    // An ASSERT leaves only this helper, not the calling test, so a loop in the caller goes on
    // with its next value. It has to come before the dereferences below.
    ASSERT_TRUE(streamed.ok()) << streamed.error().description();
    EXPECT_EQ(*streamed, json::dump(json::encodeValue(value)));
    const auto back = json::parse<T>(*streamed);
    ASSERT_TRUE(back.ok()) << back.error().description();
    // Equality treats -0.0 and 0.0 as the same, so a sign lost by one writer shows only in the
    // byte comparison above.
    EXPECT_TRUE(*back == value);
}

// Each field of a snapshot set in turn to each extreme value of its type; records and lists
// get empty and random contents.
template <class T> bool setExtreme(T& member, size_t which, Random& random) {
    using M = std::remove_cvref_t<T>;
    // Returns false, with the member untouched, once which is past the last value for the type.
    // Callers count which up from 0 and stop at the first false, so every branch needs an upper
    // limit.
    if constexpr (std::is_same_v<M, bool>) {
        if (which > 1) return false;
        member = which == 1;
    } else if constexpr (std::is_integral_v<M>) {
        // For an unsigned type the minimum is 0 as well, so that value is simply tried twice.
        const M values[] = {std::numeric_limits<M>::min(), std::numeric_limits<M>::max(), M(0)};
        if (which >= std::size(values)) return false;
        member = values[which];
    } else if constexpr (std::is_same_v<M, double>) {
        if (which >= std::size(kDoubles)) return false;
        member = kDoubles[which];
    } else if constexpr (std::is_same_v<M, float>) {
        if (which >= std::size(kFloats)) return false;
        member = kFloats[which];
    } else if constexpr (std::is_same_v<M, std::string>) {
        if (which >= std::size(kTexts)) return false;
        member = kTexts[which];
    } else if constexpr (isOptional<M>) {
        // Index 0 is the empty optional and the rest are shifted down by one for the inner type.
        // For an optional bool, 0 is empty, 1 is false, 2 is true, and 3 becomes inner index 2,
        // which returns false and ends the sweep.
        if (which == 0) {
            member.reset();
            return true;
        }
        typename M::value_type inner{};
        if (!setExtreme(inner, which - 1, random)) return false;
        member = std::move(inner);
    } else {
        // Takes what is left, such as enums, lists, maps and records: index 0 is the
        // value-initialised form, 1 to 3 are random, and 4 ends the sweep.
        if (which > 3) return false;
        member = which == 0 ? M{} : random.of<M>();
    }
    return true;
}

// Works on a copy so that the caller can damage the same frame again at another place. The
// position must lie inside the text.
std::string mutated(const std::string& text, size_t at, char byte) {
    std::string out = text;
    out[at] = byte;
    return out;
}

} // namespace

TEST(StreamedCoding, EverySnapshotFieldAtEachExtremeIsWrittenAsTheTreeWritesItAndReadsBack) {
    Random random(7);
    const CoreStateSnapshot base = samples::fullSnapshot();
    size_t fieldCount = 0;
    CoreStateSnapshot probe = base;
    // Counts the fields by walking them once, so the sweep grows by itself when the snapshot gains
    // a field.
    CoreStateSnapshot::fields(probe, [&](std::string_view, auto&) { ++fieldCount; });
    for (size_t field = 0; field < fieldCount; ++field) {
        // There is no limit here: the loop ends when setExtreme reports that it has run out of
        // values for this field's type.
        for (size_t which = 0;; ++which) {
            // A fresh copy each time, so exactly one field is changed from the base and a failure
            // points to it.
            CoreStateSnapshot s = base;
            bool set = false;
            std::string_view name;
            size_t i = 0;
            CoreStateSnapshot::fields(s, [&](std::string_view key, auto& member) {
                // The walk can't be stopped early, so it visits every field and skips all but the
                // chosen one. The index must advance on each visit, which is why the increment
                // sits inside the test.
                if (i++ != field) return;
                name = key;
                set = setExtreme(member, which, random);
            });
            if (!set) break;
            SCOPED_TRACE(std::string(name) + " #" + std::to_string(which));
            expectStreamedAsTheTreeWrites(s);
            // The same snapshot inside a message, which also covers the nesting that a real frame
            // has.
            expectStreamedAsTheTreeWrites(CoreToUIMessage(CoreToUIMessage::Snapshot{s}));
        }
    }
}

TEST(StreamedCoding, SeededRandomSnapshotsRoundTripAndMatchTheTreeBytes) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        // A new generator for each seed, so a failing seed can be run alone without the ones
        // before it.
        Random random(seed);
        const CoreToUIMessage message = CoreToUIMessage::Snapshot{random.of<CoreStateSnapshot>()};
        expectStreamedAsTheTreeWrites(message);
    }
}

// A one-byte change of a frame either fails with an error or reads as a value that writes and
// reads back as itself, and the streamed reader decides as the tree reader does. The positions
// are split into interleaved shards that run in parallel.
constexpr size_t kMutationShards = 8;
// The parameter is the first position a shard tries. Shard 3 takes positions 3, 11, 19 and so on,
// so together the eight shards cover each position once.
class StreamedCodingMutation : public ::testing::TestWithParam<size_t> {};

TEST_P(StreamedCodingMutation, EveryOneByteMutationOfAFrameFailsCleanlyOrReadsAsAValueThatRoundTrips) {
    // Bytes that can change the structure, extend or break a number, start an escape, or are not
    // allowed in a JSON text at all: a raw zero byte, and 0xff, which never occurs in UTF-8.
    constexpr char kBytes[] = {'}', ']', '"', ':', ',', '9', '-', '.', 'e', '\\', '\0', '\xff'};
    size_t accepted = 0, refused = 0;
    for (uint64_t seed : {3u}) {
        Random random(seed);
        CoreStateSnapshot s = random.of<CoreStateSnapshot>();
        // One entry per list keeps the frame small enough to try every byte of it.
        CoreStateSnapshot::fields(s, [](std::string_view, auto& member) {
            using M = std::remove_cvref_t<decltype(member)>;
            // Trims only the snapshot's own lists and maps; a list inside a remaining entry keeps
            // up to two elements.
            if constexpr (isVector<M>) {
                if (member.size() > 1) member.resize(1);
            } else if constexpr (isMap<M>) {
                while (member.size() > 1)
                    member.erase(std::prev(member.end()));
            }
        });
        const std::string frame = json::encode(CoreToUIMessage(CoreToUIMessage::Snapshot{s})).value();
        for (size_t at = GetParam(); at < frame.size(); at += kMutationShards) {
            for (const char byte : kBytes) {
                // Writing the byte that is already there would leave the valid frame and count as
                // an accepted mutation.
                if (frame[at] == byte) continue;
                const std::string text = mutated(frame, at, byte);
                const auto streamed = json::parse<CoreToUIMessage>(text);
                const auto tree = json::parseText(text);
                // The tree path has two stages that can fail. A syntax error from the first is
                // turned into the result type of the second, so both paths can be compared as one.
                const auto fromTree = tree.ok()
                                          ? json::decode<CoreToUIMessage>(*tree)
                                          : Result<CoreToUIMessage, json::DecodeError>(makeErr(tree.error()));
                // Agreement is checked first because everything below dereferences both results or
                // reads both errors. The byte is printed as a number, since some of the bytes have
                // no visible form.
                ASSERT_EQ(streamed.ok(), fromTree.ok()) << at << " " << int(byte) << "\n" << text;
                if (!streamed.ok()) {
                    ASSERT_EQ(streamed.error().description(), fromTree.error().description()) << text;
                    ++refused;
                    continue;
                }
                ++accepted;
                ASSERT_TRUE(*streamed == *fromTree) << text;
                // The accepted text need not be what the writer would produce, so the round trip
                // starts from the value: write it, read it, compare, then write again and expect
                // the same bytes.
                const auto again = json::encode(*streamed);
                ASSERT_TRUE(again.ok()) << again.error().description();
                const auto back = json::parse<CoreToUIMessage>(*again);
                ASSERT_TRUE(back.ok()) << back.error().description();
                ASSERT_TRUE(*back == *streamed);
                ASSERT_EQ(json::encode(*back).value(), *again);
            }
        }
    }
    // Both outcomes must occur in each shard, otherwise one half of the checks above would have
    // passed without running.
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(refused, 0u);
}

// Range leaves out its end, so the parameters are 0 to 7.
INSTANTIATE_TEST_SUITE_P(Shards, StreamedCodingMutation, ::testing::Range<size_t>(0, kMutationShards));

TEST(StreamedCoding, TheStreamedReaderKeepsTheTreeReadersRules) {
    // Gives an empty text for success and the error description otherwise, the same convention as
    // the rows below.
    const auto treeReading = [](std::string_view text) -> std::string {
        const auto tree = json::parseText(text);
        if (!tree.ok()) return tree.error().description();
        const auto v = json::decode<std::vector<int64_t>>(*tree);
        return v.ok() ? "" : v.error().description();
    };
    struct Row {
        std::string text;
        std::string description; // empty: read
    };
    const std::string deepest(json::kMaxNestingDepth, '[');
    // The rows sit on the borders of the rules. 2.0 and -0 are whole and read as integers, while
    // 1.5 is refused with its index. A 30-digit integer is valid JSON and fails only because it
    // doesn't fit, but 1e400 exceeds a double and fails as syntax. Brackets nested exactly to the
    // limit parse and then fail on type; one level more is a syntax error.
    const Row rows[] = {
        {R"([1,2,1.5])", "[2]: Parsed JSON number <1.5> does not fit."},
        {R"([1,"2"])", "[1]: Expected to decode an integer but found a string instead."},
        {R"([123456789012345678901234567890])",
         "[0]: Parsed JSON number <1.2345678901234568e+29> does not fit."},
        {R"([-9223372036854775809])", "[0]: Parsed JSON number <-9.223372036854776e+18> does not fit."},
        {"\xEF\xBB\xBF[1]", ""},
        {" [1, 2.0, -0]\n", ""},
        {"[1] x", "The given data was not valid JSON."},
        {"[\"\xff\"]", "The given data was not valid JSON."},
        {"[\"\\ud800\"]", "The given data was not valid JSON."},
        {"[01]", "The given data was not valid JSON."},
        {"[1e400]", "The given data was not valid JSON."},
        {deepest + std::string(json::kMaxNestingDepth, ']'),
         "[0]: Expected to decode an integer but found an array instead."},
        {deepest + "[" + "]" + std::string(json::kMaxNestingDepth, ']'),
         "The given data was not valid JSON."},
    };
    for (const auto& row : rows) {
        // Cut to 40 characters because the nesting rows can be very long.
        SCOPED_TRACE(row.text.substr(0, 40));
        EXPECT_EQ(treeReading(row.text), row.description);
        const auto streamed = json::parse<std::vector<int64_t>>(row.text);
        EXPECT_EQ(streamed.ok() ? "" : streamed.error().description(), row.description);
    }
    // A repeated key is not an error: the later "3" replaces "1", and the map keeps two entries.
    const auto repeated = json::parse<std::map<std::string, std::string>>(R"({"a":"1","b":"2","a":"3"})");
    ASSERT_TRUE(repeated.ok());
    EXPECT_EQ(*repeated, (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));
}

// Objects of every size up to past the searched ones, with keys alike in length and last
// byte, each repeated somewhere: the streamed reader keeps the tree's first places and last values.
TEST(StreamedCoding, RepeatedKeysInObjectsOfEverySizeKeepTheLastValue) {
    std::mt19937 random(7);
    for (size_t size = 1; size <= 40; ++size) {
        std::vector<std::string> keys;
        // Gives "az", "aaz", "aaaz", "bz" and so on: three lengths for each letter, all ending in
        // z. No two are equal, since k % 3 sets the length and k / 3 the letter.
        for (size_t k = 0; k < size; ++k) keys.push_back(std::string(1 + k % 3, char('a' + k / 3)) + "z");
        std::string text = "{";
        int64_t value = 0;
        // Each call writes the next number, so the value read back tells which occurrence was
        // kept. With one key the text is {"az":0,"az":1,"az":2,"az":3} and must read as 3.
        const auto member = [&](const std::string& key) {
            if (text.size() > 1) text += ',';
            text += "\"" + key + "\":" + std::to_string(value++);
        };
        for (const std::string& key : keys) member(key);
        for (size_t r = 0; r < 3; ++r) member(keys[random() % keys.size()]);
        text += '}';
        SCOPED_TRACE(text);
        const auto streamed = json::parse<std::map<std::string, int64_t>>(text);
        const auto tree = json::decode<std::map<std::string, int64_t>>(json::parseText(text).value());
        ASSERT_TRUE(streamed.ok());
        ASSERT_TRUE(tree.ok());
        EXPECT_EQ(*streamed, *tree);
        // Repeats must replace and never add, so the count stays that of the distinct keys.
        EXPECT_EQ(streamed->size(), size);
    }
}

// The writer checks and copies texts in words: a byte to escape or a multi-byte character at
// every position of texts of every short length is written as the tree writes it.
TEST(StreamedCoding, TextsOfEveryShortLengthWithASpecialByteAnywhereAreWrittenAsTheTreeWritesThem) {
    // 0x1f is the last control byte, which JSON requires to be escaped, and the space is the first
    // byte after that range. The last two are characters of two and three bytes.
    const std::string specials[] = {"\"", "\\", "\x1f", "\n", " ", "\x7f", "\xc3\xa9", "\xe2\x82\xac"};
    for (size_t length = 0; length <= 24; ++length) {
        // Includes at == length, which puts the special text at the very end.
        for (size_t at = 0; at <= length; ++at) {
            for (const std::string& special : specials) {
                std::string text(length, 'k');
                text.insert(at, special);
                SCOPED_TRACE(std::to_string(length) + " " + std::to_string(at) + " " + text);
                expectStreamedAsTheTreeWrites(text);
                // The text serves as key and value at once, so that keys go through the same
                // sweep.
                expectStreamedAsTheTreeWrites(std::map<std::string, std::string>{{text, text}});
            }
        }
    }
    // None of these is valid UTF-8: a byte that never occurs, a lead byte without its
    // continuation, and an encoded surrogate. Writing must fail rather than put them out or
    // replace them.
    const std::string invalid[] = {"\xff", "\xc3", "\xed\xa0\x80"};
    for (size_t length = 0; length <= 12; ++length)
        for (const std::string& bad : invalid) {
            const std::string text = std::string(length, 'k') + bad + std::string(length, 'k');
            EXPECT_FALSE(json::encode(text).ok()) << text;
            // The value is a bool, so only the key can cause the failure.
            EXPECT_FALSE(json::encode(std::map<std::string, bool>{{text, true}}).ok()) << text;
        }
}
