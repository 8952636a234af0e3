/*
 * Connects a MicLockManager to a simulated machine through a backend that passes each call on and
 * notes the control writes. A test calls boot() with its devices, then alternates between changing
 * the hardware and moving the clock. The manager, the recorded writes and the tests share one
 * simulated time, so write times can be compared directly with now(). boot() may be called again
 * within a test: it replaces the machine, the backend and the manager and deletes the saved
 * states, but leaves the clock and the log as they are.
 */
#pragma once
// A microphone kill-switch on a simulated machine, with manual dispatch, a private home folder,
// a recorded log and a backend that records every control write with its uptime.

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "SimulatedMachine.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/CoreAudioMicLockBackend.hpp"
#include "Tavrix/Devices/MicLockManager.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tavrix::test {

/// Forwards to the real backend and keeps a record of the writes.
class RecordingMicLockBackend final : public MicLockBackend {
public:
    // Holds mute and volume writes alike. The selector tells them apart, and a mute is stored as
    // the float 0 or 1.
    struct Write {
        double uptime;
        AudioObjectID device;
        Element element;
        Selector selector;
        float value;
    };
    explicit RecordingMicLockBackend(dispatch::Queue queue) : inner_(std::move(queue)) {}

    // In call order, and it grows until the backend is replaced.
    std::vector<Write> writes;

    std::vector<AudioDeviceInfo> inputDevices() override { return inner_.inputDevices(); }
    std::uint32_t inputChannelCount(AudioObjectID d) override { return inner_.inputChannelCount(d); }
    bool isMuteSettable(AudioObjectID d, Element e) override { return inner_.isMuteSettable(d, e); }
    bool isVolumeSettable(AudioObjectID d, Element e) override { return inner_.isVolumeSettable(d, e); }
    std::optional<std::uint32_t> readMute(AudioObjectID d, Element e) override { return inner_.readMute(d, e); }
    std::optional<float> readVolume(AudioObjectID d, Element e) override { return inner_.readVolume(d, e); }
    void writeMute(AudioObjectID d, Element e, std::uint32_t v) override {
        // Recorded before forwarding, so an attempt is noted even when the device refuses it, and
        // it stands ahead of whatever the write sets off.
        writes.push_back({dispatch::uptime(), d, e, selector::mute, float(v)});
        inner_.writeMute(d, e, v);
    }
    void writeVolume(AudioObjectID d, Element e, float v) override {
        writes.push_back({dispatch::uptime(), d, e, selector::volumeScalar, v});
        inner_.writeVolume(d, e, v);
    }
    bool hasProperty(AudioObjectID d, Selector s, Element e) override { return inner_.hasProperty(d, s, e); }
    // The token identifies this registration and has to be handed back to removeElementListener.
    std::shared_ptr<const BlockToken> addElementListener(AudioObjectID d, Selector s, Element e,
                                                         Handler h) override {
        return inner_.addElementListener(d, s, e, std::move(h));
    }
    void removeElementListener(AudioObjectID d, Selector s, Element e, const BlockToken& t) override {
        inner_.removeElementListener(d, s, e, t);
    }
    std::shared_ptr<const BlockToken> addSystemListener(Selector s, Handler h) override {
        return inner_.addSystemListener(s, std::move(h));
    }
    void removeSystemListener(Selector s, const BlockToken& t) override { inner_.removeSystemListener(s, t); }

    /// Uptimes of the mute-on writes made at or after `since`.
    std::vector<double> muteOnTimes(double since) const {
        // The lower bound is inclusive, so a write at the very moment `since` counts. The exact
        // comparison with 1 is sound because the value was converted from an integer.
        std::vector<double> out;
        for (const auto& w : writes)
            if (w.selector == selector::mute && w.value == 1 && w.uptime >= since) out.push_back(w.uptime);
        return out;
    }

private:
    CoreAudioMicLockBackend inner_;
};

