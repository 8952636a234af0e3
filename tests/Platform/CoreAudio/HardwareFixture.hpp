/*
 * Builds a two-device, two-process machine description and wraps a simulated hardware object made
 * from it. Tests create taps first, then an aggregate that names those taps, then start an I/O
 * procedure on a device, and each helper hands back the id the next one needs. Most helpers check
 * status with EXPECT, so a failed call is recorded and the test carries on. Listener blocks run
 * when the test drains or advances the dispatch member.
 */
#pragma once
// A small simulated machine for the hardware layer's own tests, with dispatch under the test's hand.

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/Queue.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tavrix::coreaudio::test {

inline constexpr std::int32_t musicPID = 601;
inline constexpr std::int32_t voicePID = 602;
inline const std::string speakersUID = "Speakers";
inline const std::string interfaceUID = "Interface";

inline Signal toneSignal(double frequency, double amplitude) {
    Signal s;
    s.kind = Signal::Kind::tone;
    s.frequency = frequency;
    s.amplitude = amplitude;
    return s;
}

/// Stereo speakers (default output), an interface with 2 inputs (a tone of 0.1) and 2 outputs,
/// a music process playing a tone of 0.5 and a voice process playing a tone of 0.25.
inline MachineSpec smallMachine() {
    MachineSpec m;
    DeviceSpec speakers;
    speakers.uid = speakersUID;
    speakers.name = "Speakers";
    speakers.transport = transport::builtIn;
    speakers.outputStreams = {StreamSpec{2}};
    DeviceSpec iface;
    iface.uid = interfaceUID;
    iface.name = "Interface";
    iface.outputStreams = {StreamSpec{2}};
    iface.inputStreams = {StreamSpec{2}};
    // This level and frequency differ from both process tones, so input sound can be told apart
    // from process sound in a capture.
    iface.inputSignal = toneSignal(300, 0.1);
    m.devices = {speakers, iface};
    m.defaultOutputUID = speakersUID;
    m.defaultInputUID = interfaceUID;
    ProcessSpec music;
    music.pid = musicPID;
    music.bundleID = "com.example.music";
    music.playing = true;
    music.signal = toneSignal(440, 0.5);
    // Starts as a copy, so the voice inherits playing = true; a field set on music above this line
    // reaches voice too unless it is overwritten below.
    ProcessSpec voice = music;
    voice.pid = voicePID;
    voice.bundleID = "com.example.voice";
    voice.signal = toneSignal(220, 0.25);
    m.processes = {music, voice};
    return m;
}

// The first sub-device becomes both master and clock, so the order of the list matters. With no
// sub-devices those two keys are left out rather than set to an empty name, and both lists are
// still present as empty arrays.
inline Dictionary aggregateDescription(const std::string& uid, const std::vector<std::string>& subDevices,
                                       const std::vector<std::string>& tapUIDs, bool tapAutoStart = false) {
    Dictionary subs = Dictionary::array();
    for (auto& s : subDevices) subs.push_back(Dictionary{{"uid", s}});
    Dictionary taps = Dictionary::array();
    for (auto& t : tapUIDs) taps.push_back(Dictionary{{"uid", t}, {"drift", false}});
    Dictionary d = Dictionary::object();
    d["name"] = "Test Aggregate";
    d["uid"] = uid;
    if (!subDevices.empty()) {
        d["master"] = subDevices.front();
        d["clock"] = subDevices.front();
    }
    d["private"] = true;
    d["stacked"] = false;
    d["tapautostart"] = tapAutoStart;
    d["subdevices"] = subs;
    d["taps"] = taps;
    return d;
}

/// An I/O procedure that copies each input buffer to the output buffer of the same index
/// past `skipInputs`, and remembers the layout it was handed.
struct CopyProc {
    // With 1 here, output buffer 0 receives input buffer 1 and input 0 is recorded but not copied.
    std::uint32_t skipInputs = 0;
    bool silent = false; // writes zeros instead
    std::vector<std::uint32_t> inputChannels;
    std::vector<std::vector<float>> lastInputs;
    int calls = 0;

    // The client pointer must be the CopyProc given at registration. Its fields are plain,
    // unsynchronised values, so read them when no call can be in progress.
    static OSStatus proc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* in, const AudioTimeStamp*,
                         AudioBufferList* out, const AudioTimeStamp*, void* client) {
        auto* self = static_cast<CopyProc*>(client);
        ++self->calls;
        // Cleared on each call, so the layout and samples describe the latest call while the call
        // count keeps growing.
        self->inputChannels.clear();
        self->lastInputs.clear();
        for (std::uint32_t i = 0; i < in->numberBuffers; ++i) {
            const AudioBuffer& b = in->buffers[i];
            self->inputChannels.push_back(b.numberChannels);
            const float* f = static_cast<const float*>(b.data);
            // The byte size is turned into a sample count: 4096 bytes give 1024 floats, counted
            // across the channels of the buffer.
            self->lastInputs.emplace_back(f, f + b.dataByteSize / sizeof(float));
        }
        for (std::uint32_t o = 0; o < out->numberBuffers; ++o) {
            AudioBuffer& dst = out->buffers[o];
            const std::uint32_t i = o + self->skipInputs;
            // An output with no matching input gets zeros, not stale memory. With two inputs, two
            // outputs and skipInputs 1, output 1 asks for input 2 and is silenced.
            if (self->silent || i >= in->numberBuffers) {
                std::memset(dst.data, 0, dst.dataByteSize);
                continue;
            }
            std::memcpy(dst.data, in->buffers[i].data, std::min(dst.dataByteSize, in->buffers[i].dataByteSize));
        }
        return status::ok;
    }
};

