/*
 * Tests the per-application mixer rules: volume, mute, pin, exclusion, output route, tone trim,
 * solo and focus. Commands change the controller's rule map, and the tests check that map, the
 * copy pushed to the engine and the number of notifications. The recurring principle is that a
 * rule holding nothing but defaults is removed, so a missing entry means default behaviour. Solo,
 * focus and exclusion also affect one another, and the system group accepts only some of the
 * commands. The last test follows an application that quits until it leaves the list.
 */
#include "ControllerWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix::test {
namespace {

using World = StartedControllerWorld;

const std::string player = "com.example.player";
const std::string voice = "com.example.voice";
const std::string zoom = "us.zoom.xos";
const std::string systemKey{AudioAppInfo::systemGroupKey};

TEST(CoreControllerMixerRules, AnAppVolumeIsStoredOnlyWhenItDiffersFromUnity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double volume;
        bool mutedBefore;
        std::optional<double> stored;
        bool mutedAfter;
    } cases[] = {
        {1.02, false, std::nullopt, false}, {0.976, false, std::nullopt, false}, {1.03, false, 1.03, false},
        {nan, false, std::nullopt, false},  {5, false, 2.0, false},              {-1, true, 0.0, true},
        {0.5, true, 0.5, false},            {0.004, true, 0.004, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.volume);
        World w;
        auto& c = *w.controller;
        if (k.mutedBefore) w.command(UICommand::ToggleAppMute{player, "Player"});
        c.setAppVolume(player, "Player", k.volume);
        const auto it = c.state().mixerRules.find(player);
        // An entry must exist exactly when there is a volume or a mute to keep; with neither, the
        // remaining checks have nothing to look at.
        ASSERT_EQ(it != c.state().mixerRules.end(), k.stored.has_value() || k.mutedAfter);
        if (it == c.state().mixerRules.end()) continue;
        EXPECT_EQ(it->second.volume, k.stored.value_or(1.0));
        EXPECT_EQ(it->second.isMuted, k.mutedAfter);
        EXPECT_EQ(c.state().engine->state().inputs.mixer.rules, c.state().mixerRules) << "pushed";
    }
}

TEST(CoreControllerMixerRules, MutingTwiceLeavesNoRuleAndEachStoreNotifiesOnceAndSavesLater) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAppMute{player, "Player"});
    EXPECT_TRUE(c.state().mixerRules.at(player).isMuted);
    // The muted player needs a slot of its own, so the main tap restarts: the engine reports
    // the old slots gone before the store notifies.
    EXPECT_EQ(w.stateChanges, 2);
    // The advance runs the debounced save and also lets the restarted tap report its slots, which
    // accounts for the third notification.
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_TRUE(w.settings.load().mixer.rules.at(player).isMuted);
    EXPECT_EQ(w.stateChanges, 3) << "the restarted tap's slots";

    // Unmuting leaves the volume at unity and no other setting, so the entry goes away. The
    // counter has run on since the start: 2, then 3, now 4.
    w.command(UICommand::ToggleAppMute{player, "Player"});
    EXPECT_EQ(c.state().mixerRules.count(player), 0u);
    EXPECT_EQ(w.stateChanges, 4);
}

TEST(CoreControllerMixerRules, AVolumeCommandSwitchesTheEqualizerAndTheMixerOn) {
    World w;
    auto& c = *w.controller;
    // Both switches are turned off first, since a volume change is meant to be audible and
    // therefore has to turn on whatever would keep it from taking effect.
    c.setMixerEnabled(false);
    c.setEnabled(false);
    c.setAppVolume(player, "Player", 0.5);
    EXPECT_TRUE(c.state().isOn);
    EXPECT_TRUE(c.state().mixerEnabled);
}

TEST(CoreControllerMixerRules, PinningTogglesBetweenTrueAndUnsetNeverFalse) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAppPinned{player, "Player"});
    EXPECT_EQ(c.state().mixerRules.at(player).isPinned, true);
    // Unpinning clears the optional value and does not store false. A stored false would count as
    // a setting and keep an otherwise empty rule alive.
    w.command(UICommand::ToggleAppPinned{player, "Player"});
    EXPECT_EQ(c.state().mixerRules.count(player), 0u) << "unset, so nothing is left to store";
    w.resetCounts();
    w.command(UICommand::ToggleAppPinned{systemKey, "System"});
    EXPECT_EQ(c.state().mixerRules.count(systemKey), 0u);
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerMixerRules, TheSystemGroupRefusesRouteExclusionAndPin) {
    World w;
    auto& c = *w.controller;
    // None of these commands may leave a rule or notify. The key stands for a group and not for a
    // single application, yet solo further down does accept it.
    w.command(UICommand::SetAppOutputRoute{systemKey, "System", "Headphones"});
    w.command(UICommand::ToggleAppExcluded{systemKey, "System"});
    w.command(UICommand::ToggleAppPinned{systemKey, "System"});
    EXPECT_TRUE(c.state().mixerRules.empty());
    EXPECT_EQ(w.stateChanges, 0);
    EXPECT_FALSE(EQCoreControllerTestAccess::isAppExcluded(c, systemKey));

    w.command(UICommand::ToggleAppSolo{systemKey});
    EXPECT_EQ(c.state().soloAppKey, systemKey) << "the system group can be soloed";
}

