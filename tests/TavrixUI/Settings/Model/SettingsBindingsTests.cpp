#include "tests/TavrixUI/Settings/Model/SettingsModelFixture.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Settings/Model/SettingsBindings.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <limits>

using namespace tavrix;
using tavrix::test::SettingsModelFixture;
using tavrix::test::givenCoreChange;

namespace {

struct BindingsFixture : SettingsModelFixture {};

template <class C> bool holds(const UICommand& c) { return std::holds_alternative<C>(c.value); }

struct SwitchCase {
    SettingsSwitch which;
    bool (*isExpected)(const UICommand&, bool newValue);
    bool marked;
};

template <class C> bool bare(const UICommand& c, bool) { return holds<C>(c); }
template <class C> bool carries(const UICommand& c, bool v) { return holds<C>(c) && std::get<C>(c.value).value == v; }

const SwitchCase switchCases[] = {
    {SettingsSwitch::launchAtLogin, carries<UICommand::SetLaunchAtLogin>, false},
    {SettingsSwitch::showEQMenuIcon, carries<UICommand::SetShowEQMenuIcon>, false},
    {SettingsSwitch::menuBarScroll, bare<UICommand::ToggleMenuBarScroll>, false},
    {SettingsSwitch::menuBarScrollInverted, bare<UICommand::ToggleMenuBarScrollInverted>, false},
    {SettingsSwitch::autoDucking, bare<UICommand::ToggleAutoDucking>, false},
    {SettingsSwitch::warmDucking, bare<UICommand::ToggleWarmDucking>, false},
    {SettingsSwitch::autoExcludeDAWVoIP, bare<UICommand::ToggleAutoExcludeDAWVoIP>, false},
    {SettingsSwitch::keepBuiltInMicForBT, bare<UICommand::ToggleKeepBuiltInMicForBT>, false},
    {SettingsSwitch::softwareMasterVolume, bare<UICommand::ToggleSoftwareMasterVolume>, false},
    {SettingsSwitch::autoDeviceProfiles, bare<UICommand::ToggleAutoDeviceProfiles>, false},
    {SettingsSwitch::autoHeadphoneCrossfeed, bare<UICommand::ToggleAutoHeadphoneCrossfeed>, false},
    {SettingsSwitch::autoAppScenes, carries<UICommand::SetAutoAppScenesEnabled>, true},
};

} // namespace

TEST_F(BindingsFixture, EverySwitchWritesItsFieldAndSendsItsCommandWithTheRightMark) {
    ASSERT_EQ(std::size(switchCases), allSettingsSwitches.size());
    for (const SwitchCase& c : switchCases) {
        const bool before = settingsSwitchValue(store, c.which);
        sent.clear();
        changeSettingsSwitch(store, c.which, !before);
        EXPECT_EQ(settingsSwitchValue(store, c.which), !before) << toRaw(settingsSwitchLabel(c.which));
        ASSERT_EQ(sent.size(), 1u) << toRaw(settingsSwitchLabel(c.which));
        EXPECT_TRUE(c.isExpected(sent[0].command, !before)) << toRaw(settingsSwitchLabel(c.which));
        EXPECT_EQ(lastWasMarked(), c.marked) << toRaw(settingsSwitchLabel(c.which));
        store.clearLocalEditProtection();
    }
}

TEST_F(BindingsFixture, TwoQuickPressesOfAFlippingSwitchSendTwoTogglesAndEndWhereTheyBegan) {
    for (SettingsSwitch which : {SettingsSwitch::menuBarScroll, SettingsSwitch::menuBarScrollInverted,
                                 SettingsSwitch::autoDucking, SettingsSwitch::warmDucking,
                                 SettingsSwitch::autoExcludeDAWVoIP, SettingsSwitch::keepBuiltInMicForBT,
                                 SettingsSwitch::softwareMasterVolume, SettingsSwitch::autoDeviceProfiles,
                                 SettingsSwitch::autoHeadphoneCrossfeed}) {
        const bool before = settingsSwitchValue(store, which);
        sent.clear();
        // A control that reports the same new value twice (the snapshot has not come back yet).
        changeSettingsSwitch(store, which, !before);
        changeSettingsSwitch(store, which, !before);
        EXPECT_EQ(sent.size(), 2u) << toRaw(settingsSwitchLabel(which));
        EXPECT_EQ(settingsSwitchValue(store, which), before) << toRaw(settingsSwitchLabel(which));
    }
}

TEST_F(BindingsFixture, TheInvertCheckboxNeedsScrollingOn) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.menuBarScrollEnabled = false; });
    EXPECT_FALSE(isSettingsSwitchEnabled(store, SettingsSwitch::menuBarScrollInverted));
    EXPECT_TRUE(isSettingsSwitchEnabled(store, SettingsSwitch::menuBarScroll));
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.menuBarScrollEnabled = true; });
    EXPECT_TRUE(isSettingsSwitchEnabled(store, SettingsSwitch::menuBarScrollInverted));
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoDuckingEnabled = false; });
    EXPECT_TRUE(isSettingsSwitchEnabled(store, SettingsSwitch::warmDucking)) << "no setting disables another";
}

TEST_F(BindingsFixture, PopoverModeAndSurroundPolicySendOnlyWhenTheyChange) {
    store.setPopoverMode(store.popoverMode());
    store.setSurroundPolicy(store.surroundPolicy());
    EXPECT_TRUE(sent.empty());

    store.setPopoverMode(PopoverLayoutMode::compact);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::SetPopoverMode>(0), nullptr);
    EXPECT_TRUE(lastWasMarked());
    store.setSurroundPolicy(SurroundAudioPolicy::stereoEQPassThrough);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sentAs<UICommand::SetSurroundPolicy>(1)->value, SurroundAudioPolicy::stereoEQPassThrough);
    EXPECT_FALSE(lastWasMarked());
    EXPECT_EQ(store.surroundPolicy(), SurroundAudioPolicy::stereoEQPassThrough);
}

TEST_F(BindingsFixture, TheButtonsOfTheGeneralTabSendTheirBareCommandsUnmarked) {
    store.openLoginItemsSettings();
    store.requestBackupExport();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sentAs<UICommand::OpenLoginItemsSettings>(0), nullptr);
    EXPECT_NE(sentAs<UICommand::RequestBackupExport>(1), nullptr);
    EXPECT_FALSE(lastWasMarked());
}

TEST_F(BindingsFixture, TheDepthPickerShowsTheNearestChoiceWithTiesToTheSmaller) {
    struct Case {
        double stored, shown;
    };
    const Case cases[] = {{2, 6},   {7, 6},   {8, 6},   {9, 10},  {11, 10}, {13, 12},
                          {15, 12}, {16, 18}, {30, 18}, {6, 6},   {10, 10}, {18, 18}};
    for (const Case& c : cases) EXPECT_EQ(selectedDuckingDepth(c.stored), c.shown) << c.stored;
}

TEST_F(BindingsFixture, AChosenDepthIsSanitizedStoredAndSentUnmarked) {
    struct Case {
        double chosen, sentDB;
    };
    const Case cases[] = {{18, 18}, {6, 6}, {std::numeric_limits<double>::quiet_NaN(), 12},
                          {std::numeric_limits<double>::infinity(), 12}, {40, 24}, {1, 3}};
    for (const Case& c : cases) {
        sent.clear();
        store.setDuckingDepthDB(c.chosen);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sentAs<UICommand::SetDuckingDepthDB>(0)->value, c.sentDB) << c.chosen;
        EXPECT_EQ(store.duckingDepthDB(), c.sentDB) << c.chosen;
        EXPECT_FALSE(lastWasMarked());
    }
}
