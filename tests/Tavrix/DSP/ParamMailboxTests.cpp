/*
 * Checks a three-slot mailbox that passes parameter sets from one writer to one reader. A test
 * fills writerSlot(), calls publish(), then calls take(), which returns the newest published slot,
 * or null when nothing new has been published since the last take. Everything runs on one thread,
 * so the tests cover how the slot indices change hands, not memory ordering.
 */
#include "Tavrix/DSP/DSPParamSlot.hpp"
#include "Tavrix/DSP/ParamMailbox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace tavrix;

namespace {

// Bits 0 and 1 of the state word name the slot that neither side holds. With the write and read
// index it must give 0, 1 and 2 once each; a repeated index would mean that two sides share a
// slot.
template <class Slot> void expectIndicesArePermutation(const ParamMailbox<Slot>& box) {
    std::array<int, 3> idx{box.writeIndex(), box.readIndex(), int(box.stateWord() & 3)};
    std::sort(idx.begin(), idx.end());
    EXPECT_EQ(idx, (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(box.stateWord() & ~7u, 0u) << "bits 3-31 stay clear";
}

} // namespace

TEST(ParamMailbox, ANewMailboxHasNothingToTakeAndTheRenderKeepsItsSlot) {
    ParamMailbox<DSPParamSlot> box;
    EXPECT_EQ(box.stateWord(), 2u);
    EXPECT_EQ(box.writeIndex(), 0);
    EXPECT_EQ(box.readIndex(), 1);
    for (int cycle = 0; cycle < 3; ++cycle) EXPECT_EQ(box.take(), nullptr);
    EXPECT_EQ(box.readIndex(), 1);
    EXPECT_EQ(box.readerSlot().gainL, 1.0);
}

TEST(ParamMailbox, ThreePublishesBetweenTwoTakesDeliverOnlyTheThird) {
    ParamMailbox<DSPParamSlot> box;
    box.writerSlot().gainL = 0.1;
    box.publish();
    EXPECT_EQ(box.take()->gainL, 0.1);

    for (double gain : {0.2, 0.3, 0.4}) {
        box.writerSlot().gainL = gain;
        box.writerSlot().bandKeys.fill(static_cast<std::uint64_t>(gain * 10));
        box.publish();
        expectIndicesArePermutation(box);
    }
    const DSPParamSlot* taken = box.take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->gainL, 0.4);
    EXPECT_EQ(taken->bandKeys[31], 4u);
    expectIndicesArePermutation(box);
    EXPECT_EQ(box.take(), nullptr) << "the fresh bit was cleared by the take";
    EXPECT_EQ(box.readerSlot().gainL, 0.4);
}

TEST(ParamMailbox, TheWriterNeverGetsTheSlotTheRenderHolds) {
    ParamMailbox<MixerParamSlot> box;
    for (int round = 0; round < 20; ++round) {
        box.writerSlot().slotCount = round;
        box.publish();
        // Rounds 0, 3, 6 and so on leave their publish untaken, so the next publish has to replace
        // an unread slot without touching the reader's.
        if (round % 3 != 0) {
            const MixerParamSlot* taken = box.take();
            ASSERT_NE(taken, nullptr);
            EXPECT_EQ(taken->slotCount, round);
        }
        EXPECT_NE(box.writeIndex(), box.readIndex());
        expectIndicesArePermutation(box);
    }
}
