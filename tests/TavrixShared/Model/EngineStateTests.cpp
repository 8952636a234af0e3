/*
 * Pins how an engine state is shown, classified and stored. The label tests build the expected
 * line from localized words plus fixed punctuation, the processing test runs over one state of
 * each kind, and the JSON tests cover both directions and then malformed input. In JSON a state is
 * an object with exactly one key, the case name, whose value holds the payload.
 */
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {
const AppLanguage kLang = AppLanguage::en;
// Expected words come from the same lookup as the label, so rewording a translation does not break
// these tests; they fix the layout around the words.
std::string tr(L10nKey k) { return L10n::tr(k, kLang); }
} // namespace

TEST(EngineStateLabel, StatusLineOfEveryCase) {
    using S = EngineState;
    struct Row {
        EngineState state;
        std::string line;
    };
    // The rate is shown in kHz with one decimal, so 44100 becomes 44.1. The routed count is added
    // only when positive: 1 gives "+1", while 0 and -3 add nothing. An empty error message still
    // leaves the colon and space.
    const Row rows[] = {
        {S::Off{}, tr(L10nKey::statusOff)},
        {S::Active{"Speakers", 48000, 0}, "Speakers \u2022 48.0 kHz"},
        {S::Active{"Speakers", 48000, 1}, "Speakers \u2022 48.0 kHz +1"},
        {S::Active{"Speakers", 48000, -3}, "Speakers \u2022 48.0 kHz"},
        {S::Active{"USB", 44100, 2}, "USB \u2022 44.1 kHz +2"},
        {S::Active{"USB", 352800, 0}, "USB \u2022 352.8 kHz"},
        {S::Sleeping{"Speakers"}, tr(L10nKey::statusSleep) + " \u2022 Speakers"},
        {S::Standby{"Speakers"}, tr(L10nKey::statusDirect) + " \u2022 Speakers"},
        {S::CallBypass{"Headset"}, tr(L10nKey::statusCall) + " \u2022 Headset"},
        {S::ExclusiveBypass{"USB"}, tr(L10nKey::statusExclusiveBypass) + " \u2022 USB"},
        {S::SurroundBypass{"HDMI", 6},
         tr(L10nKey::statusSurroundBypass) + " (" + formatLocalized(L10nKey::channelsShortFormat, kLang, int64_t{6}) +
             ") \u2022 HDMI"},
        {S::PermissionSuspectedSilentTap{"Speakers"}, tr(L10nKey::statusSilentTapWarning) + " \u2022 Speakers"},
        {S::Error{""}, tr(L10nKey::statusError) + ": "},
        {S::Error{"boom"}, tr(L10nKey::statusError) + ": boom"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(r.state.localizedLabel(kLang), r.line);
    }
}

TEST(EngineStateLabel, OnlyActiveAndSilentTapCountAsProcessing) {
    using S = EngineState;
    const EngineState states[] = {S::Off{},           S::Active{"a", 1, 0}, S::Sleeping{"a"},
                                  S::Standby{"a"},    S::CallBypass{"a"},   S::ExclusiveBypass{"a"},
                                  S::SurroundBypass{"a", 6}, S::PermissionSuspectedSilentTap{"a"}, S::Error{"x"}};
    for (const auto& s : states)
        EXPECT_EQ(s.isProcessingOrMonitoringAudio(), s.is<S::Active>() || s.is<S::PermissionSuspectedSilentTap>())
            << s.value.index();
    // The loop decides what to expect through is<>, so these two name the states by index: 1 is
    // Active and 7 is the silent tap. Reordering the array means changing them.
    EXPECT_TRUE(states[1].isProcessingOrMonitoringAudio());
    EXPECT_TRUE(states[7].isProcessingOrMonitoringAudio());
}

TEST(EngineStateJson, OneCaseKeyWithItsPayload) {
    using S = EngineState;
    struct Row {
        EngineState state;
        const char* text;
    };
    // Encoded text is compared character by character, so the order of payload keys and the lack
    // of spaces matter. The unnamed error payload is stored under "_0".
    const Row rows[] = {
        {S::Off{}, R"({"off":{}})"},
        {S::Active{"Speakers", 44100, 2}, R"({"active":{"deviceName":"Speakers","sampleRate":44100,"routedCount":2}})"},
        {S::SurroundBypass{"HDMI", 6}, R"({"surroundBypass":{"deviceName":"HDMI","channelCount":6}})"},
        {S::PermissionSuspectedSilentTap{"Mic"}, R"({"permissionSuspectedSilentTap":{"deviceName":"Mic"}})"},
        {S::Standby{"Speakers"}, R"({"standby":{"deviceName":"Speakers"}})"},
        {S::Error{"boom"}, R"({"error":{"_0":"boom"}})"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Both directions are checked against the literal, so a change made to writer and reader
        // alike is still noticed.
        EXPECT_EQ(*json::encode(r.state), r.text);
        EXPECT_EQ(*json::parse<EngineState>(r.text), r.state);
    }
}

TEST(EngineStateJson, MalformedCasesFail) {
    auto twoKeys = json::parse<EngineState>(R"({"off":{},"active":{"deviceName":"a","sampleRate":1,"routedCount":0}})");
    ASSERT_FALSE(twoKeys.ok());
    // The message is part of what is pinned, so the key count must be what fails here, not a later
    // payload error.
    EXPECT_EQ(twoKeys.error().description(), "Invalid number of keys found, expected one.");
    // A key that names no case still counts: the state is exactly one key.
    for (const char* text : {R"({"off":{},"unrelated":1})", R"({"unrelated":{},"error":{"_0":"boom"}})"}) {
        SCOPED_TRACE(text);
        auto extraKey = json::parse<EngineState>(text);
        ASSERT_FALSE(extraKey.ok());
        EXPECT_EQ(extraKey.error().description(), "Invalid number of keys found, expected one.");
    }
    // In order: no key, an unknown case, a wrong payload key, a missing routedCount, a fractional
    // count, a number as device name, and a bare string in place of an object.
    const char* bad[] = {
        R"({})",
        R"({"paused":{}})",
        R"({"error":{"message":"boom"}})",
        R"({"active":{"deviceName":"a","sampleRate":1}})",
        R"({"active":{"deviceName":"a","sampleRate":1,"routedCount":1.5}})",
        R"({"sleeping":{"deviceName":3}})",
        R"("off")",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::parse<EngineState>(text).ok());
    }
}
