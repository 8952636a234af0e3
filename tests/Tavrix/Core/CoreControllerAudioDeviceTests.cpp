/*
 * Tests how the core controller keeps its picture of the audio devices in step with simulated
 * hardware: master volume and mute, device lists, automatic presets per output, the guard that
 * keeps a Bluetooth headset's microphone from becoming the input, and recovery after an audio
 * service restart. A test changes the hardware through `hw`, then lets the controller react.
 * Draining the queue delivers notifications at the current instant, while advancing the clock also
 * fires delayed work such as the debounced refresh, the echo window and the re-checks.
 * Expectations therefore often sit just before and just after a deadline, and the counters are
 * reset first so that they cover one step.
 */
#include "ControllerWorld.hpp"

#include "Platform/CoreAudio/MachineControls.hpp"
#include "Tavrix/Devices/OutputVolume.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace tavrix::test {
namespace {

// A count of 0 leaves that direction without a stream, which is how a device becomes output-only
// or input-only: (2, 0) makes headphones, (0, 1) a microphone, (2, 1) a headset that does both.
DeviceSpec deviceSpec(std::string uid, std::string name, FourCC transport, std::uint32_t outputs, std::uint32_t inputs) {
    DeviceSpec d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.transport = transport;
    if (outputs) d.outputStreams = {StreamSpec{outputs}};
    if (inputs) d.inputStreams = {StreamSpec{inputs}};
    return d;
}

/// The controller's machine with Bluetooth headphones, a Bluetooth headset that also records,
/// the built-in microphone and a display whose output has a mute but no volume.
MachineSpec audioDeviceMachine() {
    MachineSpec m = controllerMachine();
    m.devices.push_back(deviceSpec("BTHeadphones", "BT Headphones", transport::bluetooth, 2, 0));
    m.devices.push_back(deviceSpec("WirelessHeadset", "Wireless Headset", transport::bluetooth, 2, 1));
    m.devices.push_back(deviceSpec("BuiltInMicrophoneDevice", "Built-in Microphone", transport::builtIn, 0, 1));
    DeviceSpec display = deviceSpec("Display", "Studio Display", transport::displayPort, 2, 0);
    // The empty volume is what brings the software master into force when this display is the
    // output; the mute still gives the controller something to listen to.
    display.controls = {ControlSpec{scope::output, mainElement, std::nullopt, false, false, true}};
    m.devices.push_back(display);
    return m;
}

// The controller here is made but not started, and its listeners are already in place. Volume and
// routing tests use the helpers below to reach a known state with the counters at zero.
struct AudioDeviceWorld : ControllerWorld {
    AudioDeviceWorld() : ControllerWorld(audioDeviceMachine()) {}

    /// The default output moves to `uid` and the controller reads it.
    void useOutput(const std::string& uid) {
        // The explicit refresh makes the controller read the new output now rather than at the end
        // of a debounce. Draining and resetting come last, so notifications caused by the move are
        // not counted against the test.
        hw->setDefaultOutput(uid);
        controller->refreshOutputDeviceState();
        manual->runUntilIdle();
        resetCounts();
    }

    /// The user moves the master volume; the device's echo of it is delivered.
    void writeVolumeAsController(float volume) {
        // Draining does not move the clock, so the echo window opened by this write still has its
        // full length when the helper returns.
        controller->setMasterVolume(volume);
        manual->runUntilIdle();
        resetCounts();
    }

    // Read from the simulated system, not from the controller's state, so tests can check that the
    // two agree; 0 if the property cannot be read.
    std::uint32_t defaultInput() const { return systemObjectUInt32(selector::defaultInputDevice).value_or(0); }

