/*
 * Checks that resetting a band's dynamic threshold writes -24 dB and leaves the range alone, both
 * in the store's preset and in the one command sent out. The store is filled by a simulated core
 * change before the recording sender is attached, so what lands in the list comes from the reset.
 */
#include "../../Graph/Model/GraphBands.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Inspector/Model/DynamicEQActions.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

TEST(ResetThresholds, TheThresholdResetGoesToMinus24AndKeepsTheRange) {
    // A cutting and a boosting range: the sign has to survive the reset as well as the size.
    for (const double range : {-6.0, 3.5}) {
        EQBand band = peak(1000, 3);
        band.dynamicRangeDB = range;
        band.dynamicThresholdDB = -40;
        EQStore store;
        EQPreset p = EQPreset::flat();
        p.bands = {band};
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        std::vector<UICommand::SetBandDynamic> sent;
        store.setMessageSender([&](const UIToCoreMessage& m) {
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value))
                if (const auto* d = std::get_if<UICommand::SetBandDynamic>(&c->command.value)) sent.push_back(*d);
        });
        DynamicEQActions::reset(store, band, DynamicTrack::threshold);
        const EQBand& after = store.preset().bands[0];
        EXPECT_EQ(after.dynamicRangeDB, range);
        EXPECT_EQ(after.dynamicThresholdDB, -24);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].rangeDB, range);
        EXPECT_EQ(sent[0].thresholdDB, -24);
        EXPECT_TRUE(sent[0].undo.is<UndoCommitMode::Discrete>());
    }
}