TEST(CoreControllerMixerRules, ExcludingAListedCallAppBackInKeepsAnExplicitChoice) {
    World w;
    auto& c = *w.controller;
    // The list excludes this application without any rule. The engine's set leaves it out, because
    // the application is neither running nor has a rule.
    w.command(UICommand::ToggleAutoExcludeDAWVoIP{});
    ASSERT_TRUE(c.state().autoExcludeDAWVoIP);
    ASSERT_TRUE(EQCoreControllerTestAccess::isAppExcluded(c, zoom));
    EXPECT_EQ(c.state().engine->state().inputs.mixer.excludedAppKeys.count(zoom), 0u)
        << "not listed and without a rule";

    w.command(UICommand::ToggleAppExcluded{zoom, "Zoom"});
    ASSERT_EQ(c.state().mixerRules.count(zoom), 1u);
    // An explicit false is needed here. Just removing the rule would let the list exclude the
    // application again.
    EXPECT_EQ(c.state().mixerRules.at(zoom).isExcludedFromProcessing, false);
    EXPECT_FALSE(EQCoreControllerTestAccess::isAppExcluded(c, zoom));

    w.command(UICommand::ToggleAutoExcludeDAWVoIP{});
    // Setting unity volume changes nothing audible but makes the controller store the rule anew.
    // With the list off, an explicit false equals the default, so the entry is dropped.
    c.setAppVolume(zoom, "Zoom", 1.0);
    EXPECT_EQ(c.state().mixerRules.count(zoom), 0u) << "without the list the explicit false is the default";
}

TEST(CoreControllerMixerRules, ExcludingTheSoloedAppClearsSoloAndRouteForGood) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::SetAppOutputRoute{player, "Player", "Headphones"});
    w.command(UICommand::ToggleAppSolo{player});
    ASSERT_EQ(c.state().soloAppKey, player);
    // An excluded application is no longer processed, so it can keep neither its solo nor its
    // route.
    w.command(UICommand::ToggleAppExcluded{player, "Player"});
    EXPECT_FALSE(c.state().soloAppKey);
    EXPECT_FALSE(c.state().mixerRules.at(player).outputDeviceUID);
    EXPECT_EQ(c.makeDiagnosticsReport(false, false).report.excludedAppsCount, 1);
    EXPECT_EQ(c.state().engine->state().inputs.mixer.excludedAppKeys.count(player), 1u);

    // Bringing the application back restores neither of the two. The rule is then empty and
    // disappears, which shows that the earlier values were not kept aside.
    w.command(UICommand::ToggleAppExcluded{player, "Player"});
    EXPECT_FALSE(c.state().soloAppKey);
    EXPECT_EQ(c.state().mixerRules.count(player), 0u);
}

TEST(CoreControllerMixerRules, RoutingToTheDefaultOutputStoresNoRouteAndRoutingBringsAnAppBack) {
    World w;
    auto& c = *w.controller;
    // Choosing the device that is already the default is the same as having no route, so nothing
    // is stored.
    w.command(UICommand::SetAppOutputRoute{player, "Player", c.state().defaultOutputDeviceUID});
    EXPECT_EQ(c.state().mixerRules.count(player), 0u);

    w.command(UICommand::ToggleAppExcluded{voice, "Voice"});
    // A route needs processing to work, so setting one overrides the exclusion made just before.
    w.command(UICommand::SetAppOutputRoute{voice, "Voice", "Headphones"});
    EXPECT_EQ(c.state().mixerRules.at(voice).outputDeviceUID, "Headphones");
    EXPECT_FALSE(EQCoreControllerTestAccess::isAppExcluded(c, voice))
        << "a routed application is processed again";
}