    // Counts the lines that contain `text` since the world was made; `resetCounts` does not clear
    // the log.
    int loggedCount(const std::string& text) const {
        return int(std::count_if(settings.lines->begin(), settings.lines->end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    // Counts every listener on the object, whoever registered it and for whichever property.
    std::size_t registrationsOn(AudioObjectID object) const {
        const auto all = hw->listenerRegistrations();
        return std::size_t(std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.first == object; }));
    }

    // Includes registrations made by others than the controller, so tests compare with a count
    // taken earlier rather than with a fixed number.
    std::size_t systemRegistrations(Selector selector) const {
        const auto all = hw->listenerRegistrations();
        return std::size_t(std::count_if(all.begin(), all.end(), [&](const auto& r) {
            return r.first == systemObject && r.second.selector == selector;
        }));
    }

    // Only registrations for this selector fail; those for other properties still succeed. Nothing
    // here withdraws the failure, so it also meets later attempts to install the listener. Call it
    // before the step that registers.
    void failListenerRegistrations(Selector selector) {
        InjectedFailure failure;
        failure.call = HardwareCall::addPropertyListener;
        failure.selector = selector;
        failure.count = -1;
        hw->injectFailure(failure);
    }

    /// A device arrives and the debounced device-list refresh runs, which looks at the input
    /// guard again; the clock stands 1 ms after the refresh.
    void refreshDeviceList() {
        // The number grows with each call, so each call plugs in a device with a new UID (Dock1,
        // Dock2) and the list really changes. The refresh is due 80 ms after the change.
        hw->plugDevice(deviceSpec("Dock" + std::to_string(++docks), "Dock Output", transport::usb, 2, 0));
        manual->advance(0.081);
    }

    /// The engine's report of the output it now plays to, as a running engine reports a switch.
    void engineReportsOutput(const AudioDeviceInfo& device) { engine->state().onOutputDeviceChanged(device); }

    int docks = 0;
};

// The write at 0 s opens a window of about 0.4 s. The device changes at 0.3 s, is still ignored at
// 0.35 s and is read at 0.405 s. Without that closing look, a change made by someone else inside
// the window would stay unseen.
TEST(CoreControllerMasterVolume, ChangesWithinTheEchoWindowOfOurWriteWaitForItsEndAndLaterOnesAreReadWithOneSnapshot) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    w.useOutput("Headset");
    ASSERT_TRUE(c.state().canHardwareControlMasterVolume);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.5f);

    w.writeVolumeAsController(0.8f);
    w.manual->advance(0.3);
    w.hw->setVolume("Headset", scope::output, mainElement, 0.3f);
    w.manual->advance(0.05);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.8f) << "inside the window the change is taken for our own echo";
    EXPECT_EQ(w.stateChanges, 0);

    w.manual->advance(0.055);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.3f) << "the device is looked at again when the window closes";
    EXPECT_EQ(w.stateChanges, 1);

    // With the window closed, a change shows as soon as its notification is delivered, without
    // moving the clock. Volume and mute each cause one state change.
    w.resetCounts();
    w.hw->setVolume("Headset", scope::output, mainElement, 0.2f);
    w.manual->runUntilIdle();
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.2f);
    EXPECT_EQ(w.stateChanges, 1);
    w.hw->setMute("Headset", scope::output, mainElement, true);
    w.manual->runUntilIdle();
    EXPECT_TRUE(c.state().masterMuted);
    EXPECT_EQ(w.stateChanges, 2);
}

TEST(CoreControllerMasterVolume, AWritePutBackByAnotherClientIsShownAgainWhenTheEchoWindowCloses) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    w.useOutput("Headset");
    // Another client puts the old volume back 0.2 s after a write, which falls inside the echo
    // window. The controller still shows 0.9 at 0.3 s and finds the restored 0.5 by 0.45 s.
    w.hw->setUndoClient("Headset", scope::output, 0.2);

    w.writeVolumeAsController(0.9f);
    w.manual->advance(0.3);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.9f);
    w.manual->advance(0.15);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.5f);
    EXPECT_FLOAT_EQ(c.state().masterVolume, readOutputVolume(c.state().defaultOutputDeviceID).volume);
    EXPECT_EQ(w.stateChanges, 1);

    w.resetCounts();
    // The shown volume is already 0.5, so the look at the end of this window finds no difference
    // and must not report a state change.
    w.writeVolumeAsController(0.5f);
    w.manual->advance(1.0);
    EXPECT_EQ(w.stateChanges, 0) << "a device that agrees with what is shown reports nothing";
}

// The writes come at 0 s and 0.2 s, the outside change at 0.3 s. If the first write's look still
// ran at 0.4 s, the check at 0.55 s would already show 0.3. The look belongs to the second write
// and has run by 0.61 s.
TEST(CoreControllerMasterVolume, ANewerWriteOfOursMovesTheLookAfterTheEchoWindowOn) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    w.useOutput("Headset");
    w.writeVolumeAsController(0.8f);
    w.manual->advance(0.2);
    w.writeVolumeAsController(0.7f);
    w.manual->advance(0.1);
    w.hw->setVolume("Headset", scope::output, mainElement, 0.3f);
    w.manual->advance(0.25);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.7f) << "0.55 s after the first write, 0.35 s after the second";
    w.manual->advance(0.06);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.3f);
    EXPECT_EQ(w.stateChanges, 1);
}

