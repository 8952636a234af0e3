/*
 * Checks the device queries and the few setters that go with them against simulated hardware:
 * headphone detection, enumeration, microphone choice, call detection, hog mode, stereo channels,
 * buffer size, sample rate and volume. Tests that need hardware describe it as device specs, build
 * a SimulatedMachine and then call free functions with object IDs found by UID. Those functions
 * take no machine argument and read whichever machine is installed, so it must exist before the
 * first call and outlive the last. Injected failures show which fallback each query takes. State
 * persists inside a test, so the order of steps and table rows matters.
 */
#include "SimulatedMachine.hpp"
#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/BluetoothCallMode.hpp"
#include "Tavrix/Devices/BufferFrameSize.hpp"
#include "Tavrix/Devices/HeadphoneDetection.hpp"
#include "Tavrix/Devices/HogMode.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputVolume.hpp"
#include "Tavrix/Devices/PreferredStereoChannels.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

TEST(HeadphoneDetection, DataSourceBuiltInUIDNameWordsSpeakerWordsThenBluetoothDecide) {
    // Stands for a device that reports no data source, in which case the UID, the name and the
    // transport decide.
    const std::optional<std::uint32_t> none;
    struct Row {
        const char* name;
        const char* uid;
        bool bluetooth;
        std::optional<std::uint32_t> source;
        bool headphones;
    };
    // Each row isolates one rule. "Pixel Thing" matches no word and passes on Bluetooth alone,
    // while "Studio Box" without Bluetooth does not. "JBL Flip 6" is Bluetooth too, but its name
    // marks it as a speaker. The two "Built-in Output" rows differ only in the data source, which
    // therefore outranks a UID that says speaker.
    const Row rows[] = {
        {"Sony WH-1000XM5", "AC-80:output", true, none, true},
        {"JBL Flip 6", "F0-11:output", true, none, false},
        {"Pixel Thing", "0A-0B:output", true, none, true},
        {"Studio Box", "usb-box", false, none, false},
        {"Built-in Output", "BuiltInSpeakerDevice", false, dataSource::headphones, true},
        {"Built-in Output", "BuiltInSpeakerDevice", false, dataSource::speakers, false},
        {"Line Out", "BuiltInHeadphoneOutputDevice", false, none, true},
        // Words are found only after full Unicode lower-casing.
        {"STUDIO KOPFHÖRER", "usb-k", false, none, true},
        {"КОЛОНКА Кухня", "BT-K", true, none, false},
        {"Kitchen Speaker", "BT-S", true, none, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(isHeadphoneDevice(r.name, r.uid, r.bluetooth, r.source), r.headphones);
    }
}

TEST(DeviceEnumeration, ListsUsableDevicesInSystemOrderWithoutOwnOrNonMultiOutputAggregates) {
    DeviceSpec speakers = outputDevice("BuiltInSpeakerDevice", "Built-in Output", transport::builtIn);
    // The data source contradicts the UID on purpose, so that isHeadphones below can only come
    // from the source.
    speakers.dataSource = dataSource::headphones;
    DeviceSpec dead = outputDevice("dead", "Dead USB", transport::usb);
    dead.alive = false;
    DeviceSpec headset = outputDevice("70-3A:output", "Wireless Thing", transport::bluetooth);
    headset.sampleRate = 44100;
    headset.availableRates = {44100};
    DeviceSpec mic = inputDevice("70-3A:input", "Wireless Thing", transport::bluetooth);
    DeviceSpec usb = outputDevice("usb", "Studio Box", transport::usb, 6);
    // Six output channels and one input stream put this device in both lists.
    usb.inputStreams = {StreamSpec{2}};
    DeviceSpec multi = aggregateDevice("multi", {"BuiltInSpeakerDevice", "usb"});
    DeviceSpec plainAggregate = aggregateDevice("plain", {"usb"});
    // Only an aggregate marked as stacked counts as a multi-output device. Both an explicit false
    // and a missing mark, as in the next spec, keep it out.
    plainAggregate.stacked = false;
    DeviceSpec unmarked = aggregateDevice("unmarked", {"usb"});
    unmarked.stacked = std::nullopt;
    // The UID marks this aggregate as one of the program's own, and on that ground it is left out
    // of the list.
    DeviceSpec ours = aggregateDevice("com.tavrix.agg.7", {"usb"});
    SimulatedMachine m(std::vector<DeviceSpec>{speakers, dead, headset, mic, usb, multi, plainAggregate, unmarked, ours});

    std::vector<std::string> outputs;
    for (const auto& d : enumerateAudioDevices(scope::output)) outputs.push_back(d.uid);
    // Of the nine devices four remain, in the order in which the machine lists them. The dead
    // device, the microphone without outputs and the three rejected aggregates are gone.
    EXPECT_EQ(outputs, (std::vector<std::string>{"BuiltInSpeakerDevice", "70-3A:output", "usb", "multi"}));
    std::vector<std::string> inputs;
    for (const auto& d : enumerateAudioDevices(scope::input)) inputs.push_back(d.uid);
    EXPECT_EQ(inputs, (std::vector<std::string>{"70-3A:input", "usb"}));

    // The rate is 44100 as set in the spec, which differs from the 48000 used as a fallback and so
    // proves that it was really read.
    const AudioDeviceInfo expected{m.id("70-3A:output"), "70-3A:output", "Wireless Thing", 44100, true, false,
                                   transport::bluetooth, true};
    EXPECT_EQ(makeAudioDeviceInfo(m.id("70-3A:output")), expected);
    auto builtIn = makeAudioDeviceInfo(m.id("BuiltInSpeakerDevice"));
    ASSERT_TRUE(builtIn);
    EXPECT_TRUE(builtIn->isBuiltIn);
    EXPECT_TRUE(builtIn->isHeadphones);

    // Rate and transport are optional details: when reading them fails, the entry is still made,
    // with 48000 Hz and transport 0. The name is required, and the failure injected for it below
    // leaves no entry at all.
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::nominalSampleRate, "usb", -1});
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::transportType, "usb", -1});
    auto usbInfo = makeAudioDeviceInfo(m.id("usb"));
    ASSERT_TRUE(usbInfo);
    EXPECT_EQ(usbInfo->sampleRate, 48000.0);
    EXPECT_EQ(usbInfo->transportType, 0u);
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::name, "usb", 1});
    EXPECT_EQ(makeAudioDeviceInfo(m.id("usb")), std::nullopt);
}

