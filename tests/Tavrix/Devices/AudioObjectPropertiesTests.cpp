/*
 * Reads and writes audio object properties on a simulated machine to fix what the helpers return
 * for zero, missing, failing and wrongly typed values. Failed reads give an empty optional or an
 * empty list, writes give the status itself, and a failed settability query gives false. Failures
 * are armed through injectFailure ahead of the call they should hit, so the order of the lines
 * decides which read fails.
 */
#include "SimulatedMachine.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

TEST(AudioObjectProperties, AZeroValueReadsAsZeroWhileTheSystemObjectsZeroMeansNone) {
    DeviceSpec dead = outputDevice("dead", "Dead Output", transport::usb);
    dead.alive = false;
    DeviceSpec live = outputDevice("live", "Live Output", transport::usb);
    live.controls = {ControlSpec{scope::output, 0, 0.5f, true, false, true}};
    MachineSpec spec;
    spec.devices = {dead, live};
    SimulatedMachine m(spec);

    // A plain read must tell a stored 0 from a failed read, hence the comparison with an optional
    // holding 0, not with nullopt.
    EXPECT_EQ(audioObjectUInt32(m.id("dead"), selector::deviceIsAlive, scope::global), std::optional<std::uint32_t>(0));
    EXPECT_EQ(audioObjectUInt32(m.id("live"), selector::mute, scope::output), std::optional<std::uint32_t>(0));
    // No default output is set: the plain read gives the value 0, the system read gives none.
    EXPECT_EQ(audioObjectUInt32(systemObject, selector::defaultOutputDevice, scope::global),
              std::optional<std::uint32_t>(0));
    EXPECT_EQ(systemObjectUInt32(selector::defaultOutputDevice), std::nullopt);
    EXPECT_EQ(systemObjectUInt32(fourCC("nope")), std::nullopt);

    m.hw->setDefaultOutput("live");
    EXPECT_EQ(systemObjectUInt32(selector::defaultOutputDevice), std::optional<std::uint32_t>(m.id("live")));
}

TEST(AudioObjectProperties, FailedReadsGiveNoValueOrAnEmptyListAndWritesHandBackTheStatus) {
    DeviceSpec usb = outputDevice("usb", "USB Out", transport::usb);
    usb.outputStreams = {StreamSpec{2}, StreamSpec{2}};
    usb.rateSettable = false;
    SimulatedMachine m(std::vector<DeviceSpec>{usb});
    const AudioObjectID dev = m.id("usb");

    // There is one entry per stream, so two stereo streams give {2, 2}, not 4. The input side has
    // no streams and gives an empty list.
    EXPECT_EQ(streamConfigurationChannelCounts(dev, scope::output), (std::vector<std::uint32_t>{2, 2}));
    EXPECT_TRUE(streamConfigurationChannelCounts(dev, scope::input).empty());
    EXPECT_EQ(audioObjectIDArray(systemObject, selector::devices, scope::global), (std::vector<AudioObjectID>{dev}));

    // The last field limits the failure to one call, so the first read gives nothing and the
    // second gets the value.
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::deviceUID, "usb", 1});
    EXPECT_EQ(audioObjectString(dev, selector::deviceUID, scope::global), std::nullopt);
    EXPECT_EQ(audioObjectString(dev, selector::deviceUID, scope::global), std::optional<std::string>("usb"));

    // The failure hits the size query, which these list reads depend on as well as on the data
    // itself.
    m.hw->injectFailure({HardwareCall::getPropertyDataSize, status::unspecified, selector::devices, "", 1});
    EXPECT_TRUE(audioObjectIDArray(systemObject, selector::devices, scope::global).empty());
    m.hw->injectFailure({HardwareCall::getPropertyDataSize, status::unspecified, selector::streamConfiguration, "", 1});
    EXPECT_TRUE(streamConfigurationChannelCounts(dev, scope::output).empty());

    // A read of the wrong type is a failed read, not a reinterpretation.
    EXPECT_EQ(audioObjectFloat32(dev, selector::nominalSampleRate, scope::global), std::nullopt);
    EXPECT_EQ(audioObjectDictionary(dev, selector::aggregateComposition, scope::global), std::nullopt);

    EXPECT_EQ(setAudioObjectFloat64(dev, selector::nominalSampleRate, scope::global, 44100), status::notSettable);
    EXPECT_EQ(setAudioObjectUInt32(dev, fourCC("nope"), scope::global, 1), status::unknownProperty);
}

TEST(AudioObjectProperties, SettabilityOfAMissingPropertyIsFalseWithoutAskingTheSettableQuery) {
    DeviceSpec usb = outputDevice("usb", "USB Out", transport::usb);
    // The nullopt leaves out the mute control, so the device has volume but no mute property.
    usb.controls = {ControlSpec{scope::output, 0, 0.5f, true, std::nullopt, true}};
    SimulatedMachine m(std::vector<DeviceSpec>{usb});
    const AudioObjectID dev = m.id("usb");

    // One failing settable query is armed; the missing property must not use it up.
    m.hw->injectFailure({HardwareCall::isPropertySettable, status::unspecified, std::nullopt, "", 1});
    // The mute query must return false without spending the armed failure. The first volume query
    // then spends it and gives false, and the second, with nothing armed, gives the real answer,
    // true.
    EXPECT_FALSE(audioObjectPropertyIsSettable(dev, selector::mute, scope::output));
    EXPECT_FALSE(audioObjectPropertyIsSettable(dev, selector::volumeScalar, scope::output));
    EXPECT_TRUE(audioObjectPropertyIsSettable(dev, selector::volumeScalar, scope::output));
}
