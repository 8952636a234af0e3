/*
 * Checks that a quick EQ gain is rounded to half decibels and limited to 12 dB either way before
 * it leaves the store. One setQuickEQGain call is followed to both of its results, the command
 * sent to the core and the offset the store shows, and the two must carry the same value.
 */
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::givenCoreChange;

// Both edges of the grid on both sides of zero: a quarter decibel is the first half step, and
// the last half step below twelve rounds up onto the limit.
TEST(QuickEQHalfDecibelGrid, EachZoneLandsOnTheGridAtTheDeadZoneAndAtTheLimitOnBothSides) {
    struct Case {
        double given, expected;
    };
    const Case cases[] = {
        {0.25, 0.5},    {-0.25, -0.5},  {0.2499, 0},    {-0.2499, 0},  {0.74, 0.5},    {-0.74, -0.5},
        {11.74, 11.5},  {-11.74, -11.5}, {11.75, 12},   {-11.75, -12}, {12, 12},       {-12, -12},
        {12.25, 12},    {-12.25, -12},  {400, 12},      {-400, -12},
    };
    for (QuickEQZone zone : {QuickEQZone::bass, QuickEQZone::mid, QuickEQZone::treble}) {
        for (const Case& c : cases) {
            EQStore store;
            std::vector<UIToCoreMessage> sent;
            store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(m); });
            // Starting from 5 in all zones makes a result of 0 a real change. From a zero offset,
            // the 0.2499 cases would pass even if the call did nothing.
            givenCoreChange(store, [](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{5, 5, 5}; });
            store.setQuickEQGain(zone, c.given);
            // One message in total also means that applying the core's snapshot sent nothing back.
            ASSERT_EQ(sent.size(), 1u) << c.given;
            const auto& command = std::get<UIToCoreMessage::Command>(sent.back().value).command;
            EXPECT_DOUBLE_EQ(std::get<UICommand::SetQuickEQGain>(command.value).db, c.expected) << c.given;
            const QuickEQOffset& o = store.quickEQOffset();
            const double shown = zone == QuickEQZone::bass ? o.bassDB : zone == QuickEQZone::mid ? o.midDB : o.trebleDB;
            EXPECT_DOUBLE_EQ(shown, c.expected) << c.given;
        }
    }
}