TEST(DeviceEnumeration, TheBuiltInMicrophoneIsPreferredThenBuiltInThenWiredThenAnyNonBluetooth) {
    auto info = [](const char* uid, std::uint32_t transport) {
        AudioDeviceInfo d;
        d.uid = uid;
        d.transportType = transport;
        // The parameter has the same name as the namespace. Name lookup before :: ignores
        // variables, so transport::builtIn still finds the constant.
        d.isBuiltIn = transport == transport::builtIn;
        d.isBluetooth = transport == transport::bluetooth;
        return d;
    };
    const auto bt = info("bt", transport::bluetooth);
    const auto virt = info("virt", transport::virtualDevice);
    const auto usb = info("usb", transport::usb);
    const auto builtIn = info("built-in-2", transport::builtIn);
    // USB transport leaves isBuiltIn false here, so this device can win over a truly built-in one
    // only through its UID.
    const auto mac = info("BuiltInMicrophoneDevice", transport::usb);
    struct Row {
        std::vector<AudioDeviceInfo> devices;
        const char* expected;
    };
    // The Bluetooth device comes first in each row, so taking the first entry would fail
    // throughout. In the third row the wired device wins although the virtual one precedes it, and
    // the last row shows that Bluetooth is not used even when nothing else is left.
    const Row rows[] = {
        {{bt, usb, builtIn, mac}, "BuiltInMicrophoneDevice"},
        {{bt, usb, builtIn}, "built-in-2"},
        {{bt, virt, usb}, "usb"},
        {{bt, virt}, "virt"},
        {{bt}, nullptr},
    };
    for (const Row& r : rows) {
        auto chosen = builtInMicrophoneDevice(r.devices);
        ASSERT_EQ(chosen.has_value(), r.expected != nullptr);
        if (chosen) {
            EXPECT_EQ(chosen->uid, r.expected);
        }
    }
}

