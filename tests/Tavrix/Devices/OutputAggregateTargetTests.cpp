/*
 * Checks how an output device is resolved into the real devices an aggregate can be built on. A
 * plain device resolves to itself; an aggregate is walked depth first down to its leaves, which
 * give the sub-device list, the clock, the channel count and the Bluetooth flag. Each test
 * describes devices to a SimulatedMachine, which must exist before the resolver is called, and
 * compares the target it returns.
 */
#include "SimulatedMachine.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Keeps the order of the sub-device list, because the tests also check the order in which leaves
// were found.
std::vector<std::string> leafUIDs(const OutputAggregateTarget& t) {
    std::vector<std::string> uids;
    for (const auto& entry : t.subDevices) uids.push_back(entry["uid"].get<std::string>());
    return uids;
}

// The USB box has 6 output channels and the speakers and headset 2 each, so a channel sum shows
// which devices were counted. The microphone has no output and can never be a leaf.
std::vector<DeviceSpec> leafDevices() {
    DeviceSpec headset = outputDevice("headset", "Wireless Thing", transport::bluetooth);
    return {outputDevice("speakers", "Built-in Output", transport::builtIn),
            outputDevice("usb", "Studio Box", transport::usb, 6), headset,
            inputDevice("mic", "Microphone", transport::usb)};
}

} // namespace

TEST(OutputAggregateTarget, APlainDeviceIsItsOwnClockAndANoOutputDeviceHasNoTarget) {
    SimulatedMachine m(leafDevices());
    auto t = resolveOutputAggregateTarget(m.id("headset"), "headset");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isStackedMultiOutput);
    EXPECT_EQ(t->clockDeviceID, m.id("headset"));
    // A lone device carries only its uid; the drift keys appear for members of an aggregate.
    EXPECT_EQ(t->subDevices, (std::vector<Dictionary>{Dictionary{{"uid", "headset"}}}));
    EXPECT_EQ(t->activeSubDeviceIDs, (std::vector<AudioObjectID>{m.id("headset")}));
    EXPECT_TRUE(t->isBluetoothInvolved);
    EXPECT_EQ(t->outputChannelCount, 2u);
    EXPECT_EQ(resolveOutputAggregateTarget(m.id("mic"), "mic"), std::nullopt);
}

TEST(OutputAggregateTarget, CyclesAreWalkedOnceAndADeviceReachedTwiceIsOneLeaf) {
    auto devices = leafDevices();
    // "a" holds itself and "b"; "b" holds "a" back, and both reach the speakers.
    devices.push_back(aggregateDevice("a", {"a", "b", "speakers", "usb"}));
    devices.push_back(aggregateDevice("b", {"a", "speakers", "headset"}));
    SimulatedMachine m(devices);

    auto t = resolveOutputAggregateTarget(m.id("a"), "a");
    ASSERT_TRUE(t);
    // The walk from "a" skips "a" itself and enters "b", which yields the speakers and the
    // headset. Back in "a" the speakers are already known, so only "usb" is added.
    EXPECT_EQ(leafUIDs(*t), (std::vector<std::string>{"speakers", "headset", "usb"}));
    EXPECT_EQ(t->activeSubDeviceIDs, (std::vector<AudioObjectID>{m.id("speakers"), m.id("headset"), m.id("usb")}));
    EXPECT_TRUE(t->isStackedMultiOutput);
    EXPECT_TRUE(t->isBluetoothInvolved);

    // When the one walk of "b" cannot read its members, no later pass through the cycle
    // may walk it again and find the headset.
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::activeSubDevices, "b", 1});
    auto once = resolveOutputAggregateTarget(m.id("a"), "a");
    ASSERT_TRUE(once);
    EXPECT_EQ(leafUIDs(*once), (std::vector<std::string>{"speakers", "usb"}));
}

