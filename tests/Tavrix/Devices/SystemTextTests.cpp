// Names and identifiers from the hardware and the process table are bytes; they reach the
// model as valid text, so a snapshot holding them always encodes.

#include "AudioProcessWorld.hpp"
#include "SimulatedMachine.hpp"
#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(SystemText, ADeviceNameAndUIDOfIllFormedBytesAreListedAsValidText) {
    SimulatedMachine m({outputDevice("usb-\xC3(", "Desk \xFF Amp", fourCC("usb "))});
    const auto devices = enumerateAudioDevices(scope::output);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].uid, "usb-\uFFFD(");
    EXPECT_EQ(devices[0].name, "Desk \uFFFD Amp");
    EXPECT_TRUE(json::encode(devices[0]).ok());
}

TEST(SystemText, ProcessNamesOfIllFormedBytesGiveMixerRowsOfValidText) {
    AudioProcessWorld world({appSpec(700, "com.example.pl\xFFyer", "Pl\xFFyer", true),
                             processSpec(950, "", "/usr/local/bin/T\xFEol", ActivationPolicy::prohibited, true)});
    const auto apps = world.apps().apps;

    const auto* app = row(apps, "com.example.pl\uFFFDyer");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->displayName, "Pl\uFFFDyer");
    EXPECT_EQ(app->bundlePath, "/Applications/Pl\uFFFDyer.app");
    const auto* tool = row(apps, "cli.t\uFFFDol");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->displayName, "T\uFFFDol");
    for (const auto& a : apps) EXPECT_TRUE(json::encode(a).ok()) << a.appKey;
}

} // namespace
} // namespace tavrix::test
