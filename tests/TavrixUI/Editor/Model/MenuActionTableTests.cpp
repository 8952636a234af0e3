/*
 * Checks that switching the compare slot ends the protection a recent local edit enjoys, by
 * reading the store's deadline before and after.
 */
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Editor/Model/CompareActions.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;

TEST(MenuActions, AnABSwitchDropsTheLocalEditProtectionSoTheSlotsSnapshotApplies) {
    EQStore store;
    std::vector<UIToCoreMessage> sent;
    store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(m); });
    store.commitPresetEdit(UndoCommitMode::Discrete{});
    ASSERT_TRUE(std::isfinite(store.clientSeqState().pendingLocalEditDeadline())) << "the edit is protected";
    CompareActions::switchSlot(store, ABSlot::b);
    // One message comes from the edit and one from the switch.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(store.clientSeqState().pendingLocalEditDeadline(), -INFINITY);
}
