#include "MixerRowFixture.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Mixer/Model/AppRowState.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

AudioAppInfo app(std::string key, bool playing = true, bool recent = false) { return test::testApp(key, playing, recent); }

struct RowFixture : test::MixerStoreFixture {
    template <class C> const C& sentAs(size_t i) const { return *MixerStoreFixture::sentAs<C>(i); }
    void storeRule(const AudioAppInfo& a, double volume, bool muted, std::optional<bool> excluded = std::nullopt) {
        AppMixerRule r = AppMixerRule::defaultRule(a.appKey, a.displayName);
        r.volume = volume;
        r.isMuted = muted;
        r.isExcludedFromProcessing = excluded;
        MixerStoreFixture::storeRule(r);
    }
};

} // namespace

TEST_F(RowFixture, SetAppVolumeClampsAndSnapsOntoUnity) {
    const auto a = app("com.example.player");
    struct Case {
        double given, sentVolume;
    };
    for (const Case c : {Case{1.02, 1.0}, {0.97, 0.97}, {2.5, 2.0}, {-1, 0}, {0.976, 1.0}}) {
        sent.clear();
        store.setAppVolume(c.given, a);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_DOUBLE_EQ(sentAs<UICommand::SetAppVolume>(0).volume, c.sentVolume) << c.given;
        EXPECT_DOUBLE_EQ(store.mixerRule(a).volume, c.sentVolume) << c.given;
        EXPECT_EQ(store.clientSeqState().pendingLocalEditSeq(), sent[0].clientSeq);
    }
}

TEST_F(RowFixture, OnlyAnAudibleVolumeUnmutes) {
    const auto a = app("com.example.player");
    storeRule(a, 0.5, true);
    store.setAppVolume(0.004, a);
    EXPECT_TRUE(store.mixerRule(a).isMuted);
    sent.clear();
    store.setAppVolume(0.3, a);
    EXPECT_FALSE(store.mixerRule(a).isMuted);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<UICommand::SetAppVolume>(sent[0].command.value));
}

TEST_F(RowFixture, ResetUnmutesFirstWhenTheCapturedRuleIsMuted) {
    const auto a = app("com.example.player");
    storeRule(a, 0.4, true);
    resetAppVolume(store, a, store.mixerRule(a));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<UICommand::ToggleAppMute>(sent[0].command.value));
    EXPECT_DOUBLE_EQ(sentAs<UICommand::SetAppVolume>(1).volume, 1.0);
    EXPECT_EQ(sent[1].clientSeq, sent[0].clientSeq + 1);
    EXPECT_FALSE(store.mixerRule(a).isMuted);

    sent.clear();
    resetAppVolume(store, a, store.mixerRule(a));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<UICommand::SetAppVolume>(sent[0].command.value));
}

TEST_F(RowFixture, VolumePercentRoundsHalvesUpAndANonFiniteVolumeShowsUnity) {
    const auto a = app("com.example.player");
    storeRule(a, 0.125, false);
    EXPECT_EQ(appRowValues(store, a).volumePercent, 13);
    storeRule(a, std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_EQ(appRowValues(store, a).volumePercent, 100);
    EXPECT_FALSE(appRowValues(store, a).isSilenced);
    storeRule(a, 0.004, false);
    EXPECT_TRUE(appRowValues(store, a).isSilenced);
}

TEST_F(RowFixture, OpacityFollowsSoloFocusAndProcessing) {
    const auto soloed = app("com.example.solo");
    const auto other = app("com.example.other");
    const auto recent = app("com.example.recent", false, true);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloAppKey = soloed.appKey; });
    EXPECT_DOUBLE_EQ(appRowValues(store, other).rowOpacity, 0.45);
    EXPECT_DOUBLE_EQ(appRowValues(store, soloed).rowOpacity, 1.0);

    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.soloAppKey = std::nullopt;
        s.focusAppKey = soloed.appKey;
    });
    EXPECT_DOUBLE_EQ(appRowValues(store, other).rowOpacity, 0.62);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.focusAppKey = std::nullopt; });
    EXPECT_DOUBLE_EQ(appRowValues(store, recent).rowOpacity, 0.84);

    test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
        core.isOn = false;
        core.soloAppKey = soloed.appKey;
    });
    EXPECT_DOUBLE_EQ(appRowValues(store, other).rowOpacity, 0.62);
    storeRule(recent, 1, false, true);
    EXPECT_DOUBLE_EQ(appRowValues(store, recent).rowOpacity, 0.84);
    storeRule(recent, 1, false, true);
    auto pinned = store.mixerRules();
    pinned[recent.appKey].isPinned = true;
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.mixerRules = pinned; });
    EXPECT_DOUBLE_EQ(appRowValues(store, recent).rowOpacity, 1.0);
}

TEST_F(RowFixture, AnExcludedAppIsNeverSoloedFocusedOrSilenced) {
    const auto direct = app("com.example.direct");
    storeRule(direct, 1, false, true);
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.soloAppKey = direct.appKey;
        s.focusAppKey = direct.appKey;
    });
    const AppRowValues v = appRowValues(store, direct);
    EXPECT_FALSE(v.isSoloed || v.isFocused || v.isSilencedBySolo || v.isBehindFocus);
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.soloAppKey = "com.example.else"; });
    EXPECT_FALSE(appRowValues(store, direct).isSilencedBySolo);
}

TEST_F(RowFixture, UnderASoloNoRowIsBehindFocus) {
    const auto a = app("com.example.a");
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.soloAppKey = "com.example.b";
        s.focusAppKey = "com.example.c";
    });
    EXPECT_FALSE(appRowValues(store, a).isBehindFocus);
    EXPECT_FALSE(appRowValues(store, app("com.example.c")).isFocused);
}

TEST_F(RowFixture, PinningTogglesBetweenTrueAndUnset) {
    const auto a = app("com.example.player");
    store.toggleAppPinned(a);
    EXPECT_EQ(store.mixerRules().at(a.appKey).isPinned, std::optional<bool>(true));
    EXPECT_TRUE(isAppPinned(store, a));
    store.toggleAppPinned(a);
    EXPECT_FALSE(store.mixerRules().count(a.appKey));
    EXPECT_EQ(store.mixerRule(a).isPinned, std::nullopt);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<UICommand::ToggleAppPinned>(sent[1].command.value));
}

TEST_F(RowFixture, TheSystemGroupIsNeverPinnedOrExcludedByTheRows) {
    AudioAppInfo system = app(std::string(AudioAppInfo::systemGroupKey));
    system.isSystemGroup = true;
    store.toggleAppPinned(system);
    store.toggleAppExcluded(system);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(isAppPinned(store, system));

    const auto a = app("com.example.player");
    store.toggleAppExcluded(a);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentAs<UICommand::ToggleAppExcluded>(0).appKey, a.appKey);
    EXPECT_TRUE(store.mixerRules().empty());
}
