/*
 * Checks how toggles, scrolls, steps and cutoff changes become SetBassMagic commands. M::values()
 * takes a reading of the store, and the actions work from the reading they are handed. BassStore
 * supplies a store with a given amount and cutoff and records the commands it sends.
 */
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Editor/Model/BassMagicControl.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::givenCoreChange;
namespace M = BassMagicControl;

namespace {

// The preset goes in before the sender is installed, so sent holds only what the control itself
// sends. The sender captures this, so the object must stay where it was built.
struct BassStore {
    BassStore(std::optional<double> amount, std::optional<double> cutoff = std::nullopt) {
        EQPreset p = store.preset();
        p.bassMagicAmount = amount;
        p.bassMagicCutoffHz = cutoff;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(std::get<UIToCoreMessage::Command>(m.value).command); });
    }
    // Needs at least one recorded command, since back() on an empty vector is undefined; std::get
    // throws if the latest is of another kind.
    UICommand::SetBassMagic last() const { return std::get<UICommand::SetBassMagic>(sent.back().value); }
    EQStore store;
    std::vector<UICommand> sent;
};

} // namespace

TEST(BassMagicControl, TheChipShowsThePercentOnlyWhileActive) {
    // An amount of 0.004 is stored but too small to count as active, so the toggle switches on, at
    // 0.45.
    BassStore off(0.004);
    EXPECT_FALSE(M::values(off.store).active);
    EXPECT_EQ(M::chipText(M::values(off.store), "Vura Variz"), "Vura Variz");
    M::toggle(off.store, M::values(off.store));
    EXPECT_DOUBLE_EQ(off.last().amount, 0.45);
    EXPECT_TRUE(off.last().undo.is<UndoCommitMode::Discrete>());
    BassStore on(0.455, 70);
    EXPECT_EQ(M::chipText(M::values(on.store), "Vura Variz"), "Vura Variz 46%");
    M::toggle(on.store, M::values(on.store));
    EXPECT_DOUBLE_EQ(on.last().amount, 0);
    EXPECT_FALSE(on.last().cutoffHz) << "off keeps the stored cutoff";
    EXPECT_EQ(on.store.preset().bassMagicCutoffHz, 70);
}

TEST(BassMagicControl, AmountAndCutoffMoveInTheirStepsFromTheCapturedValues) {
    BassStore f(0.45);
    const BassMagicValues v = M::values(f.store);
    M::amountScrolled(f.store, v, 1, false, false);
    EXPECT_DOUBLE_EQ(f.last().amount, 0.49);
    // Starts again from the captured 0.45, not from the 0.49 just sent.
    M::amountScrolled(f.store, v, 1, true, true);
    EXPECT_DOUBLE_EQ(f.last().amount, 0.45) << "the rounding absorbs a fine trackpad step";
    EXPECT_EQ(f.last().undo, UndoCommitMode(UndoCommitMode::Coalesced{"bass_magic_amount"}));
    BassStore high(0.98);
    M::amountStepped(high.store, M::values(high.store), +1, false);
    EXPECT_DOUBLE_EQ(high.last().amount, 1.0);
    BassStore low(0.02);
    M::amountStepped(low.store, M::values(low.store), -1, true);
    EXPECT_DOUBLE_EQ(low.last().amount, 0.01);
    M::amountStepped(low.store, M::values(low.store), -1, false);
    EXPECT_FALSE(low.store.preset().bassMagicAmount) << "off";

    M::cutoffChanged(f.store, v, 0.5);
    // The cutoff track spans 55 to 130 Hz: 55 + 0.5 * 75 = 92.5, rounded to 93. With no stored
    // cutoff the default of 96 applies, and (96 - 55) / 75 is the 41/75 below.
    EXPECT_EQ(f.last().cutoffHz, 93);
    EXPECT_DOUBLE_EQ(f.last().amount, 0.45) << "the captured amount goes along";
    EXPECT_NEAR(v.cutoffNormalized, 41.0 / 75.0, 1e-12);
    M::cutoffScrolled(f.store, v, 100, false, false);
    EXPECT_EQ(f.last().cutoffHz, 130);
    M::cutoffReset(f.store, v);
    EXPECT_EQ(f.last().cutoffHz, 96);
}
