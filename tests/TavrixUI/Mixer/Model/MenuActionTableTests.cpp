#include "MixerRowFixture.hpp"
#include "TavrixUI/Mixer/Model/MicrophoneBarModel.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {
struct MenuActions : MixerStoreFixture {};
} // namespace

TEST_F(MenuActions, TheBluetoothGuardFlipsAtOnceEachWayAndTellsTheCoreUnmarked) {
    for (const bool from : {false, true}) {
        givenCoreChange(store, [&](CoreStateSnapshot& core) { core.keepBuiltInMicForBT = from; });
        sent.clear();
        MicrophoneBarModel::toggleGuard(store);
        EXPECT_EQ(store.keepBuiltInMicForBT(), !from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sentAs<UICommand::ToggleKeepBuiltInMicForBT>(0), nullptr);
        EXPECT_FALSE(wasMarked(0));
    }
}
