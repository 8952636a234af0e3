/*
 * `pipelineMachine` turns a device list into a spec with two playing processes, `PipelineMachine`
 * starts a simulated machine from it, and the typed property readers go through `read`. The
 * helpers record a gtest failure and return a value rather than stop, so a test runs on after a
 * failed lookup.
 */
#pragma once
// A simulated machine for the pipeline-building pieces: output devices to build aggregates on,
// processes to tap, and readers of what the hardware holds.

#include "Platform/CoreAudio/Dictionary.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/SimulatedMachine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrix::test {

inline constexpr std::int32_t playerPID = 701;
inline constexpr std::int32_t chatPID = 702;

inline ProcessSpec playingProcess(std::int32_t pid, std::string bundleID) {
    ProcessSpec p;
    p.pid = pid;
    p.bundleID = std::move(bundleID);
    p.playing = true;
    return p;
}

// `devices` must not be empty: its first entry becomes the default output.
inline MachineSpec pipelineMachine(std::vector<DeviceSpec> devices) {
    MachineSpec m;
    m.devices = std::move(devices);
    // Read from `m.devices`, since the parameter has just been moved from.
    m.defaultOutputUID = m.devices.front().uid;
    m.processes = {playingProcess(playerPID, "com.example.player"),
                   playingProcess(chatPID, "com.example.chat")};
    return m;
}

/// A failure of `call` on `selector`, `count` times (-1: until cleared).
inline InjectedFailure failureOf(HardwareCall call, std::optional<Selector> selector, int count = -1,
                                 OSStatus status = status::unspecified) {
    InjectedFailure f;
    f.call = call;
    f.selector = selector;
    f.count = count;
    f.status = status;
    return f;
}

struct PipelineMachine : SimulatedMachine {
    explicit PipelineMachine(std::vector<DeviceSpec> devices)
        : SimulatedMachine(pipelineMachine(std::move(devices))) {}

    AudioObjectID process(std::int32_t pid) const { return hw->processObjectID(pid); }

    OutputAggregateTarget target(const std::string& uid) const {
        // An unresolved UID fails the test here and yields a default target, so later failures in
        // the same test may only follow from this one.
        auto t = resolveOutputAggregateTarget(id(uid), uid);
        EXPECT_TRUE(t.has_value()) << uid;
        return t.value_or(OutputAggregateTarget{});
    }

    AudioObjectID makeTap(const TapDescription& d) {
        AudioObjectID tap = noObject;
        EXPECT_EQ(hw->createProcessTap(d, tap), status::ok);
        return tap;
    }

    // The status is checked but the type is not: if the variant holds something other than T, the
    // result is T{} with no failure recorded. A zero or empty result can therefore come from a
    // mismatched selector.
    template <class T> T read(AudioObjectID object, Selector selector) {
        PropertyValue v;
        EXPECT_EQ(hw->getPropertyData(object, {selector}, v), status::ok) << fourCharCodeText(selector);
        const T* value = std::get_if<T>(&v);
        return value ? *value : T{};
    }
    TapDescription description(AudioObjectID tap) {
        return read<TapDescription>(tap, selector::tapDescription);
    }
    std::string tapUID(AudioObjectID tap) { return read<std::string>(tap, selector::tapUID); }
    Dictionary composition(AudioObjectID device) {
        return read<Dictionary>(device, selector::aggregateComposition);
    }
    std::uint32_t bufferFrames(AudioObjectID device) {
        return read<std::uint32_t>(device, selector::bufferFrameSize);
    }
};

} // namespace tavrix::test