TEST(CoreControllerMasterVolume, WithTheSoftwareMasterInForceHardwareNotificationsAreIgnored) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    w.useOutput("Display");
    ASSERT_TRUE(c.isSoftwareMasterVolumeActive());
    EXPECT_FLOAT_EQ(c.state().masterVolume, 1.0f) << "a device never set shows full volume";
    EXPECT_FALSE(c.state().masterMuted);
    EXPECT_FALSE(c.state().masterVolListeners.empty()) << "the display's mute is listened to";

    // The display has no volume to read back, so a refresh must keep the value the software master
    // holds instead of replacing it.
    c.setMasterVolume(0.4f);
    c.refreshOutputDeviceState();
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.4f);

    w.resetCounts();
    // The mute listener is installed, so this does send a notification; the controller has to drop
    // it. The full second that follows also rules out a delayed look picking the mute up.
    w.hw->setMute("Display", scope::output, mainElement, true);
    w.manual->advance(1.0);
    EXPECT_FALSE(c.state().masterMuted);
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.4f);
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerMasterVolume, ListenersBelongToOneDeviceAndRefreshingItAgainAddsNone) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    w.useOutput("Headset");
    const AudioObjectID headset = c.state().defaultOutputDeviceID;
    const std::size_t installed = w.registrationsOn(headset);
    EXPECT_EQ(installed, 2u) << "the headset has the main element's volume and mute only";
    EXPECT_EQ(c.state().masterVolListeners.size(), installed);

    // Refreshing the same device must not register a second pair of listeners: each volume change
    // would then be handled twice, and the count of 1 below would become 2.
    c.refreshOutputDeviceState();
    EXPECT_EQ(w.registrationsOn(headset), installed);
    w.manual->runUntilIdle();
    w.resetCounts();
    w.hw->setVolume("Headset", scope::output, mainElement, 0.25f);
    w.manual->runUntilIdle();
    EXPECT_EQ(w.stateChanges, 1) << "one change, one re-read";

    w.useOutput("Display");
    EXPECT_EQ(w.registrationsOn(headset), 0u) << "moving to another output removes the old ones";
    // Shutting down keeps the controller object alive, so its state can still be read through `c`
    // afterwards.
    w.shutdown();
    EXPECT_EQ(w.registrationsOn(c.state().defaultOutputDeviceID), 0u);
    EXPECT_TRUE(c.state().masterVolListeners.empty());
}

TEST(CoreControllerMasterVolume, ARefreshWithLoudnessOnPushesTheEqualizerOnlyForAVolumeMoveAboveHalfAPercentOrAMuteChange) {
    struct Case {
        float volume;
        bool muted;
        bool pushes;
    };
    // Each case starts from 0.5 and unmuted. A move of 0.004 stays under the threshold of 0.005
    // and pushes nothing, 0.006 passes it, a mute change pushes with the volume unmoved, and the
    // last case changes nothing at all.
    const Case cases[] = {{0.504f, false, false}, {0.506f, false, true}, {0.5f, true, true}, {0.5f, false, false}};
    AudioDeviceWorld w;
    auto& c = *w.controller;
    c.toggleLoudness();
    for (const Case& k : cases) {
        // Puts the device back to the starting point and has the controller read it, so the next
        // refresh compares with 0.5 and not with the case before.
        w.hw->setVolume("Headset", scope::output, mainElement, 0.5f);
        w.hw->setMute("Headset", scope::output, mainElement, false);
        w.useOutput("Headset");
        // A marker no real loudness takes: the controller's next push replaces it.
        withDSPInputs(*c.state().engine, [](DSPPushInputs& in) { in.loudnessAmount = -1; });
        w.hw->setVolume("Headset", scope::output, mainElement, k.volume);
        w.hw->setMute("Headset", scope::output, mainElement, k.muted);
        c.refreshOutputDeviceState();
        // Checked before the queue is drained: the notifications of the two hardware changes are
        // still waiting, so a push seen here comes from the refresh itself.
        EXPECT_EQ(c.state().engine->state().inputs.equalizer.loudnessAmount != -1, k.pushes)
            << k.volume << " muted " << k.muted;
        w.manual->runUntilIdle();
    }
}

