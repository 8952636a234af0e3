#pragma once
// A simulated machine installed as the process's audio hardware for one test, with short
// builders for the devices the device queries are tried on.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tavrix::test {

using namespace tavrix::coreaudio;

inline DeviceSpec outputDevice(std::string uid, std::string name, FourCC transport, std::uint32_t channels = 2) {
    DeviceSpec d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.transport = transport;
    d.outputStreams = {StreamSpec{channels}};
    return d;
}

inline DeviceSpec inputDevice(std::string uid, std::string name, FourCC transport, std::uint32_t channels = 1) {
    DeviceSpec d = outputDevice(std::move(uid), std::move(name), transport, 0);
    d.outputStreams.clear();
    d.inputStreams = {StreamSpec{channels}};
    return d;
}

/// A user's aggregate of the given active sub-devices (by UID).
inline DeviceSpec aggregateDevice(std::string uid, std::vector<std::string> subDevices, std::string masterUID = {}) {
    DeviceSpec d;
    d.uid = uid;
    d.name = uid;
    d.isAggregate = true;
    d.subDevices = std::move(subDevices);
    d.masterUID = std::move(masterUID);
    return d;
}

struct SimulatedMachine {
    explicit SimulatedMachine(const MachineSpec& spec)
        : hw(std::make_shared<SimulatedHardware>(spec)), installed(hw) {}
    explicit SimulatedMachine(std::vector<DeviceSpec> devices)
        : SimulatedMachine([&] {
              MachineSpec m;
              m.devices = std::move(devices);
              return m;
          }()) {}

    AudioObjectID id(const std::string& uid) const { return hw->deviceID(uid); }

    std::shared_ptr<SimulatedHardware> hw;
    ScopedAudioHardware installed;
};

} // namespace tavrix::test
