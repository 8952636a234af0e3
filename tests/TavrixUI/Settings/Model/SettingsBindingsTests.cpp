/*
 * Drives the settings switches and several store setters, then checks what the store holds, which
 * command went out and, for most of them, whether it is marked as a protected local edit. Two
 * tests walk switchCases, a table written partly by hand and partly generated from the plain
 * settings macro. The recorded sends are cleared before each switch and the edit protection after
 * it, so that every row is judged alone.
 */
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
    /// A press flips the stored flag whatever the control reports.
    bool flips;
};

template <class C> bool bare(const UICommand& c, bool) { return holds<C>(c); }
// The type check has to come first, since std::get throws when the command holds another
// alternative.
template <class C> bool carries(const UICommand& c, bool v) { return holds<C>(c) && std::get<C>(c.value).value == v; }
// Decided at compile time from whether C has a member called value, so the generated rows need no
// list of which commands carry one.
template <class C> constexpr bool carriesTheValue = requires(C c) {
    c.value;
};
/// The command a plain setting's description names, with the reported value when it carries one.
template <class C> bool named(const UICommand& c, bool v) {
    // The branch must be if constexpr: carries<C> does not compile for a command without a value
    // member, and the discarded branch is not instantiated.
    if constexpr (carriesTheValue<C>)
        return carries<C>(c, v);
    else
        return bare<C>(c, v);
}

// The hand-written rows cover switches outside the plain settings list, among them autoAppScenes,
// the one row expected to be marked. In the generated rows hasSwitch is pasted into a macro name
// that decides whether a setting adds a row. Such a row is unmarked, and it flips exactly when its
// command carries no value.
const SwitchCase switchCases[] = {
    {SettingsSwitch::launchAtLogin, carries<UICommand::SetLaunchAtLogin>, false, false},
    {SettingsSwitch::autoDeviceProfiles, bare<UICommand::ToggleAutoDeviceProfiles>, false, true},
    {SettingsSwitch::autoAppScenes, carries<UICommand::SetAutoAppScenesEnabled>, true, false},
#define TAVRIX_SWITCH_CASE(type, name, initial, kind, Command, hasSwitch, label)                             \
    TAVRIX_IF_SWITCH_##hasSwitch(                                                                            \
        {SettingsSwitch::name, named<UICommand::Command>, false, !carriesTheValue<UICommand::Command>}, )
    TAVRIX_PLAIN_SETTINGS(TAVRIX_SWITCH_CASE)
#undef TAVRIX_SWITCH_CASE
};

} // namespace

TEST_F(BindingsFixture, EverySwitchWritesItsFieldAndSendsItsCommandWithTheRightMark) {
    // Stops at once when the table and the list of switches differ in size, as after adding a
    // switch without a row.
    ASSERT_EQ(std::size(switchCases), allSettingsSwitches.size());
    for (const SwitchCase& c : switchCases) {
        const bool before = settingsSwitchValue(store, c.which);
        sent.clear();
        // Asking for the opposite of the stored value makes the change visible whatever the switch
        // started as.
        changeSettingsSwitch(store, c.which, !before);
        EXPECT_EQ(settingsSwitchValue(store, c.which), !before) << toRaw(settingsSwitchLabel(c.which));
        ASSERT_EQ(sent.size(), 1u) << toRaw(settingsSwitchLabel(c.which));
        EXPECT_TRUE(c.isExpected(sent[0].command, !before)) << toRaw(settingsSwitchLabel(c.which));
        EXPECT_EQ(lastWasMarked(), c.marked) << toRaw(settingsSwitchLabel(c.which));
        // Keeps the protection left by a marked row from reaching the rows after it.
        store.clearLocalEditProtection();
    }
}

TEST_F(BindingsFixture, TwoQuickPressesOfAFlippingSwitchSendTwoTogglesAndEndWhereTheyBegan) {
    for (const SwitchCase& c : switchCases) {
        const bool before = settingsSwitchValue(store, c.which);
        sent.clear();
        // A control that reports the same new value twice (the snapshot has not come back yet).
        changeSettingsSwitch(store, c.which, !before);
        // With before false, both calls report true. A flipping switch goes false, true, false and
        // ends where it began; one whose command carries the value goes false, true, true.
        changeSettingsSwitch(store, c.which, !before);
        EXPECT_EQ(sent.size(), 2u) << toRaw(settingsSwitchLabel(c.which));
        // A switch whose command carries the value takes the reported one both times.
        EXPECT_EQ(settingsSwitchValue(store, c.which), c.flips ? before : !before)
            << toRaw(settingsSwitchLabel(c.which));
        store.clearLocalEditProtection();
    }
}

// The invert switch follows the stored scrolling flag both ways, while the scrolling switch stays
// enabled when it is off, or nobody could turn it on again. Warm ducking is the contrast: it stays
// enabled without automatic ducking.
TEST_F(BindingsFixture, TheInvertCheckboxNeedsScrollingOn) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.menuBarScrollEnabled = false; });
    EXPECT_FALSE(isSettingsSwitchEnabled(store, SettingsSwitch::menuBarScrollInverted));
    EXPECT_TRUE(isSettingsSwitchEnabled(store, SettingsSwitch::menuBarScrollEnabled));
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.menuBarScrollEnabled = true; });
    EXPECT_TRUE(isSettingsSwitchEnabled(store, SettingsSwitch::menuBarScrollInverted));
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoDuckingEnabled = false; });
    EXPECT_TRUE(isSettingsSwitchEnabled(store, SettingsSwitch::warmDuckingEnabled))
        << "no setting disables another";
}

TEST_F(BindingsFixture, PopoverModeAndSurroundPolicySendOnlyWhenTheyChange) {
    // Writing back the current values is the case without a change, and it runs first, while
    // nothing has been sent yet.
    store.setPopoverMode(store.popoverMode());
    store.setSurroundPolicy(store.surroundPolicy());
    EXPECT_TRUE(sent.empty());

    // This value and the policy below must differ from those of a fresh store, or nothing would be
    // sent.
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
    // The choices are 6, 10, 12 and 18. The ties are 8 (between 6 and 10, giving 6), 11 (giving
    // 10) and 15 (giving 12); 2 and 30 lie outside and go to the nearest end.
    const Case cases[] = {{2, 6},   {7, 6},   {8, 6},   {9, 10},  {11, 10}, {13, 12},
                          {15, 12}, {16, 18}, {30, 18}, {6, 6},   {10, 10}, {18, 18}};
    for (const Case& c : cases) EXPECT_EQ(selectedDuckingDepth(c.stored), c.shown) << c.stored;
}

TEST_F(BindingsFixture, AChosenDepthIsSanitizedStoredAndSentUnmarked) {
    struct Case {
        double chosen, sentDB;
    };
    // NaN and infinity become 12, while finite values are clamped: 40 comes down to 24 and 1 goes
    // up to 3. The stored range is thus wider than the picker's 6 to 18.
    const Case cases[] = {{18, 18}, {6, 6}, {std::numeric_limits<double>::quiet_NaN(), 12},
                          {std::numeric_limits<double>::infinity(), 12}, {40, 24}, {1, 3}};
    for (const Case& c : cases) {
        sent.clear();
        // Infinity follows NaN, so 12 is stored a second time and still sent. Unlike the popover
        // mode, this setter does not skip an unchanged value.
        store.setDuckingDepthDB(c.chosen);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sentAs<UICommand::SetDuckingDepthDB>(0)->value, c.sentDB) << c.chosen;
        EXPECT_EQ(store.duckingDepthDB(), c.sentDB) << c.chosen;
        EXPECT_FALSE(lastWasMarked());
    }
}