struct HardwareFixture {
    // Declared first so that it is constructed before the hardware and the queue and destroyed
    // after them.
    dispatch::ManualDispatch dispatch;
    std::shared_ptr<SimulatedHardware> hw;
    dispatch::Queue listenerQueue{"test.hal-events"};

    explicit HardwareFixture(const MachineSpec& spec = smallMachine()) : hw(std::make_shared<SimulatedHardware>(spec)) {}

    // A value of another type comes back as 0xDEADBEEF, which makes a wrong type stand out in the
    // failed comparison.
    std::uint32_t u32(AudioObjectID o, Selector s, Scope sc = scope::global) {
        PropertyValue v;
        EXPECT_EQ(hw->getPropertyData(o, {s, sc, mainElement}, v), status::ok) << fourCharCodeText(s);
        auto* x = std::get_if<std::uint32_t>(&v);
        return x ? *x : 0xDEADBEEF;
    }
    // Failure is returned as text instead of failing the test, so a caller can ask about an id
    // that is expected to be stale.
    std::string text(AudioObjectID o, Selector s) {
        PropertyValue v;
        if (hw->getPropertyData(o, {s}, v) != status::ok) return "<failed>";
        return std::get<std::string>(v);
    }

    AudioObjectID tapOf(TapDescription d) {
        AudioObjectID tap = noObject;
        EXPECT_EQ(hw->createProcessTap(d, tap), status::ok);
        return tap;
    }
    // The description refers to taps by UID, so each id is translated first and the taps must
    // already exist.
    AudioObjectID aggregate(const std::string& uid, const std::vector<std::string>& subs,
                            const std::vector<AudioObjectID>& taps, bool autoStart = false) {
        std::vector<std::string> tapUIDs;
        for (AudioObjectID t : taps) tapUIDs.push_back(text(t, selector::tapUID));
        AudioObjectID agg = noObject;
        EXPECT_EQ(hw->createAggregateDevice(aggregateDescription(uid, subs, tapUIDs, autoStart), agg), status::ok);
        return agg;
    }
    // The address of proc is registered as client data, so proc has to stay in place for as long
    // as the device may call it.
    IOProcID start(AudioObjectID device, CopyProc& proc) {
        IOProcID id = 0;
        EXPECT_EQ(hw->createIOProcID(device, &CopyProc::proc, &proc, id), status::ok);
        EXPECT_EQ(hw->startDevice(device, id), status::ok);
        return id;
    }
};

inline TapDescription mutedMixdown(std::vector<AudioObjectID> processes, TapMuteBehavior mute) {
    TapDescription d = TapDescription::stereoMixdown(std::move(processes));
    d.name = "test tap";
    d.isPrivate = true;
    d.muteBehavior = mute;
    return d;
}

} // namespace tavrix::coreaudio::test