TEST(BluetoothCallMode, ALowRateIsACallAndAt48kHzOnlyARunningInputTwinMakesOne) {
    DeviceSpec headset = outputDevice("70-3A-CB:output", "Wireless Headset", transport::bluetooth);
    // Shares the part of the UID before the colon with the headset's output, which ties the two
    // together.
    DeviceSpec twin = inputDevice("70-3A-CB:input", "Wireless Headset", transport::bluetooth);
    DeviceSpec renamed = outputDevice("AA-BB:output", "Desk Pods", transport::bluetoothLE);
    // Its UID has nothing in common with the output's, so only the name can pair them, and the
    // different case shows that the comparison ignores case.
    DeviceSpec renamedMic = inputDevice("mic-of-desk", "DESK PODS", transport::bluetoothLE);
    DeviceSpec other = inputDevice("11-22:input", "Other Headset", transport::bluetooth);
    DeviceSpec usb = outputDevice("usb", "Studio Box", transport::usb);
    MachineSpec spec;
    spec.devices = {headset, twin, renamed, renamedMic, other, usb};
    ProcessSpec call;
    call.pid = 700;
    call.bundleID = "com.example.call";
    spec.processes = {call};
    SimulatedMachine m(spec);

    struct Row {
        const char* output;
        double rate;
        const char* recordingFrom; // the input the call process records from, if any
        bool inCall;
    };
    // At 16000 Hz the rate alone decides. At 48000 Hz the twin must be recording: the other
    // headset's input does not count, although it is Bluetooth as well. The USB output is not in a
    // call at either rate, even while a Bluetooth input is running.
    const Row rows[] = {
        {"70-3A-CB:output", 16000, nullptr, true},
        {"70-3A-CB:output", 48000, nullptr, false},
        {"70-3A-CB:output", 48000, "70-3A-CB:input", true},
        {"70-3A-CB:output", 48000, "11-22:input", false},
        {"AA-BB:output", 48000, "mic-of-desk", true},
        {"usb", 16000, nullptr, false},
        {"usb", 48000, "70-3A-CB:input", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.output << " " << r.rate << " " << (r.recordingFrom ? r.recordingFrom : "-"));
        // Ends the recording left by the previous row, which would otherwise still be running in
        // this one.
        m.hw->setRecording(call.pid, false);
        if (r.recordingFrom) {
            // The default input is switched before recording starts, so that the process records
            // from the input named in the row.
            m.hw->setDefaultInput(r.recordingFrom);
            m.hw->setRecording(call.pid, true);
        }
        // The rate is passed as an argument, so the rows can vary it without touching the device.
        EXPECT_EQ(detectBluetoothCallMode(m.id(r.output), r.rate), r.inCall);
    }
}