/// An input device with the given controls in the input scope: (element, mute, volume); an
/// absent value is a control the element lacks.
inline DeviceSpec micDevice(std::string uid, std::string name, FourCC transport, std::uint32_t channels,
                            std::vector<ControlSpec> controls) {
    DeviceSpec d = inputDevice(std::move(uid), std::move(name), transport, channels);
    // Overrides whatever scope the caller set, since a control in the output scope would not
    // belong to the microphone.
    for (auto& c : controls) c.scope = scope::input;
    d.controls = std::move(controls);
    return d;
}
// Sets only scope, element and the two values. The remaining fields keep the defaults of
// ControlSpec.
inline ControlSpec control(Element element, std::optional<bool> mute, std::optional<float> volume) {
    ControlSpec c;
    c.scope = scope::input;
    c.element = element;
    c.mute = mute;
    c.volume = volume;
    return c;
}

class MicLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-miclock-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and
        // afterwards the string holds the real path. A fatal failure in SetUp keeps the test body
        // from running.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
    }
    void TearDown() override {
        // The manager goes first, so that it is no longer there to use its state file when the
        // folder is deleted.
        manager.reset();
        std::error_code ec;
        // The error code variant does not throw when the removal fails, so cleanup cannot break a
        // finished test.
        std::filesystem::remove_all(home, ec);
    }

    void boot(std::vector<DeviceSpec> devices) {
        // One machine installed at a time: the old one goes before the next is made.
        manager.reset();
        backend.reset();
        machine.reset();
        std::error_code ec;
        // Removes states saved by an earlier boot in the same test, so that the new manager does
        // not start from them.
        std::filesystem::remove(savedStatesFile(), ec);
        stateChanges = 0;
        machine = std::make_unique<SimulatedMachine>(std::move(devices));
        backend = std::make_shared<RecordingMicLockBackend>(halQueue);
        manager = makeManager();
    }
    // Kept apart from boot() so that a test can make another manager on the same backend, machine
    // and state file.
    std::shared_ptr<MicLockManager> makeManager() {
        auto m = std::make_shared<MicLockManager>(
            backend, [this](std::string_view line) { log.emplace_back(line); }, [this] { return dispatch_.now(); },
            &workspace, MicLockSavedStates::defaultFile(home));
        // The callback holds a pointer to the fixture, so a manager made here must not report
        // changes after the fixture is gone.
        m->onStateChanged = [this] { ++stateChanges; };
        return m;
    }

    MachineControls& hw() { return machine->hw->controls(); }
    double now() const { return dispatch_.now(); }
    void run() { dispatch_.runUntilIdle(); }
    void advance(double seconds) { dispatch_.advance(seconds); }

    // Reads the property from the device itself and not from the manager's status, so a test can
    // catch the manager claiming a lock that does not hold. The result is empty when there is no
    // value to read.
    std::optional<std::uint32_t> mute(const std::string& uid, Element e = 0) const {
        return audioObjectUInt32(machine->id(uid), selector::mute, scope::input, e);
    }
    std::optional<float> volume(const std::string& uid, Element e = 0) const {
        return audioObjectFloat32(machine->id(uid), selector::volumeScalar, scope::input, e);
    }
    // Matches only the beginning, so lines with a variable tail can be counted: "Mic Kill-Switch
    // refreshed" also finds "Mic Kill-Switch refreshed: 2/2 input(s) verified hardware-muted".
    int logged(std::string_view start) const {
        return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(start); }));
    }
    // Must give the same path as makeManager() passes on, or boot() would delete the wrong file.
    std::filesystem::path savedStatesFile() const { return MicLockSavedStates::defaultFile(home); }

    // Manual dispatch first, so every queue made afterwards runs on the test thread.
    dispatch::ManualDispatch dispatch_;
    dispatch::Queue halQueue{std::string(AppIdentity::halEventQueueLabel), dispatch::QoS::userInitiated};
    workspace::SimulatedWorkspace workspace;
    std::filesystem::path home;
    // Declared before the backend and the manager, so at destruction it outlasts the fixture's
    // hold on both.
    std::unique_ptr<SimulatedMachine> machine;
    std::shared_ptr<RecordingMicLockBackend> backend;
    std::shared_ptr<MicLockManager> manager;
    // Lines in the order written, from each manager made by this fixture. Tests clear it when they
    // care only about what follows.
    std::vector<std::string> log;
    int stateChanges = 0;
};

} // namespace tavrix::test