// Ten devices arrive 5 ms apart, so the last comes 45 ms after the first. The check 79 ms after
// the last is 124 ms after the first, which shows that each change restarts the 80 ms wait.
// `volumeKeyConfigChanges` serves as the count of refreshes.
TEST(CoreControllerDeviceListeners, ABurstOfDeviceListChangesGivesOneRefreshAfterTheLast) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    const std::size_t outputs = c.state().outputDevices.size();
    w.resetCounts();
    for (int i = 0; i < 10; ++i) {
        w.hw->plugDevice(deviceSpec("Extra" + std::to_string(i), "Extra Output " + std::to_string(i), transport::usb, 2, 0));
        if (i < 9) w.manual->advance(0.005);
    }
    w.manual->advance(0.079);
    EXPECT_EQ(w.volumeKeyConfigChanges, 0);
    w.manual->advance(0.002);
    EXPECT_EQ(w.volumeKeyConfigChanges, 1);
    EXPECT_EQ(c.state().outputDevices.size(), outputs + 10);
    w.manual->advance(1.0);
    EXPECT_EQ(w.volumeKeyConfigChanges, 1);
}

TEST(CoreControllerDeviceListeners, WithProcessingOffNewHeadphonesBecomingTheDefaultGetTheControllerAndTheirAutomaticPreset) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    // With processing off, the controller's own device-list refresh has to handle the new output;
    // the next test shows it leaving that to the engine when processing is on.
    c.setEnabled(false);
    // Planted directly in the held state, so that the test can see the change of output clear it.
    heldState(c).manualBTInputOverrideUID = "WirelessHeadset";
    ASSERT_NE(c.state().activePresetID, BuiltInPresets::acousticID);
    w.hw->plugDevice(deviceSpec("NewPhones", "Travel Headphones", transport::bluetooth, 2, 0));
    w.hw->setDefaultOutput("NewPhones");
    // Longer than the 80 ms debounce, so the device-list refresh has run.
    w.manual->advance(0.1);

    EXPECT_EQ(c.state().currentDeviceUID, "NewPhones");
    EXPECT_EQ(c.state().currentDeviceName, "Travel Headphones");
    EXPECT_TRUE(c.state().currentDeviceIsBT);
    EXPECT_FALSE(c.state().manualBTInputOverrideUID) << "a new output forgets the Bluetooth pick";
    EXPECT_EQ(w.loggedCount("Auto-profile switch 'Travel Headphones' -> preset '" +
                            std::string(BuiltInPresets::acousticID) + "'"),
              1);
    // The automatic choice has to reach three places: the active preset, the saved mapping for
    // this output, and the base preset the scene machine keeps for the device.
    EXPECT_EQ(c.state().activePresetID, BuiltInPresets::acousticID);
    EXPECT_EQ(c.state().devicePresetMap.at("NewPhones"), BuiltInPresets::acousticID);
    EXPECT_EQ(c.state().appSceneMachine.deviceBasePresetID(), BuiltInPresets::acousticID);
    EXPECT_FALSE(c.state().canUndo) << "an automatic switch is no undo step";
    EXPECT_FALSE(c.state().isOn) << "nor does it switch processing on";
    EXPECT_EQ(c.state().delayedInputEnforceWorkItems.size(), 3u)
        << "a Bluetooth output arms the input re-checks";
}

TEST(CoreControllerDeviceListeners, WithProcessingOnTheDeviceListRefreshLeavesTheOutputSwitchToTheEngine) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    ASSERT_TRUE(c.state().isOn);
    const std::string active = c.state().activePresetID;
    w.hw->plugDevice(deviceSpec("NewPhones", "Travel Headphones", transport::bluetooth, 2, 0));
    w.hw->setDefaultOutput("NewPhones");
    w.manual->advance(0.1);
    EXPECT_EQ(c.state().currentDeviceUID, "NewPhones") << "the refresh still reads the new default";
    // The engine's report is not sent in this test, so neither the preset nor the mapping may
    // move. Acting here as well would handle one switch in two places.
    EXPECT_EQ(w.loggedCount("Auto-profile switch"), 0);
    EXPECT_EQ(c.state().activePresetID, active);
    EXPECT_EQ(c.state().devicePresetMap.count("NewPhones"), 0u);
}

// Plugging in and switching happen at the same instant, so the default-input notification comes
// before the debounced refresh has listed the device. The handler has to list the inputs itself,
// or the new default would name a device missing from `inputDevices`.
TEST(CoreControllerDeviceListeners, ADefaultInputNotificationForAnUnlistedDeviceListsTheInputsFirst) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    const AudioObjectID plugged = w.hw->plugDevice(deviceSpec("USBMic", "USB Microphone", transport::usb, 0, 1));
    w.hw->setDefaultInput("USBMic");
    w.manual->runUntilIdle();
    ASSERT_TRUE(c.state().devicesDebounceWorkItem) << "the device-list refresh is still pending";
    EXPECT_EQ(c.state().defaultInputDeviceID, plugged);
    EXPECT_TRUE(std::any_of(c.state().inputDevices.begin(), c.state().inputDevices.end(),
                            [&](const AudioDeviceInfo& d) { return d.id == plugged; }));
}

