/*
 * A test sets the public fields, runs the status items against them, then reads what they asked
 * for. Most operations append one line of text to a single list, which keeps their relative order;
 * messages go to two lists of their own, and haptics and prewarms are only counted, so their order
 * against the operations is not kept. Setting the master volume is the one operation that also
 * writes state the getters return. After any other, the getters give the old values until the test
 * changes the fields itself.
 */
#pragma once
// A stand-in for the core behind the status items, for their tests and benchmark.

#include "Tavrix/Shell/StatusItemsCore.hpp"

#include <string>
#include <vector>

namespace tavrix::test {

/// The core as the status items see it: plain fields, and operations that record themselves
/// and change the fields the way the controller would.
class FakeStatusItemsCore : public StatusItemsCore {
public:
    AppLanguage lang = AppLanguage::en;
    bool on = true, bypassed = false, mixer = true, micLocked = false, muted = false;
    // Returned as it is, whatever micLocked says, so a test of the locked state has to set both.
    MicLockStatus lockStatus;
    float volume = 0.5f;
    bool canControlVolume = true;
    // The device name here is separate from deviceName below; a test that changes the device sets
    // both to keep them in agreement.
    EngineState engine = EngineState::Active{"Speakers", 48000, 0};
    std::string deviceName = "Speakers";
    bool deviceIsBT = false, deviceIsHeadphones = false, showEQIcon = true;
    bool scrollEnabled = true, scrollInverted = false, autoCrossfeed = false;
    std::vector<NamedPreset> presetList;
    // presetList starts empty, so no listed preset has this id until a test adds one.
    std::string activeID = "flat";
    EQPreset livePreset;
    QuickEQOffset quick;
    std::vector<AudioDeviceInfo> outputs;
    uint32_t defaultOutput = 0;
    bool ducking = false, softwareMaster = false;
    double loudness = 0;

    // Operation name, then a blank and the argument where one is recorded. Flags are written by
    // std::to_string as 1 or 0, so setEnabled(true) gives "setEnabled 1". Tests compare these
    // texts exactly, so changing a spelling here means changing the expectations too.
    std::vector<std::string> calls;
    std::vector<CoreToUIMessage> sent;
    // Messages passed to sendOpen, kept apart from those passed to send so that a test can tell
    // which way one went.
    std::vector<CoreToUIMessage> sentOpen;
    int haptics = 0;
    int prewarms = 0;

    AppLanguage language() const override { return lang; }
    bool isOn() const override { return on; }
    bool isBypassed() const override { return bypassed; }
    bool mixerEnabled() const override { return mixer; }
    bool isMicLocked() const override { return micLocked; }
    MicLockStatus micLockStatus() const override { return lockStatus; }
    bool masterMuted() const override { return muted; }
    float masterVolume() const override { return volume; }
    bool canControlMasterVolume() const override { return canControlVolume; }
    EngineState engineState() const override { return engine; }
    std::string currentDeviceName() const override { return deviceName; }
    bool currentDeviceIsBT() const override { return deviceIsBT; }
    bool currentDeviceIsHeadphones() const override { return deviceIsHeadphones; }
    bool showEQMenuIcon() const override { return showEQIcon; }
    bool menuBarScrollEnabled() const override { return scrollEnabled; }
    bool menuBarScrollInverted() const override { return scrollInverted; }
    bool autoHeadphoneCrossfeed() const override { return autoCrossfeed; }
    std::vector<NamedPreset> presets() const override { return presetList; }
    std::string activePresetID() const override { return activeID; }
    EQPreset preset() const override { return livePreset; }
    QuickEQOffset quickEQOffset() const override { return quick; }
    std::vector<AudioDeviceInfo> outputDevices() const override { return outputs; }
    uint32_t defaultOutputDeviceID() const override { return defaultOutput; }
    bool isDuckingActive() const override { return ducking; }
    bool isSoftwareMasterVolumeActive() const override { return softwareMaster; }
    double currentLoudnessAmount() const override { return loudness; }

    // Records the request but leaves on unchanged, so isOn() still gives the old value afterwards.
    void setEnabled(bool v) override { calls.push_back("setEnabled " + std::to_string(v)); }
    void setBypass(bool v) override { calls.push_back("setBypass " + std::to_string(v)); }
    void setMixerEnabled(bool v) override { calls.push_back("setMixerEnabled " + std::to_string(v)); }
    void setMasterVolume(float level) override {
        // The level is left out of the text; a test reads it from volume.
        calls.push_back("setMasterVolume");
        // Stored without clamping, so a level of 1.2 stays 1.2 and a caller's out-of-range value
        // remains visible to the test.
        volume = level;
        // A level of 0.005 or less keeps the mute: with muted = true, 0.5 clears it and 0 does
        // not.
        if (level > 0.005f) muted = false;
    }
    void toggleMasterMute() override { calls.push_back("toggleMasterMute"); }
    void selectPreset(const std::string& id) override { calls.push_back("selectPreset " + id); }
    // The mode is written in its raw JSON form, the text that json::toRaw gives.
    void setCrossfeed(CrossfeedMode m) override { calls.push_back("setCrossfeed " + std::string(json::toRaw(m))); }
    void toggleAutoHeadphoneCrossfeed() override { calls.push_back("toggleAutoHeadphoneCrossfeed"); }
    void refreshLoginItemStatus(bool notify) override { calls.push_back("refreshLoginItemStatus " + std::to_string(notify)); }
    void refreshOutputDeviceState() override { calls.push_back("refreshOutputDeviceState"); }
    void onStateChange() override { calls.push_back("onStateChange"); }
    bool micLockManagerIsLocked() const override { return micLocked; }
    // Recorded under the shorter name "setLocked"; micLocked does not change.
    void micLockManagerSetLocked(bool v) override { calls.push_back("setLocked " + std::to_string(v)); }
    // Recorded as "setDefaultOutput" with the device number, so id 7 gives "setDefaultOutput 7";
    // defaultOutput keeps its value.
    void setSystemDefaultOutputDevice(uint32_t id) override { calls.push_back("setDefaultOutput " + std::to_string(id)); }
    void performAlignmentHaptic() override { ++haptics; }
    void send(CoreToUIMessage m) override { sent.push_back(std::move(m)); }
    void sendOpen(CoreToUIMessage m) override { sentOpen.push_back(std::move(m)); }
    void prewarm() override { ++prewarms; }
    // The anchor rectangle is dropped, so calls shows only the toggle flag.
    void showMixer(bool toggle, std::optional<IPCAnchorRect>) override {
        calls.push_back("showMixer " + std::to_string(toggle));
    }
    void showEQ(bool toggle) override { calls.push_back("showEQ " + std::to_string(toggle)); }
    // Only recorded, so the test process goes on and can check that quitting was requested.
    void terminate() override { calls.push_back("terminate"); }
};

} // namespace tavrix::test
