/*
 * Checks the records for devices, apps and per-app rules, along with the small state machines and
 * validators that work on them. The record tests cover JSON presence rules and values derived from
 * fields, such as gain and symbol. The sticky tracker and the peak hysteresis are fed successive
 * updates with explicit times, so each call depends on the state left by the one before. The
 * catalog and partition tests are plain tables over stateless functions.
 */
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/DirectExclusionCatalog.hpp"
#include "TavrixShared/Model/LivePeakVisibilityHysteresis.hpp"
#include "TavrixShared/Model/StickyAppRecencyTracker.hpp"
#include "TavrixShared/Model/TopologyPartitionValidator.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace tavrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds an app with a name derived from its key, so "com.a" is called "com.a name". Fields not
// set here keep their defaults; tests that need the system group set that flag themselves.
AudioAppInfo app(const std::string& key, bool running, std::optional<std::string> path = {}) {
    AudioAppInfo a;
    a.appKey = key;
    a.displayName = key + " name";
    a.bundlePath = std::move(path);
    a.isRunningOutput = running;
    return a;
}

} // namespace

TEST(AudioDevice, SymbolByFirstMatchingRule) {
    struct Row {
        uint32_t transport;
        bool headphones, builtIn;
        const char* symbol;
    };
    // The rows depend on rule order. An aggregate gets the double speaker even when flagged as
    // headphones and built-in, and headphones win over built-in. The transport type decides after
    // that, with a plain speaker as the fallback.
    const Row rows[] = {
        {TransportType::aggregate, true, true, "hifispeaker.2.fill"},
        {fourCharCode("bltn"), true, true, "headphones"},
        {fourCharCode("bltn"), false, true, "hifispeaker.fill"},
        {TransportType::virtualDevice, false, false, "waveform.circle"},
        {TransportType::hdmi, false, false, "display"},
        {TransportType::displayPort, false, false, "display"},
        {TransportType::usb, false, false, "cable.connector"},
        {TransportType::thunderbolt, false, false, "cable.connector"},
        {TransportType::airPlay, false, false, "airplayaudio"},
        {fourCharCode("blue"), false, false, "speaker.wave.2.fill"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.symbol);
        AudioDeviceInfo d;
        d.transportType = r.transport;
        d.isHeadphones = r.headphones;
        d.isBuiltIn = r.builtIn;
        EXPECT_EQ(d.symbolName(), r.symbol);
    }
    // The code is the four characters "usb " packed with the first in the highest byte: 0x75736220
    // is 1970496032. The trailing space is part of it.
    EXPECT_EQ(TransportType::usb, 1970496032u);
}

TEST(AudioDevice, JsonHasEveryKeyRequired) {
    const std::string text = R"({"id":73,"uid":"USB-1","name":"Interface","sampleRate":96000,"isBluetooth":false,)"
                             R"("isBuiltIn":false,"transportType":1970496032,"isHeadphones":false})";
    auto d = json::parse<AudioDeviceInfo>(text);
    ASSERT_TRUE(d.ok());
    EXPECT_TRUE(d->isUSB());
    // Both sides are compared as parsed values, so number formatting does not matter.
    EXPECT_EQ(*json::parseText(*json::encode(*d)), *json::parseText(text));
    auto missing = *json::parseText(text);
    missing.erase("isHeadphones");
    EXPECT_FALSE(json::decode<AudioDeviceInfo>(missing).ok());
}