TEST(CoreControllerAutoProfiles, NewHeadphonesWhoseMatchedPresetIsActiveStayOnItAndTheirMappingIsSaved) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    // Makes the preset that matches the headphones active beforehand, so the report finds nothing
    // to switch. The mapping and the device's base preset must be recorded all the same.
    c.selectPreset(std::string(BuiltInPresets::acousticID), false);
    ASSERT_EQ(c.state().activePresetID, BuiltInPresets::acousticID);
    w.hw->setDefaultOutput("BTHeadphones");
    const auto info = makeAudioDeviceInfo(w.hw->deviceID("BTHeadphones"));
    ASSERT_TRUE(info);
    w.resetCounts();

    w.engineReportsOutput(*info);
    w.manual->runUntilIdle();
    EXPECT_EQ(c.state().activePresetID, BuiltInPresets::acousticID);
    EXPECT_EQ(w.loggedCount("Auto-profile switch"), 0);
    EXPECT_EQ(c.state().appSceneMachine.deviceBasePresetID(), BuiltInPresets::acousticID);
    EXPECT_EQ(c.state().currentDeviceUID, "BTHeadphones");
    EXPECT_TRUE(c.state().currentDeviceIsBT);
    EXPECT_EQ(w.stateChanges, 1);
    // Read from the file and not from the state: the mapping has to be saved even though no preset
    // switch took place.
    const auto saved = w.settings.read("presets.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(nlohmann::json::parse(*saved).at("devicePresetMap").at("BTHeadphones"), BuiltInPresets::acousticID);
}

// The preset is picked while processing is off. When processing starts, the engine reports the
// output that was already in use, and treating that as a new device would put the mapped preset
// back over the pick.
TEST(CoreControllerAutoProfiles, TheEngineReportingTheSameOutputAsProcessingStartsKeepsAPresetPickedMeanwhile) {
    StartedControllerWorld w(true, audioDeviceMachine());
    auto& c = *w.controller;
    const std::string loaded = c.state().activePresetID;
    ASSERT_NE(loaded, BuiltInPresets::acousticID);
    c.selectPreset(std::string(BuiltInPresets::acousticID), false);
    ASSERT_FALSE(c.state().isOn);

    c.setEnabled(true);
    EXPECT_EQ(c.state().activePresetID, BuiltInPresets::acousticID);
    EXPECT_TRUE(std::none_of(w.settings.lines->begin(), w.settings.lines->end(),
                             [](const std::string& l) { return l.find("Auto-profile switch") != std::string::npos; }));

    // The same output with its jack now feeding headphones is a change of device.
    w.hw->setDataSource("Speakers", dataSource::headphones);
    // The device keeps its id and only its data source differs, so the controller cannot tell a
    // change of device by the id alone.
    const auto jack = makeAudioDeviceInfo(c.state().defaultOutputDeviceID);
    ASSERT_TRUE(jack && jack->isHeadphones);
    w.engine->state().onOutputDeviceChanged(*jack);
    EXPECT_EQ(c.state().activePresetID, loaded) << "the device's mapping from loading applies";
}

TEST(CoreControllerAutoProfiles, WhileAnAutomaticScenePlaysOnlyTheDeviceBasePresetChanges) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    AudioAppInfo player;
    player.appKey = "com.example.player";
    player.displayName = "Player";
    player.isRunningOutput = true;
    const std::string scenePreset = std::string(BuiltInPresets::flatID);
    // Drives the scene machine directly: the player is producing sound and is mapped to the flat
    // preset, so a scene starts. The controller takes no part in this, which is why the test
    // stores the resulting preset in the held state itself.
    const auto result = heldState(c).appSceneMachine.evaluate(
        true, {{player.appKey, scenePreset}}, std::vector{player}, {},
        {scenePreset, c.state().activePresetID}, c.state().activePresetID, dispatch::uptime());
    ASSERT_TRUE(c.state().appSceneMachine.isSceneActive());
    ASSERT_EQ(result.activePresetID, scenePreset);
    heldState(c).activePresetID = scenePreset;

    w.hw->setDefaultOutput("BTHeadphones");
    w.engineReportsOutput(*makeAudioDeviceInfo(w.hw->deviceID("BTHeadphones")));
    // The new output's preset is recorded as the base beneath the scene, while the preset being
    // heard stays the scene's own.
    EXPECT_EQ(c.state().appSceneMachine.deviceBasePresetID(), BuiltInPresets::acousticID);
    EXPECT_EQ(c.state().activePresetID, scenePreset);
    EXPECT_TRUE(c.state().appSceneMachine.isSceneActive());
    EXPECT_EQ(w.loggedCount("Auto-profile switch"), 0);
}