TEST(CoreControllerMixerRules, AFlatTrimRemovesTheTrimWithoutSwitchingOn) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::SetAppToneTrim{player, "Player", AppToneTrim{3, 0, 0}});
    ASSERT_TRUE(c.state().mixerRules.at(player).toneTrim);
    c.setEnabled(false);
    // Gains of 0.04 and -0.03 are near enough to zero to count as flat, so the trim is removed.
    // Unlike a volume change, this leaves a switched-off equalizer off.
    w.command(UICommand::SetAppToneTrim{player, "Player", AppToneTrim{0.04, -0.03, 0}});
    EXPECT_EQ(c.state().mixerRules.count(player), 0u);
    EXPECT_FALSE(c.state().isOn);

    w.resetCounts();
    w.command(UICommand::ResetAppToneTrim{player, "Player"});
    EXPECT_EQ(w.stateChanges, 0) << "nothing to reset";
}

TEST(CoreControllerMixerRules, SoloAndTrimOnAnExcludedAppChangeNothing) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAppExcluded{player, "Player"});
    w.resetCounts();
    // The snapshot holds just the exclusion. Comparing the whole map afterwards shows that the
    // refused trim did not leave even a partial entry.
    const auto rules = c.state().mixerRules;
    w.command(UICommand::ToggleAppSolo{player});
    w.command(UICommand::ToggleAppFocus{player});
    w.command(UICommand::SetAppToneTrim{player, "Player", AppToneTrim{6, 0, 0}});
    EXPECT_FALSE(c.state().soloAppKey);
    EXPECT_FALSE(c.state().focusAppKey);
    EXPECT_EQ(c.state().mixerRules, rules);
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerMixerRules, SoloAndFocusExcludeEachOther) {
    World w;
    auto& c = *w.controller;
    w.command(UICommand::ToggleAppSolo{player});
    // Each of the two commands clears the other's key, and both directions are tried: focus after
    // solo, then solo after focus.
    w.command(UICommand::ToggleAppFocus{voice});
    EXPECT_FALSE(c.state().soloAppKey);
    EXPECT_EQ(c.state().focusAppKey, voice);
    w.command(UICommand::ToggleAppSolo{player});
    EXPECT_FALSE(c.state().focusAppKey);
    EXPECT_EQ(c.state().engine->state().inputs.mixer.soloAppKey, player);

    w.resetCounts();
    // Focus was already cleared by the solo, so this command has nothing to do and stays silent.
    // Clearing the solo is a real change and notifies once.
    w.command(UICommand::ClearAppFocus{});
    EXPECT_EQ(w.stateChanges, 0);
    w.command(UICommand::ClearAppSolo{});
    EXPECT_FALSE(c.state().soloAppKey);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerMixerRules, ResettingAllRulesClearsSoloAndFocus) {
    World w;
    auto& c = *w.controller;
    c.setAppVolume(player, "Player", 0.5);
    // Solo and focus are kept outside the rule map, so emptying the map alone would leave this
    // focus in place.
    w.command(UICommand::ToggleAppFocus{voice});
    w.command(UICommand::ResetAllMixerRules{});
    EXPECT_TRUE(c.state().mixerRules.empty());
    EXPECT_FALSE(c.state().focusAppKey);
    EXPECT_TRUE(c.state().engine->state().inputs.mixer.rules.empty());
}

TEST(CoreControllerAppList, AFocusedAppThatQuitsLosesTheFocusOnceItDropsOutOfTheList) {
    World w;
    auto& c = *w.controller;
    c.setUIVisibility(true, false, false);
    w.command(UICommand::ToggleAppSolo{player});
    w.command(UICommand::ToggleAppSolo{systemKey});
    // Focusing the player ends the solo of the system group, so the test starts with focus as the
    // one active choice.
    w.command(UICommand::ToggleAppFocus{player});
    ASSERT_EQ(c.state().focusAppKey, player);
    w.hw->terminateProcess(501);
    // Half a second after the process ends, the application is still listed and keeps its focus,
    // and a work item is waiting to remove it.
    w.manual->advance(0.5);
    ASSERT_TRUE(c.state().focusAppKey) << "a recently stopped application stays listed for a while";
    EXPECT_TRUE(c.state().stickyAppExpiryWorkItem);
    w.resetCounts();
    // Thirty seconds are enough for that work item to run. The focus must go together with the
    // list entry, or it would point at an application the user can no longer see.
    w.manual->advance(30);
    EXPECT_FALSE(c.state().focusAppKey);
    EXPECT_TRUE(std::none_of(c.state().audioApps.begin(), c.state().audioApps.end(),
                             [](const AudioAppInfo& a) { return a.appKey == player; }));
    EXPECT_GE(w.stateChanges, 1);
    c.setUIVisibility(false, false, false);
}

} // namespace
} // namespace tavrix::test
