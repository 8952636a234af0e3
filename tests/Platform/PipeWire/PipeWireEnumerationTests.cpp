#include "Platform/PipeWire/PipeWireHardware.hpp"
#include "TestSupport/PipeWireDaemon.hpp"

#include <gtest/gtest.h>

TEST(PipeWireSmoke, Connects) {
    tavrix::test::PipeWireDaemon daemon;
    ASSERT_TRUE(daemon.ready()) << daemon.error();
    auto hw = tavrix::pipewire::makePipeWireHardware();
    ASSERT_TRUE(hw);
}