TEST(CoreControllerInputRouting, WithTheGuardOffNothingChangesAndNoRecheckIsScheduled) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    // The guard is on by default, so one toggle turns it off.
    w.command(UICommand::ToggleKeepBuiltInMicForBT{});
    ASSERT_FALSE(c.state().keepBuiltInMicForBT);
    w.hw->setDefaultOutput("WirelessHeadset");
    w.hw->setDefaultInput("WirelessHeadset");
    w.manual->runUntilIdle();
    w.refreshDeviceList();
    // Goes well past the re-check that the next test finds at 1.35 s, so one armed by mistake
    // would have run by now.
    w.manual->advance(3.0);
    EXPECT_EQ(w.defaultInput(), w.hw->deviceID("WirelessHeadset"));
    EXPECT_TRUE(c.state().delayedInputEnforceWorkItems.empty());
    EXPECT_EQ(w.loggedCount("Input guard"), 0);
}

TEST(CoreControllerInputRouting, BluetoothOutputWithTheBuiltInMicrophoneSwitchesNothingButARecheckCatchesALaterHeadsetMicrophone) {
    AudioDeviceWorld w;
    // A launch whose default-input listener could not be registered.
    w.shutdown();
    // The failure has to be in place before the new controller is made, because making it
    // registers the listeners.
    w.failListenerRegistrations(selector::defaultInputDevice);
    w.makeController();
    // Taken only now: `makeController` replaces the controller, so a reference from before would
    // point to the old one.
    auto& c = *w.controller;
    ASSERT_FALSE(c.state().defaultInListener);
    // The first refresh also lists the applications, which tells the UI.
    w.refreshDeviceList();
    w.hw->setDefaultInput("BuiltInMicrophoneDevice");
    w.useOutput("BTHeadphones");
    const AudioObjectID builtIn = w.hw->deviceID("BuiltInMicrophoneDevice");

    // This refresh arms the three re-checks and leaves the clock 1 ms later. The steps below then
    // stand at 1.001 s, 1.341 s and 1.361 s, on either side of the re-check at 1.35 s.
    w.refreshDeviceList();
    EXPECT_EQ(w.defaultInput(), builtIn);
    EXPECT_EQ(w.stateChanges, 0);
    EXPECT_EQ(c.state().delayedInputEnforceWorkItems.size(), 3u);

    w.manual->advance(1.0);
    w.hw->setDefaultInput("WirelessHeadset");
    w.manual->advance(0.34);
    EXPECT_EQ(w.defaultInput(), w.hw->deviceID("WirelessHeadset")) << "nothing listens for the default input";
    w.manual->advance(0.02);
    EXPECT_EQ(w.defaultInput(), builtIn) << "the re-check at 1.35 s";
    EXPECT_EQ(c.state().defaultInputDeviceID, builtIn);
    EXPECT_EQ(w.loggedCount("Input guard: 'Wireless Headset' -> 'Built-in Microphone'"), 1);
}

TEST(CoreControllerInputRouting, AHeadsetAsOutputAndInputGivesWayToTheInputMappedForItElseTheBuiltInMicrophone) {
    struct Case {
        const char* mapped;
        const char* expectedUID;
        const char* expectedName;
    };
    // The mapped input wins only if it is present and is not the Bluetooth headset itself. No
    // mapping, a mapping to the headset and a mapping to an absent microphone all fall back to the
    // built-in one.
    const Case cases[] = {
        {nullptr, "BuiltInMicrophoneDevice", "Built-in Microphone"},
        {"Mic", "Mic", "Desk Microphone"},
        {"WirelessHeadset", "BuiltInMicrophoneDevice", "Built-in Microphone"},
        {"UnpluggedMic", "BuiltInMicrophoneDevice", "Built-in Microphone"},
    };
    for (const Case& k : cases) {
        // A new world for each case, so the log holds only this case's switch and the count of 1
        // is exact.
        AudioDeviceWorld w;
        auto& c = *w.controller;
        if (k.mapped) heldState(c).deviceInputMap["WirelessHeadset"] = k.mapped;
        w.hw->setDefaultOutput("WirelessHeadset");
        w.hw->setDefaultInput("WirelessHeadset");
        // The clock stays still, so the switch comes from the notifications and not from a delayed
        // re-check.
        w.manual->runUntilIdle();
        const AudioObjectID expected = w.hw->deviceID(k.expectedUID);
        EXPECT_EQ(w.defaultInput(), expected) << (k.mapped ? k.mapped : "no mapping");
        EXPECT_EQ(c.state().defaultInputDeviceID, expected);
        EXPECT_EQ(w.loggedCount(std::string("Input guard: 'Wireless Headset' -> '") + k.expectedName + "'"), 1);
    }
}

