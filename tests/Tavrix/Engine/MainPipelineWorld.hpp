#pragma once
// An engine on a simulated machine as the controller drives it: the two pushes (the DSP state
// and the mixer state) stand in for the controller, and switching on runs the evaluation and
// the main start under manual dispatch. The world shuts the engine down when it ends.

#include "EngineWorld.hpp"
#include "PipelineMachine.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tavrix::test {

inline constexpr std::int32_t musicPID = 501;
inline constexpr std::int32_t voicePID = 502;
inline const std::string musicKey = "com.example.player";
inline const std::string voiceKey = "com.example.voice";

/// An output device at a rate; call rates are among those it offers.
inline DeviceSpec outputAt(std::string uid, std::string name, std::uint32_t channels = 2, double rate = 48000,
                           FourCC transport = transport::usb) {
    DeviceSpec d = outputDevice(std::move(uid), std::move(name), transport, channels);
    d.sampleRate = rate;
    d.availableRates = {16000, 24000, 44100, 48000, 96000};
    return d;
}

/// The players of engineMachine on the given devices; the first is the default output.
inline MachineSpec machineWith(std::vector<DeviceSpec> devices) {
    MachineSpec m = engineMachine();
    m.devices = std::move(devices);
    m.defaultOutputUID = m.devices.front().uid;
    return m;
}

struct MainPipelineWorld : EngineWorld {
    explicit MainPipelineWorld(MachineSpec machineSpec = engineMachine(), bool manualDispatch = true)
        : EngineWorld(std::move(machineSpec), manualDispatch) {
        engine->setOnStateChange([this](const EngineState& s) { states.push_back(s); });
        engine->setOnSampleRateChanged([this](double r) { reportedRates.push_back(r); });
        engine->setOnHardTCCPermissionError([this](std::optional<std::int32_t> s) { hardDenials.push_back(s); });
        engine->setOnSilentTapStatusChanged([this](bool s) { silentTapReports.push_back(s); });
    }
    ~MainPipelineWorld() {
        if (engine->desiredOn() || engine->state().mainPipeline.aggID != noObject ||
            engine->mainPhase() == MainPhase::starting)
            engine->shutdown();
    }

    /// Another client creates aggregates until each of `oldIDs` names one of its own, as after a
    /// service restart the engine has not heard of yet; the UIDs by the ids they took (fewer
    /// entries when the machine never reused an id).
    std::map<AudioObjectID, std::string> foreignAggregatesOn(const std::set<AudioObjectID>& oldIDs) const {
        std::map<AudioObjectID, std::string> foreign;
        for (int i = 0; i < 500 && foreign.size() < oldIDs.size(); ++i) {
            Dictionary d = Dictionary::object();
            const std::string uid = "com.example.other.aggregate." + std::to_string(i);
            d["name"] = "Other";
            d["uid"] = uid;
            d["subdevices"] = Dictionary::array({Dictionary{{"uid", "Speakers"}}});
            AudioObjectID id = noObject;
            if (hw->createAggregateDevice(d, id) != status::ok) break;
            if (oldIDs.count(id)) foreign[id] = uid;
        }
        return foreign;
    }

    /// The application list the process manager would report for the two players.
    std::vector<AudioAppInfo> players() const {
        std::vector<AudioAppInfo> apps;
        for (auto [pid, key] : {std::pair{musicPID, musicKey}, std::pair{voicePID, voiceKey}}) {
            AudioAppInfo a;
            a.appKey = key;
            a.displayName = key;
            a.isRunningOutput = true;
            a.pids = {pid};
            a.processObjectIDs = {hw->processObjectID(pid)};
            apps.push_back(a);
        }
        return apps;
    }

    /// The controller's mixer push with the two players, `rules` and `solo`.
    void pushMixerState(std::map<std::string, AppMixerRule> rules, std::optional<std::string> solo = std::nullopt) {
        withMixerInputs(*engine, [&](MixerPushInputs& in) {
            in.audioApps = players();
            in.mixerRules = std::move(rules);
            in.soloAppKey = std::move(solo);
        });
    }

    void switchOn(const EQPreset& preset = EQPreset::defaultPreset()) {
        if (engine->state().inputs.mixer.apps.empty()) withApps(*engine, players());
        MainEqualizerSettings equalizer;
        equalizer.preset = preset;
        engine->setEnabled(true, equalizer);
        manual->runUntilIdle();
    }
    void switchOff() {
        MainEqualizerSettings equalizer;
        equalizer.preset = engine->state().inputs.equalizer.preset;
        engine->setEnabled(false, equalizer);
        manual->runUntilIdle();
    }

    /// The composition of the one aggregate of ours the machine holds.
    Dictionary mainComposition() const {
        const auto aggregates = hw->ourAggregates();
        EXPECT_EQ(aggregates.size(), 1u);
        PropertyValue v;
        if (aggregates.empty() || hw->getPropertyData(aggregates.front(), {selector::aggregateComposition}, v) != 0)
            return Dictionary::object();
        return std::get<Dictionary>(v);
    }

    std::string tapName(AudioObjectID tap) const {
        PropertyValue v;
        if (hw->getPropertyData(tap, {selector::tapDescription}, v) != 0) return {};
        return std::get<TapDescription>(v).name;
    }

    template <class C> const C* lastStateAs() const {
        return states.empty() ? nullptr : std::get_if<C>(&states.back().value);
    }

    std::vector<EngineState> states;
    std::vector<double> reportedRates;
    std::vector<std::optional<std::int32_t>> hardDenials;
    std::vector<bool> silentTapReports;
};

} // namespace tavrix::test
