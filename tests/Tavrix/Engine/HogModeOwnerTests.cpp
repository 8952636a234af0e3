/*
 * Checks which process outputHogModeOwnerPID names as holding an output exclusively, on a
 * simulated machine with two USB devices and an aggregate over both.
 */
#include "Tavrix/Engine/PipelinePlan.hpp"

#include "Tavrix/Devices/SimulatedMachine.hpp"

#include <gtest/gtest.h>


namespace tavrix::test {
namespace {

TEST(OutputHogModeOwner, OnlyAnotherProcessHoldingTheDeviceOrASubDeviceCounts) {
    SimulatedMachine m({outputDevice("A", "A", transport::usb), outputDevice("B", "B", transport::usb),
                        aggregateDevice("Both", {"A", "B"}, "A")});
    EXPECT_EQ(outputHogModeOwnerPID(m.id("A"), "A"), std::nullopt);
    EXPECT_EQ(outputHogModeOwnerPID(m.id("Both"), "Both"), std::nullopt);

    m.hw->setHogMode("A", std::int32_t(m.hw->ownPID()));
    EXPECT_EQ(outputHogModeOwnerPID(m.id("A"), "A"), std::nullopt);
    EXPECT_EQ(outputHogModeOwnerPID(m.id("Both"), "Both"), std::nullopt);

    m.hw->setHogMode("B", 512);
    EXPECT_EQ(outputHogModeOwnerPID(m.id("Both"), "Both"), 512);
    EXPECT_EQ(outputHogModeOwnerPID(m.id("B"), "B"), 512);

    // Both sub-devices are now held by others, A by 400 and B by 512; the aggregate lists A first
    // and reports 400.
    m.hw->setHogMode("A", 400);
    EXPECT_EQ(outputHogModeOwnerPID(m.id("Both"), "Both"), 400);
    // Device ID 0 yields no owner, although the UID names a held aggregate.
    EXPECT_EQ(outputHogModeOwnerPID(0, "Both"), std::nullopt);
}

} // namespace
} // namespace tavrix::test