TEST(CoreControllerInputRouting, AHeadsetMicrophonePickedByHandStaysUntilTheOutputChangesOrTheSettingIsToggled) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    w.useOutput("WirelessHeadset");
    const AudioObjectID headset = w.hw->deviceID("WirelessHeadset");
    const AudioObjectID builtIn = w.hw->deviceID("BuiltInMicrophoneDevice");

    w.command(UICommand::SelectInputDevice{headset});
    // Three seconds take the test past the 1.35 s re-check, which must also respect a microphone
    // picked by hand.
    w.manual->advance(3.0);
    EXPECT_EQ(w.defaultInput(), headset);
    EXPECT_EQ(c.state().manualBTInputOverrideUID, "WirelessHeadset");
    EXPECT_TRUE(c.state().deviceInputMap.empty()) << "a Bluetooth pick is not remembered";

    // Turning the guard off leaves the input alone. Turning it on again enforces at once, and
    // since the pick has been forgotten the built-in microphone takes over.
    w.command(UICommand::ToggleKeepBuiltInMicForBT{});
    EXPECT_EQ(w.defaultInput(), headset) << "guard off";
    w.command(UICommand::ToggleKeepBuiltInMicForBT{});
    EXPECT_EQ(w.defaultInput(), builtIn) << "toggling forgets the pick";

    w.command(UICommand::SelectInputDevice{headset});
    w.manual->advance(3.0);
    EXPECT_EQ(w.defaultInput(), headset);
    w.hw->setDefaultOutput("BTHeadphones");
    w.engineReportsOutput(*makeAudioDeviceInfo(w.hw->deviceID("BTHeadphones")));
    EXPECT_FALSE(c.state().manualBTInputOverrideUID);
    EXPECT_EQ(w.defaultInput(), builtIn) << "a new output forgets the pick";
}