// With 8 levels the speakers hang below level7 and are reached. With 9 they hang below level8,
// which is no longer opened.
TEST(OutputAggregateTarget, NestingDeeperThanEightLevelsIsCutOff) {
    for (int levels : {8, 9}) {
        SCOPED_TRACE(levels);
        auto devices = leafDevices();
        // Level 0 holds the next level and the USB box; the last level holds the speakers.
        for (int i = 0; i < levels; ++i) {
            std::vector<std::string> subs;
            if (i + 1 < levels) subs.push_back("level" + std::to_string(i + 1));
            if (i + 1 == levels) subs.push_back("speakers");
            // Gives the outermost level a leaf of its own, so the target still exists when the
            // deep branch is cut off.
            if (i == 0) subs.push_back("usb");
            devices.push_back(aggregateDevice("level" + std::to_string(i), subs));
        }
        SimulatedMachine m(devices);
        auto t = resolveOutputAggregateTarget(m.id("level0"), "level0");
        ASSERT_TRUE(t);
        const std::vector<std::string> reached =
            levels == 8 ? std::vector<std::string>{"speakers", "usb"} : std::vector<std::string>{"usb"};
        EXPECT_EQ(leafUIDs(*t), reached);
    }
}

TEST(OutputAggregateTarget, TheClockIsTheActiveMasterLeafElseTheFirstLeafAndOnlyOthersDrift) {
    struct Row {
        const char* master;
        std::optional<std::vector<std::string>> active;
        const char* clock;
    };
    // A master is taken as clock only if it is an active leaf: "headset" is a member but not
    // active, and "gone" is no member, so both fall back to the speakers.
    const Row rows[] = {
        {"", std::nullopt, "speakers"},
        {"usb", std::nullopt, "usb"},
        {"headset", std::vector<std::string>{"speakers", "usb"}, "speakers"},
        {"gone", std::nullopt, "speakers"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.master);
        auto devices = leafDevices();
        DeviceSpec agg = aggregateDevice("multi", {"speakers", "usb", "headset"}, r.master);
        agg.activeSubDevices = r.active;
        // The aggregate does not say whether it is stacked, and is still expected to count as a
        // stacked multi-output.
        agg.stacked = std::nullopt;
        devices.push_back(agg);
        SimulatedMachine m(devices);

        auto t = resolveOutputAggregateTarget(m.id("multi"), "multi");
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->isStackedMultiOutput);
        EXPECT_EQ(t->clockDeviceUID, r.clock);
        EXPECT_EQ(t->clockDeviceID, m.id(r.clock));
        for (const auto& entry : t->subDevices) {
            // The clock sets the time for the others, so it needs no drift correction and has no
            // quality entry.
            const bool isClock = entry["uid"] == r.clock;
            EXPECT_EQ(entry["drift"], !isClock) << entry.dump();
            EXPECT_EQ(entry.contains("drift quality"), !isClock) << entry.dump();
            if (!isClock) {
                EXPECT_EQ(entry["drift quality"], 96);
            }
        }
        // Only active leaves count: speakers 2 and USB box 6 make 8, and the headset's 2 make 10
        // when no active list narrows them.
        EXPECT_EQ(t->outputChannelCount, r.active ? 8u : 10u);
    }
}

TEST(OutputAggregateTarget, AnAggregateWithoutPlayableLeavesHasNoTarget) {
    auto devices = leafDevices();
    // Each member drops out for its own reason: the speakers are not alive, the microphone has no
    // output, and the "com.tavrix.agg.1" aggregate is not entered although the USB box inside it
    // could play.
    devices[0].alive = false;
    devices.push_back(aggregateDevice("ours-inside", {"com.tavrix.agg.1", "speakers", "mic"}));
    devices.push_back(aggregateDevice("com.tavrix.agg.1", {"usb"}));
    SimulatedMachine m(devices);
    EXPECT_EQ(resolveOutputAggregateTarget(m.id("ours-inside"), "ours-inside"), std::nullopt);
}