TEST(AudioApp, OptionalRecentFlagAndBundlePath) {
    // An absent isRecentlyActive reads as false and is written out afterwards, while an absent
    // bundlePath stays out of the output. Process ids are signed, so -1 is accepted.
    auto a = json::parse<AudioAppInfo>(R"({"appKey":"com.x","displayName":"X","isSystemGroup":false,)"
                                       R"("isRunningOutput":true,"isRunningInput":false,"processObjectIDs":[3,4],"pids":[-1]})");
    ASSERT_TRUE(a.ok());
    EXPECT_FALSE(a->isRecentlyActive);
    EXPECT_FALSE(a->bundlePath);
    EXPECT_EQ(a->processObjectIDs, (std::vector<uint32_t>{3, 4}));
    const std::string out = *json::encode(*a);
    EXPECT_EQ(out.find("bundlePath"), std::string::npos);
    EXPECT_NE(out.find(R"("isRecentlyActive":false)"), std::string::npos);
    // This document differs by its missing pids, which are required even though the list may be
    // empty.
    EXPECT_FALSE(json::parse<AudioAppInfo>(R"({"appKey":"com.x","displayName":"X","isSystemGroup":false,)"
                                           R"("isRunningOutput":true,"isRunningInput":false,"processObjectIDs":[]})")
                     .ok());
}

TEST(AppMixerRuleJson, OptionalsAreWrittenOnlyWhenPresent) {
    // A default rule writes its four required keys and nothing else, and a whole volume prints as
    // 1, not 1.0. An optional that is set must survive the round trip.
    auto rule = AppMixerRule::defaultRule("com.x", "X");
    EXPECT_EQ(*json::encode(rule), R"({"appKey":"com.x","displayName":"X","volume":1,"isMuted":false})");
    rule.toneTrim = AppToneTrim{1, 2, 3};
    rule.isPinned = true;
    EXPECT_EQ(*json::parse<AppMixerRule>(*json::encode(rule)), rule);
    EXPECT_FALSE(json::parse<AppMixerRule>(R"({"appKey":"com.x","displayName":"X","volume":1})").ok());
}