TEST(CoreControllerInputRouting, PickingAnInputRecordsItForTheCurrentOutputAndAnIdThatNamesNoInputIsRefused) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    w.useOutput("Headset");
    const AudioObjectID mic = w.hw->deviceID("Mic");
    const AudioObjectID builtIn = w.hw->deviceID("BuiltInMicrophoneDevice");

    w.command(UICommand::SelectInputDevice{mic});
    // The mapping is keyed by the output's UID and holds the input's UID, so it does not depend on
    // object ids, which a service restart can renumber.
    EXPECT_EQ(c.state().deviceInputMap, (std::map<std::string, std::string>{{"Headset", "Mic"}}));
    EXPECT_EQ(w.defaultInput(), mic);
    EXPECT_EQ(c.state().defaultInputDeviceID, mic);
    EXPECT_EQ(w.stateChanges, 1);
    // Gives the save time to reach mixer.json.
    w.manual->advance(0.2);
    const auto saved = w.settings.read("mixer.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(nlohmann::json::parse(*saved).at("deviceInputMap").at("Headset"), "Mic");

    // With no current output there is no key to file the pick under. The input still changes, but
    // the map keeps its single entry.
    heldState(c).currentDeviceUID.clear();
    w.command(UICommand::SelectInputDevice{builtIn});
    EXPECT_EQ(c.state().deviceInputMap.size(), 1u) << "no output, no mapping";
    EXPECT_EQ(w.defaultInput(), builtIn);

    w.resetCounts();
    // An output-only device, an id that belongs to no device, and the null object: each must leave
    // the default input, the controller's state and the change counter untouched.
    for (const AudioObjectID notAnInput : {w.hw->deviceID("Headset"), AudioObjectID(9999), noObject}) {
        w.command(UICommand::SelectInputDevice{notAnInput});
        EXPECT_EQ(w.defaultInput(), builtIn) << notAnInput;
        EXPECT_EQ(c.state().defaultInputDeviceID, builtIn);
    }
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerServiceRestart, ARestartReinstallsEveryListenerRefreshesOnceAndFollowsUpOnce) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    w.useOutput("Headset");
    // Counts from before the restart. Equal counts afterwards mean that no listener was lost and
    // none was installed twice.
    const std::size_t devices = w.systemRegistrations(selector::devices);
    const std::size_t inputs = w.systemRegistrations(selector::defaultInputDevice);
    const std::size_t restarts = w.systemRegistrations(selector::serviceRestarted);

    w.hw->restartAudioService({});
    w.manual->runUntilIdle();
    EXPECT_EQ(w.loggedCount(
                  "CoreController: coreaudiod restarted -> re-installing hardware listeners & refreshing devices/volume"),
              1);
    EXPECT_EQ(w.volumeKeyConfigChanges, 1) << "one full refresh";
    EXPECT_EQ(w.systemRegistrations(selector::devices), devices);
    EXPECT_EQ(w.systemRegistrations(selector::defaultInputDevice), inputs);
    EXPECT_EQ(w.systemRegistrations(selector::serviceRestarted), restarts);
    // The restart gives devices new object ids, so the headset has to be looked up again; the id
    // held before no longer serves.
    const AudioObjectID renumbered = w.hw->deviceID("Headset");
    EXPECT_EQ(c.state().defaultOutputDeviceID, renumbered);
    EXPECT_EQ(w.registrationsOn(renumbered), 2u) << "the volume listeners are back on the renumbered device";

    // The follow-up is due 0.35 s after the restart: not yet at 0.349 s, done at 0.351 s.
    w.manual->advance(0.349);
    EXPECT_EQ(w.volumeKeyConfigChanges, 1);
    w.manual->advance(0.002);
    EXPECT_EQ(w.volumeKeyConfigChanges, 2) << "the follow-up";
    w.manual->advance(5.0);
    EXPECT_EQ(w.volumeKeyConfigChanges, 2) << "all listeners are back: no second follow-up";

    w.resetCounts();
    // A registration count alone does not prove delivery, so a real volume change has to come
    // through the reinstalled listener.
    w.hw->setVolume("Headset", scope::output, mainElement, 0.1f);
    w.manual->runUntilIdle();
    EXPECT_FLOAT_EQ(c.state().masterVolume, 0.1f);

    w.shutdown();
    // One registration fewer, not zero: the controller removes its own listener and leaves the
    // others in place.
    EXPECT_EQ(w.systemRegistrations(selector::devices), devices - 1);
    EXPECT_EQ(w.registrationsOn(renumbered), 0u);
    EXPECT_FALSE(c.state().devicesListener || c.state().defaultInListener ||
                 c.state().serviceRestartedListener);
}

TEST(CoreControllerServiceRestart, WhileAListenerCannotBeRegisteredThreeFollowUpsRunFurtherApartAndStop) {
    AudioDeviceWorld w;
    auto& c = *w.controller;
    // Injected after the controller was made, so its first listeners were installed normally. It
    // is the reinstallation after the restart that fails, and only for the default input.
    w.failListenerRegistrations(selector::defaultInputDevice);
    w.hw->restartAudioService({});
    w.manual->runUntilIdle();
    ASSERT_FALSE(c.state().defaultInListener);
    ASSERT_TRUE(c.state().devicesListener && c.state().serviceRestartedListener);
    // The refresh made by the restart itself is dropped from the count, so what follows counts
    // follow-ups alone.
    w.resetCounts();

    // Each gap is measured from the follow-up before; the clock stands `past` after that one.
    double past = 0;
    int refreshes = 0;
    for (const double gap : {0.35, 0.9, 1.8}) {
        // Stops 1 ms before the deadline. For the second gap that is 0.9 - 0.001 - 0.001 = 0.898
        // s, because the clock already stands 1 ms past the first follow-up. The three follow-ups
        // fall at 0.35 s, 1.25 s and 3.05 s after the restart.
        w.manual->advance(gap - past - 0.001);
        EXPECT_EQ(w.volumeKeyConfigChanges, refreshes) << gap;
        w.manual->advance(0.002);
        EXPECT_EQ(w.volumeKeyConfigChanges, ++refreshes) << gap;
        past = 0.001;
    }
    // The listener is still missing, yet the retries end after the third, and no work item is left
    // pending.
    w.manual->advance(10.0);
    EXPECT_EQ(w.volumeKeyConfigChanges, 3) << "no fourth follow-up";
    EXPECT_FALSE(c.state().serviceRestartRefreshWorkItem);
}

} // namespace
} // namespace tavrix::test
