/*
 * Checks the preamp control's scale, its texts and its edits. Each edit goes through a store
 * seeded with a starting preamp, and the test reads both the new value and the undo mode of the
 * command sent for it.
 */
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Editor/Model/PreampControl.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include "ScrollCase.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::givenCoreChange;
namespace P = PreampControl;

namespace {

struct PreampStore {
    explicit PreampStore(double preamp) {
        EQPreset p = store.preset();
        p.preamp = preamp;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        // Expects commands only; std::get throws on a message of another kind.
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(std::get<UIToCoreMessage::Command>(m.value).command); });
    }
    double preamp() const { return store.preset().preamp; }
    // Valid only after an edit, when the last command sent is an ApplyPreset.
    UndoCommitMode lastMode() const { return std::get<UICommand::ApplyPreset>(sent.back().value).undo; }
    EQStore store;
    std::vector<UICommand> sent;
};

} // namespace

// The range spans 36 dB, so 0 dB sits at 24 / 36. A position 0.001 further would be 0.036 dB, yet
// it comes out as exactly 0. The readout shows a tiny negative value as "+0.0 dB", while the
// accessibility text keeps the minus.
TEST(PreampControl, TheTrackRunsFromMinus24ToPlus12WithZeroAtTwoThirds) {
    EXPECT_DOUBLE_EQ(P::normalized(-24), 0);
    EXPECT_DOUBLE_EQ(P::normalized(12), 1);
    EXPECT_DOUBLE_EQ(P::normalized(0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(P::normalized(-30), 0) << "pinned at the end";
    EXPECT_DOUBLE_EQ(P::fromNormalized(0), -24);
    EXPECT_DOUBLE_EQ(P::fromNormalized(1), 12);
    EXPECT_DOUBLE_EQ(P::fromNormalized(2.0 / 3.0 + 0.001), 0);
    EXPECT_EQ(P::readoutText(-30), "-30.0 dB");
    EXPECT_EQ(P::readoutText(-0.04), "+0.0 dB");
    EXPECT_EQ(P::accessibilityValue(-0.04), "-0.0 dB");
}

TEST(PreampControl, ScrollsStepAndSnapOntoZeroButFineNever) {
    // A plain step is 0.5 and a precise or fine one 0.1. From -0.3 a plain step would reach 0.2,
    // so it stops at 0 with a haptic tick; the fine step goes on to -0.2 without one. Results stay
    // within -24 and 12.
    const test::ScrollCase cases[] = {
        {0, 1, false, false, 0.5, false},   {0, 1, true, false, 0.1, false},   {-0.3, 1, false, false, 0, true},
        {-0.3, 1, false, true, -0.2, false}, {11.9, 4, false, false, 12, false}, {-23.9, -4, false, false, -24, false},
    };
    for (const auto& c : cases) {
        PreampStore f(c.from);
        HapticPlayer haptics;
        P::scroll(f.store, c.delta, c.precise, c.fine, haptics, 1);
        EXPECT_DOUBLE_EQ(f.preamp(), c.expected) << c.from;
        EXPECT_EQ(haptics.alignmentCount(), c.haptic ? 1u : 0u) << c.from;
        EXPECT_EQ(f.lastMode(), UndoCommitMode(UndoCommitMode::Coalesced{"preamp_scroll"}));
    }
}

TEST(PreampControl, ResetsAreDiscreteAndTheAutomaticPreampChangesNothingHere) {
    PreampStore f(-6);
    P::reset(f.store);
    EXPECT_DOUBLE_EQ(f.preamp(), 0);
    EXPECT_TRUE(f.lastMode().is<UndoCommitMode::Discrete>());
    // The middle of the track is -24 + 18 = -6 dB.
    P::changeNormalized(f.store, 0.5);
    EXPECT_DOUBLE_EQ(f.preamp(), -6);
    EXPECT_TRUE(f.lastMode().is<UndoCommitMode::None>());
    const EQPreset before = f.store.preset();
    f.sent.clear();
    // Only a request goes out; the local preset stays as it was.
    P::applyAutoPreamp(f.store);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<UICommand::ApplyAutoPreamp>(f.sent[0].value));
    EXPECT_EQ(f.store.preset(), before);
}
