/*
 * Drives the balance control's conversions and its scroll handler against a real EQStore. A scroll
 * starts from the balance in the store, changes the store's preset at once and sends one
 * ApplyPreset command, which the test catches through the message sender. No answer from the core
 * is needed for the new value to show.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Editor/Model/BalanceControl.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/TestPaths.hpp"

#include "ScrollCase.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using tavrix::test::givenCoreChange;
namespace B = BalanceControl;

TEST(BalanceControl, TheTrackStepsInTwentiethsAndTheReadoutNamesTheSide) {
    // The readout texts come from the UI bundle, so its path is set first and strings cached by an
    // earlier test are dropped.
    Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
    L10n::clearBundleCache();
    EXPECT_DOUBLE_EQ(B::normalized(0.02), 0.51);
    // The track's 0 to 1 maps to -1 to 1: 0.49 gives -0.02, which rounds to the nearest 0.05 step,
    // the centre.
    EXPECT_DOUBLE_EQ(B::fromNormalized(0.49), 0);
    EXPECT_DOUBLE_EQ(B::fromNormalized(0), -1);
    EXPECT_DOUBLE_EQ(B::fromNormalized(0.8), 0.6);
    EXPECT_EQ(B::readoutText(0.02, AppLanguage::en), "C");
    EXPECT_EQ(B::readoutText(-1, AppLanguage::en), "L100");
    EXPECT_EQ(B::readoutText(0.25, AppLanguage::en), "R25");
}

TEST(BalanceControl, ScrollsSnapOntoTheCentreExceptFineAndAlwaysCommit) {
    // The haptic tick belongs to arriving at the centre, not to leaving it: 0.05 scrolled by -1
    // lands on 0 and ticks, while 0 scrolled by -1 goes to -0.05 without one.
    const test::ScrollCase cases[] = {
        {0.05, -1, false, false, 0, true}, {0, -1, false, false, -0.05, false}, {0.05, -1, false, true, 0.05, false},
        {0.1, 1, true, false, 0.1, false}, {0.98, 1, false, false, 1, false},  {-0.98, -1, false, false, -1, false},
    };
    for (const auto& c : cases) {
        EQStore store;
        std::vector<UICommand> sent;
        store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(std::get<UIToCoreMessage::Command>(m.value).command); });
        EQPreset p = store.preset();
        p.balance = c.from;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        HapticPlayer haptics;
        B::scroll(store, c.delta, c.precise, c.fine, haptics, 1);
        EXPECT_DOUBLE_EQ(store.preset().effectiveBalance(), c.expected) << c.from;
        EXPECT_EQ(haptics.alignmentCount(), c.haptic ? 1u : 0u) << c.from;
        ASSERT_EQ(sent.size(), 1u) << "an unchanged value is committed too";
        EXPECT_EQ(std::get<UICommand::ApplyPreset>(sent[0].value).undo, UndoCommitMode(UndoCommitMode::Coalesced{"balance_scroll"}));
    }
}