TEST(AppMixerRuleState, CustomizedAndActiveRules) {
    struct Row {
        const char* what;
        double volume;
        bool muted;
        std::optional<std::string> route;
        std::optional<bool> excluded;
        std::optional<AppToneTrim> trim;
        std::optional<bool> pinned;
        bool customized, activeAudio, activeTrim;
    };
    // Volume counts as changed beyond a small tolerance: 1.004 does not, 1.006 does, and NaN
    // counts as unchanged. A pin customizes a rule without affecting audio. Exclusion customizes
    // it too, but switches off the active audio and trim states even when mute and a trim are set.
    // An exclusion stored as false is no customization.
    const Row rows[] = {
        {"default", 1, false, {}, {}, {}, {}, false, false, false},
        {"volume 1.004", 1.004, false, {}, {}, {}, {}, false, false, false},
        {"volume 1.006", 1.006, false, {}, {}, {}, {}, true, true, false},
        {"volume NaN", kNaN, false, {}, {}, {}, {}, false, false, false},
        {"pinned only", 1, false, {}, {}, {}, true, true, false, false},
        {"kept in explicitly", 1, false, {}, false, {}, {}, false, false, false},
        {"excluded and muted", 1, true, {}, true, AppToneTrim{3, 0, 0}, {}, true, false, false},
        {"routed", 1, false, "USB-1", {}, {}, {}, true, true, false},
        {"trim below dead zone", 1, false, {}, {}, AppToneTrim{0.04, 0, 0}, {}, false, false, false},
        {"trim rounded up", 1, false, {}, {}, AppToneTrim{0.06, 0, 0}, {}, true, true, true},
        {"trim NaN", 1, false, {}, {}, AppToneTrim{kNaN, 0, 0}, {}, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        AppMixerRule rule{"k", "K", r.volume, r.muted, r.route, r.excluded, r.trim, r.pinned};
        EXPECT_EQ(rule.isCustomized(), r.customized);
        EXPECT_EQ(rule.hasActiveAudioRule(), r.activeAudio);
        EXPECT_EQ(rule.hasActiveToneTrim(), r.activeTrim);
    }
    // Each trim band is cleaned on its own: NaN becomes 0, 13 is limited to 12, and 0.04 falls
    // into the dead zone.
    EXPECT_EQ((AppMixerRule{"k", "K", 1, false, {}, {}, AppToneTrim{kNaN, 13, 0.04}, {}}.effectiveToneTrim()),
              (AppToneTrim{0, 12, 0}));
}

TEST(AppMixerRuleState, GainTaperFromSliderPosition) {
    struct Row {
        double volume;
        bool muted;
        float gain;
    };
    // Up to unity the expected gains fit (5v² - 2v³) / 3, so 0.5 gives (1.25 - 0.25) / 3 = 1/3.
    // Above unity, with x = v - 1, they fit 1 + (4x - x²) / 3, so 1.5 gives 1.5833. A volume of
    // 2.5 is held at 2, but infinity and NaN give silence, as do mute, negative values and 0.001.
    const Row rows[] = {
        {0.25, false, 0.09375f},  {0.5, false, 1.0f / 3.0f}, {1, false, 1},      {1.5, false, 1.5833334f},
        {2.5, false, 2},          {2, false, 2},             {0.001, false, 0},  {0.002, false, 6.6613e-6f},
        {kNaN, false, 0},         {std::numeric_limits<double>::infinity(), false, 0},
        {1, true, 0},             {-1, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.volume);
        AppMixerRule rule = AppMixerRule::defaultRule("k", "K");
        rule.volume = r.volume;
        rule.isMuted = r.muted;
        // The tolerance is one millionth of the expected gain, with a floor of 1e-9 so that rows
        // expecting zero still have some margin.
        EXPECT_NEAR(rule.effectiveLinearGain(), r.gain, 1e-6f * std::max(r.gain, 1e-3f));
    }
    // Equal slope (4/3) on both sides of unity.
    auto gainAt = [](double v) {
        AppMixerRule rule = AppMixerRule::defaultRule("k", "K");
        rule.volume = v;
        return static_cast<double>(rule.effectiveLinearGain());
    };
    // The difference over a step of 0.001 carries float rounding and some curvature of the taper,
    // so the slope is compared within 2e-3. A kink at unity would make the slider feel uneven
    // there.
    EXPECT_NEAR((gainAt(1) - gainAt(0.999)) / 0.001, 4.0 / 3.0, 2e-3);
    EXPECT_NEAR((gainAt(1.001) - gainAt(1)) / 0.001, 4.0 / 3.0, 2e-3);
}

TEST(StickyTracker, StoppedAppsStayTwentySeconds) {
    StickyAppRecencyTracker t;
    AudioAppInfo system = app("__system__", true);
    system.isSystemGroup = true;
    // The running app is remembered but not yet sticky. The system group and an app that was never
    // seen running are not stored, which leaves one entry.
    EXPECT_TRUE(t.update({app("com.a", true, "/A.app"), system, app("com.silent", false)}, 90).stickyEntries.empty());
    EXPECT_EQ(t.entries().size(), 1u);

    // The stop time is that of the first update that finds the app not running, here 100 and not
    // the last running time of 90. The deadline is therefore 100 + 20 = 120, and the known path is
    // still available.
    auto r = t.update({}, 100);
    ASSERT_EQ(r.stickyEntries.count("com.a"), 1u);
    EXPECT_EQ(r.stickyEntries.at("com.a").bundlePath, "/A.app");
    EXPECT_EQ(r.nextExpiryDeadline, 120);

    // Listed but silent keeps the first stop time; a new name replaces the stored one.
    AudioAppInfo renamed = app("com.a", false);
    renamed.displayName = "A2";
    r = t.update({renamed}, 119.9);
    EXPECT_EQ(r.stickyEntries.at("com.a").displayName, "A2");
    EXPECT_EQ(r.nextExpiryDeadline, 120);

    // The deadline itself already counts as expired: at 119.9 the app was sticky, at 120 its entry
    // is deleted as well.
    r = t.update({}, 120);
    EXPECT_TRUE(r.stickyEntries.empty());
    EXPECT_FALSE(r.nextExpiryDeadline);
    EXPECT_TRUE(t.entries().empty());
}

TEST(StickyTracker, RunningAgainClearsTheStopAndKeepsTheKnownPath) {
    StickyAppRecencyTracker t;
    (void)t.update({app("com.a", true, "/A.app"), app("com.b", true)}, 0);
    (void)t.update({}, 5);
    // com.a runs again without a path, so its stop time is cleared and the stored path is kept.
    // com.b is still silent from its stop at 5, and being listed at 10 does not move its deadline
    // of 25.
    auto r = t.update({app("com.a", true), app("com.b", false)}, 10);
    EXPECT_EQ(r.stickyEntries.count("com.a"), 0u);
    EXPECT_EQ(t.entries().at("com.a").bundlePath, "/A.app");
    EXPECT_FALSE(t.entries().at("com.a").stoppedAtUptime);
    EXPECT_EQ(r.nextExpiryDeadline, 25);
    t.remove("com.b");
    // After com.b is removed, com.a stops at 11 and becomes sticky again, which shows that an
    // entry can go through several stops.
    EXPECT_TRUE(t.update({}, 11).stickyEntries.count("com.a"));
    t.reset();
    EXPECT_TRUE(t.entries().empty());
}

TEST(PeakHysteresis, OnAndOffThresholdsWithHoldTime) {
    LivePeakVisibilityHysteresis h;
    // update returns whether visibility changed, not whether something is audible. The peak must
    // exceed the on threshold, so exactly 0.015 does not switch the app on.
    EXPECT_FALSE(h.update({{"com.a", 0.015f}}, 9));
    EXPECT_TRUE(h.update({{"com.a", 0.0151f}, {"__system__", 0.5f}}, 9.5));
    EXPECT_TRUE(h.hasLiveSystemGroupAudio());
    // The system group has its own flag and stays out of the set of app keys.
    EXPECT_EQ(h.livePeakingAppKeys(), (std::set<std::string>{"com.a"}));

    // The peak drops below the off threshold at 10, which starts the hold. At 11.4 it has lasted
    // 1.4 seconds; at 11.5 the full 1.5 have passed and the app is switched off. The system group
    // remains live throughout.
    EXPECT_FALSE(h.update({{"com.a", 0.004f}, {"__system__", 0.5f}}, 10));
    EXPECT_FALSE(h.update({{"com.a", 0.004f}, {"__system__", 0.5f}}, 11.4));
    EXPECT_TRUE(h.update({{"com.a", 0.004f}, {"__system__", 0.5f}}, 11.5));
    EXPECT_TRUE(h.livePeakingAppKeys().empty());
    EXPECT_TRUE(h.hasAnyActive());

    // A peak between the thresholds restarts the hold; a missing key counts as silent.
    LivePeakVisibilityHysteresis g;
    (void)g.update({{"com.b", 0.5f}}, 0);
    (void)g.update({{"com.b", 0.004f}}, 10);
    EXPECT_FALSE(g.update({{"com.b", 0.006f}}, 11));
    EXPECT_FALSE(g.update({}, 12));
    // NaN counts as silent and does not restart the hold, which began at 12 after the restart at
    // 11. It ends at 12 + 1.5 = 13.5.
    EXPECT_FALSE(g.update({{"com.b", std::numeric_limits<float>::quiet_NaN()}}, 13.4));
    EXPECT_TRUE(g.update({}, 13.5));
    // reset reports whether it cleared something live. By now com.b is off, so the answer is
    // false.
    EXPECT_FALSE(g.reset());
}

TEST(PeakHysteresis, ConstructionOrdersThresholdsAndClampsHold) {
    // An off threshold above the on threshold is lowered to it, here from 0.02 to 0.01, because
    // otherwise a peak between the two would satisfy both conditions. A negative or NaN hold
    // becomes 0.
    LivePeakVisibilityHysteresis h(0.01f, 0.02f, -1);
    EXPECT_EQ(h.onThreshold(), 0.01f);
    EXPECT_EQ(h.offThreshold(), 0.01f);
    EXPECT_EQ(h.holdOffSeconds(), 0);
    EXPECT_EQ(LivePeakVisibilityHysteresis(0.1f, 0.01f, kNaN).holdOffSeconds(), 0);
    LivePeakVisibilityHysteresis live;
    (void)live.update({{"k", 1.0f}}, 0);
    EXPECT_TRUE(live.reset());
    EXPECT_FALSE(live.hasAnyActive());
}

TEST(ExclusionCatalog, KnownProductionAndCallApplications) {
    EXPECT_EQ(DirectExclusionCatalog::dawBundleIDs().size(), 22u);
    EXPECT_EQ(DirectExclusionCatalog::voipBundleIDs().size(), 18u);
    EXPECT_EQ(DirectExclusionCatalog::allKnownBundleIDs().size(), 40u);
    // The combined list has the 22 production entries first, so index 22 is the first call
    // application. The total of 40 is the sum of both lists.
    EXPECT_EQ(DirectExclusionCatalog::allKnownBundleIDs()[22], "com.apple.facetime");
    struct Row {
        const char* key;
        bool known;
    };
    // Matching ignores case and accepts a known id followed by a dot and more text, such as a
    // helper process. Extra characters without the dot do not match (logic101), nor does a
    // shortened id.
    const Row rows[] = {
        {"Com.Apple.LOGIC10", true},       {"com.apple.logic10.helper", true}, {"com.apple.logic101", false},
        {"com.steinberg.cubase13", true},  {"us.zoom.xos", true},              {"com.apple.music", false},
        {"", false},                       {"__system__", false},              {"com.apple.logic", false},
        {"org.telegram.desktop.x", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(DirectExclusionCatalog::isKnownDAWOrVoIP(r.key), r.known);
    }
}

TEST(ExclusionCatalog, ExplicitChoiceWinsOverAutomaticExclusion) {
    using DirectExclusionCatalog::isExcluded;
    // Without a stored choice, the flag decides whether a known application is excluded. A stored
    // true or false overrides it in both directions.
    EXPECT_FALSE(isExcluded(std::nullopt, "us.zoom.xos", false));
    EXPECT_TRUE(isExcluded(std::nullopt, "us.zoom.xos", true));
    auto rule = AppMixerRule::defaultRule("us.zoom.xos", "Zoom");
    rule.isExcludedFromProcessing = false;
    EXPECT_FALSE(isExcluded(rule, "us.zoom.xos", true));
    rule.isExcludedFromProcessing = true;
    EXPECT_TRUE(isExcluded(rule, "com.apple.music", false));
    // The system group is not excluded, even with an explicit rule and the flag both set.
    EXPECT_FALSE(isExcluded(rule, "__system__", true));
}

TEST(TopologyPartition, SlotsRoutedAndExcludedSetsMustBeDisjoint) {
    using TopologyPartitionValidator::verifyDisjointPartition;
    const uint32_t self = 1;
    struct Row {
        const char* what;
        std::vector<std::vector<uint32_t>> slots;
        std::set<uint32_t> routed, excluded, rest;
        bool ok;
    };
    // The rest set lists the ids kept out of the rest tap. It must contain self and every id in a
    // slot, routed or excluded, or that audio would be captured twice. Each id may appear in one
    // place, and self in none of the three groups.
    const Row rows[] = {
        {"all empty", {}, {}, {}, {self}, true},
        {"rest lacks self", {}, {}, {}, {}, false},
        {"clean partition", {{10, 11}, {12}}, {20}, {30}, {self, 10, 11, 12, 20, 30}, true},
        {"same id in two slots", {{10}, {10}}, {}, {}, {self, 10}, false},
        {"same id twice in one slot", {{10, 10}}, {}, {}, {self, 10}, false},
        {"slot holds self", {{self}}, {}, {}, {self}, false},
        {"routed and excluded overlap", {}, {20}, {20}, {self, 20}, false},
        {"slot also routed", {{20}}, {20}, {}, {self, 20}, false},
        {"slot not kept out of rest tap", {{10}}, {}, {}, {self}, false},
        {"excluded not kept out of rest tap", {}, {}, {30}, {self}, false},
        {"routed holds self", {}, {self}, {}, {self}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(verifyDisjointPartition(r.slots, r.routed, r.excluded, self, r.rest), r.ok);
    }
}