TEST(DeviceQueries, HogOwnerStereoPairAndBufferSizeFallBackToTheirDefaults) {
    DeviceSpec usb = outputDevice("usb", "Studio Box", transport::usb);
    // The lower bound of 8 lies below the smallest size the clamp allows, so the test can tell the
    // two limits apart.
    usb.bufferRange = {8, 512};
    DeviceSpec wide = outputDevice("wide", "Wide Box", transport::usb, 8);
    SimulatedMachine m(std::vector<DeviceSpec>{usb, wide, aggregateDevice("multi", {"usb"})});
    const AudioObjectID dev = m.id("usb");

    EXPECT_EQ(hogModeOwnerPID(dev), -1);
    m.hw->setHogMode("usb", 4242);
    EXPECT_EQ(hogModeOwnerPID(dev), 4242);
    // The aggregate reports no owner although its sub-device is held by 4242. Object 0, which is
    // no device, gives -1 as well.
    EXPECT_EQ(hogModeOwnerPID(m.id("multi")), -1);
    EXPECT_EQ(hogModeOwnerPID(0), -1);

    struct PairRow {
        const char* uid;
        std::optional<ChannelPair> pair;
        int channels;
        StereoChannelPair expected;
    };
    // The hardware counts channels from 1 and the result from 0, so {7, 8} becomes {6, 7}, and {2,
    // 1} becomes {1, 0} with its order kept. Equal channels, channel 0 and channels beyond the
    // count give the default {0, 1}. With a single channel the default shrinks to {0, 0}.
    const PairRow pairs[] = {
        {"wide", std::nullopt, 8, {0, 1}},
        {"usb", ChannelPair{2, 2}, 2, {0, 1}}, {"usb", ChannelPair{0, 1}, 2, {0, 1}},
        {"usb", ChannelPair{3, 4}, 2, {0, 1}}, {"usb", ChannelPair{2, 1}, 2, {1, 0}},
        {"usb", ChannelPair{2, 1}, 1, {0, 0}}, {"wide", ChannelPair{7, 8}, 8, {6, 7}},
    };
    for (const PairRow& r : pairs) {
        // A pair stays set for later rows. The row without one must therefore come before the row
        // that sets {7, 8} on the same device.
        if (r.pair) m.hw->setPreferredStereo(r.uid, *r.pair);
        EXPECT_EQ(preferredStereoChannels(m.id(r.uid), r.channels), r.expected) << r.uid << " " << r.channels;
    }

    // Asking for 4 gives 16 and not the device's own minimum of 8, while 4096 is cut to the
    // device's maximum of 512.
    EXPECT_EQ(clampBufferFrameSize(dev, 4), 16u);
    EXPECT_EQ(clampBufferFrameSize(dev, 4096), 512u);
    EXPECT_EQ(clampBufferFrameSize(dev, 300), 300u);
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::bufferFrameSizeRange, "usb", 1});
    // If the range cannot be read, the request passes through unchanged, without the lower limit
    // of 16.
    EXPECT_EQ(clampBufferFrameSize(dev, 4), 4u);
}

TEST(DeviceQueries, NominalRateFallsBackToTheFirstSubDeviceAndIsWrittenOnlyWhenItDiffers) {
    DeviceSpec usb = outputDevice("usb", "Studio Box", transport::usb);
    SimulatedMachine m(std::vector<DeviceSpec>{usb, aggregateDevice("multi", {"usb"})});
    EXPECT_EQ(nominalSampleRate(m.id("multi")), std::optional<double>(48000));
    EXPECT_EQ(nominalSampleRate(0), std::nullopt);

    // The failure hits the aggregate's own rate once, so the 48000 that still comes back was read
    // from its sub-device "usb".
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::nominalSampleRate, "multi", 1});
    EXPECT_EQ(nominalSampleRate(m.id("multi")), std::optional<double>(48000));

    // A write within 1 Hz is not made: the failure armed for the next write stays unused.
    m.hw->injectFailure({HardwareCall::setPropertyData, status::unspecified, selector::nominalSampleRate, "usb", 1});
    setNominalSampleRate(m.id("usb"), 48000.5);
    // This write meets the armed failure, so the device stays at 48000. The failure is then used
    // up, and the same request below succeeds.
    setNominalSampleRate(m.id("usb"), 44100);
    EXPECT_EQ(nominalSampleRate(m.id("usb")), std::optional<double>(48000));
    setNominalSampleRate(m.id("usb"), 44100);
    EXPECT_EQ(nominalSampleRate(m.id("usb")), std::optional<double>(44100));
    // A rate of -1 is ignored and the device keeps 44100.
    setNominalSampleRate(m.id("usb"), -1);
    EXPECT_EQ(nominalSampleRate(m.id("usb")), std::optional<double>(44100));
}

