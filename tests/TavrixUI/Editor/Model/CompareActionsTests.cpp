/*
 * Checks two ways of comparing settings: holding a button that reports a bypass, and switching
 * between slots a and b. HoldToCompareState turns press, release and disable events into paired
 * callbacks, one true and then one false. CompareActions sends a slot switch through the store and
 * leaves the selection to the core.
 */
#include "TavrixUI/Editor/Model/CompareActions.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;

TEST(HoldToCompareState, OnePressGivesOneTrueAndOneFalseHoweverItEnds) {
    std::vector<bool> reports;
    int haptics = 0;
    HoldToCompareState hold;
    hold.onBypassChanged = [&](bool on) { reports.push_back(on); };
    hold.onPressAccepted = [&] { ++haptics; };

    hold.press(false);
    EXPECT_TRUE(reports.empty()) << "a disabled button sends nothing";
    EXPECT_EQ(haptics, 0);

    // Only the first press of a hold reports and ticks; repeats are ignored until release() ends
    // it, and a second release() finds nothing to end.
    hold.press(true);
    hold.press(true);
    hold.press(true);
    hold.release();
    hold.release();
    EXPECT_EQ(reports, (std::vector<bool>{true, false})) << "moves in between add nothing";
    EXPECT_EQ(haptics, 1);

    reports.clear();
    hold.press(true);
    hold.setEnabled(true);
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    // The false report must come from here, or the bypass begun by the press would stay on after
    // the button is disabled.
    hold.setEnabled(false);
    EXPECT_EQ(reports, (std::vector<bool>{true, false})) << "switched off while held: released at once";
    EXPECT_FALSE(hold.isPressing());
}

TEST(CompareActions, TheOtherSlotClosesTheEntryAndSendsOneSwitchTheCurrentNothing) {
    EQStore store;
    std::vector<UICommand> sent;
    store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(std::get<UIToCoreMessage::Command>(m.value).command); });
    store.beginNumericEdit(BandEditTarget{UUID::random(), NumericFieldKind::q});
    // The store starts on slot a, so this asks for the current slot: nothing is sent and the open
    // numeric entry survives.
    CompareActions::switchSlot(store, ABSlot::a);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(store.activeNumericEdit());
    CompareActions::switchSlot(store, ABSlot::b);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<UICommand::SwitchABSlot>(sent[0].value).value, ABSlot::b);
    EXPECT_FALSE(store.activeNumericEdit());
    EXPECT_EQ(store.activeSlot(), ABSlot::a) << "the core's snapshot moves the selection";

    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isOn = false; });
    // The hold needs the equalizer on and not already bypassed; one condition alone is not enough.
    EXPECT_FALSE(CompareActions::isHoldEnabled(store));
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.isOn = true;
        core.isBypassed = true;
    });
    EXPECT_FALSE(CompareActions::isHoldEnabled(store));
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isBypassed = false; });
    EXPECT_TRUE(CompareActions::isHoldEnabled(store));
}
