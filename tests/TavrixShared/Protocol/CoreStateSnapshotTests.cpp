/*
 * Checks the JSON form of `CoreStateSnapshot` by sending samples out to text and back. The two
 * helpers convert between snapshot and parsed JSON, and most tests edit one key of that JSON or
 * one member of the struct, then look at whether decoding, encoding or comparison reacts. The
 * expected key sets come from the snapshot's own field list, so a newly added member is picked up
 * without a change here. Later tests cover the login status helpers, `keepsInvariants` and the
 * size budget that has to trip before the frame limit does. Most cases start from
 * `samples::fullSnapshot()` and depend on the values set there.
 */
#include "ProtocolSamples.hpp"

#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/SnapshotBudget.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace tavrix;

namespace {

// Goes through the encoded text and parses it again, so the tests see what a receiver would read.
// EXPECT_TRUE does not stop the function, and `value()` is called either way, so pass only
// snapshots that can be encoded.
json::Value encoded(const CoreStateSnapshot& s) {
    auto text = json::encode(s);
    EXPECT_TRUE(text.ok());
    return json::parseText(text.value()).value();
}

// Hands the result back unchecked, because some tests expect decoding to fail.
Result<CoreStateSnapshot, json::DecodeError> decoded(const json::Value& v) { return json::decode<CoreStateSnapshot>(v); }

struct SnapshotKeys {
    std::vector<std::string> all;
    /// The keys of the members that are not optional.
    std::vector<std::string> required;
};

/// The keys as the snapshot's field list names them.
SnapshotKeys snapshotKeys() {
    SnapshotKeys keys;
    // Only the types of the members matter for this walk, so a default snapshot is enough.
    CoreStateSnapshot s;
    CoreStateSnapshot::fields(s, [&keys](std::string_view key, const auto& member) {
        keys.all.emplace_back(key);
        // `member` arrives as a const reference, so the qualifiers are stripped before the type
        // test. The answer depends on the declared type and not on whether an optional holds a
        // value at that moment.
        if (!json::stream::isOptional<std::remove_cvref_t<decltype(member)>>) keys.required.emplace_back(key);
    });
    return keys;
}

TEST(CoreStateSnapshot, writesEveryFieldAsAKeyAndLeavesOutOnlyTheAbsentOptionalOnes) {
    const SnapshotKeys keys = snapshotKeys();
    const json::Value full = encoded(samples::fullSnapshot());
    // Equal counts together with the `contains` loop mean the object has exactly the listed keys:
    // a surplus key breaks the count, a missing one breaks the loop.
    EXPECT_EQ(full.size(), keys.all.size()) << "one key per field";
    for (const std::string& key : keys.all)
        EXPECT_TRUE(full.contains(key)) << key;
    // A default snapshot has its optional members empty, so only the required keys may appear.
    const json::Value bare = encoded(CoreStateSnapshot{});
    EXPECT_EQ(bare.size(), keys.required.size()) << "no optional member written while absent";
    for (const std::string& key : keys.required)
        EXPECT_TRUE(bare.contains(key)) << key;
    // These names are spelled out on purpose beside the derived lists. If one of these members
    // stopped being optional, `keys.required` would follow the change and the checks above would
    // still pass, but this loop would fail.
    for (std::string_view key : {"deletedPresetUndoBanner", "selectedBandID", "soloBandID", "soloAppKey",
                                 "audioPermissionLastErrorCode", "focusAppKey", "activeAutoSceneAppKey",
                                 "activeAutoSceneAppName", "activeAutoScenePresetID"}) {
        EXPECT_TRUE(full.contains(key)) << key;
        EXPECT_FALSE(bare.contains(key)) << key;
    }
}

TEST(CoreStateSnapshot, aFullSnapshotRoundTrips) {
    const CoreStateSnapshot s = samples::fullSnapshot();
    const auto back = decoded(encoded(s));
    ASSERT_TRUE(back.ok()) << back.error().description();
    EXPECT_EQ(*back, s);
    // The default snapshot covers the other half: keys that were left out must read back as empty
    // optionals.
    const auto bare = decoded(encoded(CoreStateSnapshot{}));
    ASSERT_TRUE(bare.ok()) << bare.error().description();
    EXPECT_EQ(*bare, CoreStateSnapshot{});
}

TEST(CoreStateSnapshot, everyRequiredKeyIsRequired) {
    const json::Value full = encoded(samples::fullSnapshot());
    const json::Value bare = encoded(CoreStateSnapshot{});
    size_t checked = 0;
    // The keys of a default snapshot are the required ones, so walking `bare` yields the keys to
    // test. Each round takes a fresh copy of `full` and damages a single key, so a refusal can
    // only come from that key.
    for (auto it = bare.begin(); it != bare.end(); ++it) {
        SCOPED_TRACE(it.key());
        json::Value missing = full;
        missing.erase(it.key());
        EXPECT_FALSE(decoded(missing).ok());
        json::Value null = full;
        // Null must not stand in for a required value, even though it is accepted for optional
        // ones.
        null[it.key()] = nullptr;
        EXPECT_FALSE(decoded(null).ok());
        ++checked;
    }
    // Guards against a loop that ran too few times, or not at all, and so proved nothing.
    EXPECT_EQ(checked, snapshotKeys().required.size());
}

TEST(CoreStateSnapshot, optionalKeysReadNullAsAbsentAndAreNotWrittenBack) {
    json::Value v = encoded(samples::fullSnapshot());
    // One optional key is set to null and another is removed. Both read as empty, and since empty
    // optionals are not written, the null does not come back when the snapshot is encoded again.
    v["soloAppKey"] = nullptr;
    v.erase("focusAppKey");
    const auto s = decoded(v);
    ASSERT_TRUE(s.ok()) << s.error().description();
    EXPECT_FALSE(s->soloAppKey.has_value());
    EXPECT_FALSE(s->focusAppKey.has_value());
    const json::Value again = encoded(*s);
    EXPECT_FALSE(again.contains("soloAppKey"));
    EXPECT_FALSE(again.contains("focusAppKey"));
}

TEST(CoreStateSnapshot, readsStrictlyByType) {
    // Several numbers sit just outside a type's range: 4294967296 is 2^32, one more than 32
    // unsigned bits hold, 2147483648 is 2^31, one more than a signed 32-bit integer holds, and
    // 1e39 is beyond the largest float, about 3.4e38. A fraction is refused for an integer member,
    // but 2.0 is whole and reads. Enum names must match exactly, including case, and an unknown
    // key is ignored.
    const struct {
        std::string_view key;
        json::Value value;
        bool reads;
    } cases[] = {
        {"ackedClientSeq", json::Value(std::numeric_limits<uint64_t>::max()), true},
        {"ackedClientSeq", json::Value(-1), false},
        {"slotTopologyGeneration", json::Value(1.5), false},
        {"slotTopologyGeneration", json::Value(2.0), true},
        {"defaultOutputDeviceID", json::Value(4294967296u), false},
        {"isOn", json::Value(1), false},
        {"masterVolume", json::Value(1e39), false},
        {"launchAtLoginStatus", json::Value("requiresApproval"), true},
        {"launchAtLoginStatus", json::Value("Enabled"), false},
        {"audioPermissionProbeStatus", json::Value("needsAttention"), true},
        {"audioPermissionProbeStatus", json::Value("needs_attention"), false},
        {"themeMode", json::Value("OLED"), true},
        {"activeSlot", json::Value("a"), false},
        {"selectedBandID", json::Value("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), true},
        {"selectedBandID", json::Value("E621E1F8"), false},
        {"audioPermissionLastErrorCode", json::Value(2147483648u), false},
        {"hotKeyRegistrationErrors", json::Value::array(), false},
        {"micLockStatus", json::Value::object(), false},
        {"engineState", json::Value::parse(R"({"off":{},"error":{"_0":"x"}})"), false},
        {"unknownFutureKey", json::Value(true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        // The sample is encoded anew for each row, so no row sees the replacement made by an
        // earlier one.
        json::Value v = encoded(samples::fullSnapshot());
        // Replaces the key if it exists and adds it otherwise, which is how `unknownFutureKey`
        // gets in.
        v[std::string(c.key)] = c.value;
        EXPECT_EQ(decoded(v).ok(), c.reads);
    }
}

TEST(CoreStateSnapshot, theLargestSequenceNumberAndLowerCaseIdsSurvive) {
    CoreStateSnapshot s = samples::fullSnapshot();
    s.ackedClientSeq = std::numeric_limits<uint64_t>::max();
    const auto text = json::encode(s).value();
    // Looks at the text itself, since a number passed through a double would be rounded from 2^64
    // - 1 to 2^64 and lose its last digits.
    EXPECT_NE(text.find(R"("ackedClientSeq":18446744073709551615)"), std::string::npos);
    EXPECT_NE(text.find(R"("selectedBandID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F")"), std::string::npos);
    const auto back = json::parse<CoreStateSnapshot>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->ackedClientSeq, std::numeric_limits<uint64_t>::max());

    json::Value lower = json::parseText(text).value();
    // Ids are written in upper case but read in either case. The whole snapshot compares equal
    // afterwards, so the case of the text leaves no trace in the value.
    lower["selectedBandID"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    EXPECT_EQ(decoded(lower).value(), s);
}

TEST(CoreStateSnapshot, mapsAreObjectsAndWholeNumbersAreIntegers) {
    CoreStateSnapshot s;
    // 0x1800 is 4096 + 2048 = 6144, the decimal number expected in the text below. The comparisons
    // are made on dumped text, so the order of the members counts as well.
    s.hotKeyBindings = {{"toggleFocusBubble", HotKeyBinding{3, 0x1800, true}}};
    s.currentSampleRate = 48000;
    const json::Value v = encoded(s);
    EXPECT_EQ(v["hotKeyBindings"].dump(), R"({"toggleFocusBubble":{"keyCode":3,"carbonModifiers":6144,"enabled":true}})");
    // Empty maps are still written as `{}`, because their keys are required when reading.
    EXPECT_EQ(v["hotKeyRegistrationErrors"].dump(), "{}");
    EXPECT_EQ(v["appSceneRules"].dump(), "{}");
    EXPECT_EQ(v["currentSampleRate"].dump(), "48000");
    EXPECT_EQ(v["micLockStatus"].dump(),
              R"({"isLocked":false,"totalInputs":0,"lockedInputCount":0,"uncontrollableInputs":[],"reports":[]})");
}

// JSON has no notation for NaN or infinity, so encoding has to fail as a whole. The four variants
// place such a value in a double, in a float, as a negative infinity, and inside a rule held in a
// map.
TEST(CoreStateSnapshot, aNonFiniteNumberMakesItUnencodable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CoreStateSnapshot a = samples::fullSnapshot();
    a.currentSampleRate = nan;
    CoreStateSnapshot b = samples::fullSnapshot();
    b.masterVolume = std::numeric_limits<float>::infinity();
    CoreStateSnapshot c = samples::fullSnapshot();
    c.duckingDepthDB = -std::numeric_limits<double>::infinity();
    CoreStateSnapshot d = samples::fullSnapshot();
    // Needs at least one mixer rule in the sample, as `begin()` of an empty map must not be
    // dereferenced.
    d.mixerRules.begin()->second.volume = nan;
    for (const auto* s : {&a, &b, &c, &d}) EXPECT_FALSE(json::encode(*s).ok());
    // NaN is unequal to itself, and that carries through to the snapshot: one that holds a NaN
    // never equals even its own copy.
    EXPECT_NE(a, a);
}

TEST(CoreStateSnapshot, equalityCoversEveryFieldAndOrder) {
    const CoreStateSnapshot base = samples::fullSnapshot();
    CoreStateSnapshot acked = base;
    acked.ackedClientSeq += 1;
    EXPECT_NE(acked, base);
    CoreStateSnapshot reordered = base;
    // Needs two different exempt keys in the sample. The contents stay the same and only the order
    // changes, which is enough to make the snapshots unequal.
    std::swap(reordered.duckingExemptKeys[0], reordered.duckingExemptKeys[1]);
    EXPECT_NE(reordered, base);
    CoreStateSnapshot momentary = base;
    momentary.isMomentaryBypassed = false;
    EXPECT_NE(momentary, base);
    CoreStateSnapshot zero = base;
    zero.duckingDepthDB = 0.0;
    CoreStateSnapshot negativeZero = base;
    negativeZero.duckingDepthDB = -0.0;
    // The two zeros have different bit patterns but compare equal as numbers, so members are
    // compared by value and not as raw memory.
    EXPECT_EQ(zero, negativeZero);
}

TEST(CoreStateSnapshot, loginItemStatusAnswers) {
    const struct {
        LoginItemStatus status;
        bool enabledOrPending, refresh;
    } cases[] = {
        {LoginItemStatus::enabled, true, false},
        {LoginItemStatus::requiresApproval, true, true},
        {LoginItemStatus::disabled, false, false},
        {LoginItemStatus::unavailable, false, false},
    };
    // `requiresApproval` is the one status that answers yes to both questions. `enabled` counts as
    // on but needs no refresh, and the other two answer no twice.
    for (const auto& c : cases) {
        EXPECT_EQ(isEnabledOrPendingApproval(c.status), c.enabledOrPending) << json::toRaw(c.status);
        EXPECT_EQ(shouldRefreshOnUIActivation(c.status), c.refresh) << json::toRaw(c.status);
    }
}

TEST(CoreStateSnapshot, invariantsTieGenerationsToKeysLoginFlagToStatusAndForbidZeroErrors) {
    // The rules behind the rows: a key list is empty exactly when its generation is 0, the login
    // flag agrees with the status, and an entry in the error map is never 0. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers.
    const struct {
        const char* what;
        void (*change)(CoreStateSnapshot&);
        bool holds;
    } cases[] = {
        {"as built", [](CoreStateSnapshot&) {}, true},
        {"empty main keys, generation 0", [](CoreStateSnapshot& s) { s.mainTapAppKeys.clear(), s.slotTopologyGeneration = 0; }, true},
        {"empty main keys, generation 5", [](CoreStateSnapshot& s) { s.mainTapAppKeys.clear(); }, false},
        {"main keys, generation 0", [](CoreStateSnapshot& s) { s.slotTopologyGeneration = 0; }, false},
        {"empty sidecar keys, generation 3", [](CoreStateSnapshot& s) { s.sidecarMeterAppKeys.clear(); }, false},
        {"sidecar keys, generation 0", [](CoreStateSnapshot& s) { s.sidecarSlotTopologyGeneration = 0; }, false},
        {"login flag against status", [](CoreStateSnapshot& s) { s.launchAtLoginStatus = LoginItemStatus::disabled; }, false},
        {"login flag off, unavailable", [](CoreStateSnapshot& s) {
             // Flag and status have to change together. The sample has the flag on, so changing
             // the status alone would break the agreement, as the row before shows.
             s.launchAtLoginStatus = LoginItemStatus::unavailable, s.launchAtLoginEnabled = false; }, true},
        {"a zero status", [](CoreStateSnapshot& s) { s.hotKeyRegistrationErrors["toggleAB"] = 0; }, false},
    };
    for (const auto& c : cases) {
        CoreStateSnapshot s = samples::fullSnapshot();
        c.change(s);
        EXPECT_EQ(s.keepsInvariants(), c.holds) << c.what;
    }
    EXPECT_TRUE(CoreStateSnapshot{}.keepsInvariants());
}

// Replaces the sample's presets with a library of a chosen size. Counting up from 10000000 keeps
// the ids distinct and equally long, so the encoded size grows evenly with the number of presets.
CoreStateSnapshot snapshotWithLibrary(int presetCount, int bandsEach) {
    CoreStateSnapshot s = samples::fullSnapshot();
    s.presets.clear();
    for (int i = 0; i < presetCount; ++i)
        s.presets.push_back(NamedPreset{"user_" + std::to_string(10000000 + i), "Preset " + std::to_string(i), false,
                                        samples::preset(bandsEach)});
    return s;
}

TEST(SnapshotBudget, theFullLibraryWouldPassTheFrameLimitAndTheBudgetCatchesItFirst) {
    // The budget has to be the smaller number, or a snapshot could be too large for a frame before
    // the check reports it.
    static_assert(kSnapshotByteBudget < kMaxFramePayloadBytes);
    // 512 presets with 32 bands are 16384 bands. Spread over the 2097152 bytes named in the notice
    // below, that leaves 128 bytes per band, less than one band takes with its id, name and
    // numbers.
    const CoreStateSnapshot largest = snapshotWithLibrary(512, 32);
    const auto size = encodedSnapshotMessageSize(largest);
    ASSERT_TRUE(size.ok());
    EXPECT_GT(*size, kMaxFramePayloadBytes) << "the library's limits allow an unsendable snapshot";
    EXPECT_TRUE(exceedsSnapshotBudget(largest));

    const CoreStateSnapshot typical = snapshotWithLibrary(20, 10);
    EXPECT_FALSE(exceedsSnapshotBudget(typical));
}

TEST(SnapshotBudget, measuresTheWholeMessageAndIgnoresUnencodableSnapshots) {
    const CoreStateSnapshot s = samples::fullSnapshot();
    const auto message = json::encode(CoreToUIMessage(CoreToUIMessage::Snapshot{s}));
    ASSERT_TRUE(message.ok());
    // The measured size includes the message object around the snapshot, since that is what
    // travels in the frame.
    EXPECT_EQ(encodedSnapshotMessageSize(s).value(), message->size());

    // Too large and unencodable at once. There is no size to compare, so the budget check answers
    // false, and a false answer therefore does not promise that the snapshot can be sent.
    CoreStateSnapshot broken = snapshotWithLibrary(512, 32);
    broken.currentSampleRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(encodedSnapshotMessageSize(broken).ok());
    EXPECT_FALSE(exceedsSnapshotBudget(broken));
}

TEST(SnapshotBudget, anUnsendableSnapshotIsReportedOnce) {
    UnsendableSnapshotNotice notice;
    const auto first = notice.lineFor(2'200'000);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, "Error: Snapshot of 2200000 bytes exceeds the 2097152-byte frame limit; the UI keeps its last state");
    // The notice keeps state between calls. After the first line it returns nothing, even for a
    // different size, so repeated snapshots do not fill the log.
    EXPECT_FALSE(notice.lineFor(2'300'000).has_value());
}

} // namespace