TEST(OutputVolume, TheControlIsTheVirtualMainVolumeElseTheMainElementElseTheChannels) {
    DeviceSpec virtualMain = outputDevice("vm", "Virtual Main", transport::usb);
    virtualMain.virtualMainVolume = 0.3f;
    // Element 0 holds 0.9 against a virtual main volume of 0.3, so a reading shows which control
    // was used.
    virtualMain.controls = {ControlSpec{scope::output, 0, 0.9f, true, true, true}};
    DeviceSpec perChannel = outputDevice("pc", "Per Channel", transport::usb, 1);
    // Element 1 has a volume but no mute, and element 2 has both. The volume control therefore
    // spans {1, 2} while the mute elements are only {2}.
    perChannel.controls = {ControlSpec{scope::output, 1, 0.2f, true, std::nullopt, true},
                           ControlSpec{scope::output, 2, 0.6f, true, false, true}};
    DeviceSpec fixed = outputDevice("fixed", "Fixed", transport::usb);
    DeviceSpec wide = outputDevice("wide", "Wide", transport::usb, 100);
    SimulatedMachine m(std::vector<DeviceSpec>{virtualMain, perChannel, fixed, wide});

    // Elements 1 and 2 are tried even though the device was made with one channel. A device with
    // 100 channels is cut off at element 64.
    EXPECT_EQ(outputElementCandidates(m.id("pc")), (std::vector<Element>{1, 2}));
    EXPECT_EQ(outputElementCandidates(m.id("wide")).size(), 64u);
    EXPECT_EQ(outputElementCandidates(m.id("wide")).back(), 64u);

    EXPECT_EQ(outputVolumeControl(m.id("vm")), (OutputVolumeControl{selector::virtualMainVolume, {0}}));
    EXPECT_EQ(outputVolumeControl(m.id("pc")), (OutputVolumeControl{selector::volumeScalar, {1, 2}}));
    EXPECT_EQ(outputVolumeControl(m.id("fixed")), std::nullopt);
    EXPECT_EQ(outputMuteElements(m.id("vm")), (std::vector<Element>{0}));
    EXPECT_EQ(outputMuteElements(m.id("pc")), (std::vector<Element>{2}));

    EXPECT_EQ(readOutputVolume(m.id("vm")), (OutputVolumeReading{0.3f, true, true, true}));
    const OutputVolumeReading pc = readOutputVolume(m.id("pc"));
    // The reading is the mean of the channels: (0.2 + 0.6) / 2 = 0.4.
    EXPECT_FLOAT_EQ(pc.volume, 0.4f);
    EXPECT_FALSE(pc.isMuted);
    EXPECT_TRUE(pc.hasHardwareVolume);
    EXPECT_TRUE(pc.hasHardwareMute);
    // A device without controls reads as full volume and unmuted, and the two flags tell the
    // caller that neither value comes from hardware.
    EXPECT_EQ(readOutputVolume(m.id("fixed")), (OutputVolumeReading{1.0f, false, false, false}));

    // 1.5 is limited to 1.0 and written to both elements of the control.
    setOutputVolumeScalar(m.id("pc"), 1.5f);
    EXPECT_EQ(audioObjectFloat32(m.id("pc"), selector::volumeScalar, scope::output, 1), std::optional<float>(1.0f));
    EXPECT_EQ(audioObjectFloat32(m.id("pc"), selector::volumeScalar, scope::output, 2), std::optional<float>(1.0f));
    setOutputMute(m.id("pc"), true);
    // Muting the one element that has a mute is enough for the whole device to read as muted.
    EXPECT_TRUE(readOutputVolume(m.id("pc")).isMuted);
    setOutputVolumeScalar(m.id("vm"), -0.5f);
    EXPECT_EQ(readOutputVolume(m.id("vm")).volume, 0.0f);
    // The volume went to the virtual main control alone, so element 0 still holds its 0.9.
    EXPECT_EQ(audioObjectFloat32(m.id("vm"), selector::volumeScalar, scope::output), std::optional<float>(0.9f));
}
