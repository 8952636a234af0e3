#pragma once
// The audio hardware interface the engine calls. Every call returns a status and never throws;
// none may be made from an I/O procedure except where stated. Any thread may call.
//
// Listener blocks run asynchronously on the queue they were added with, never inside the add or
// set call that caused them. A registration is identified by (object, address, queue, block), the
// block by the identity of its object: removing needs the very block that was added.
//
// The simulated machine (SimulatedHardware.hpp) and the desktop's PipeWire
// (Platform/PipeWire/PipeWireHardware.hpp) implement it, held to it by one contract suite
// (tests/Platform/PipeWire/AudioHardwareContractTests.cpp). Test controls live apart, on
// MachineControls.

#include "Platform/CoreAudio/PropertyValue.hpp"
#include "Platform/Dispatch/Queue.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace tavrix::coreaudio {

using ListenerFunction = std::function<void(std::uint32_t count, const PropertyAddress* addresses)>;
using ListenerBlock = std::shared_ptr<const ListenerFunction>;
inline ListenerBlock makeListenerBlock(ListenerFunction f) {
    return std::make_shared<const ListenerFunction>(std::move(f));
}

/// An I/O procedure: called on the device's I/O thread once per cycle. `inputData` lists the
/// sub-device input buffers first, then one buffer per interleaved tap (one per channel of a
/// non-interleaved tap); `outputData` has one buffer per output buffer of the device, not cleared.
using IOProc = OSStatus (*)(AudioObjectID device, const AudioTimeStamp* now, const AudioBufferList* inputData,
                            const AudioTimeStamp* inputTime, AudioBufferList* outputData,
                            const AudioTimeStamp* outputTime, void* clientData);

/// An I/O procedure registration; 0 is none.
using IOProcID = std::uint64_t;

class AudioHardware {
public:
    virtual ~AudioHardware() = default;

    virtual bool hasProperty(AudioObjectID object, const PropertyAddress& address) = 0;
    virtual OSStatus isPropertySettable(AudioObjectID object, const PropertyAddress& address, bool& settable) = 0;
    virtual OSStatus getPropertyDataSize(AudioObjectID object, const PropertyAddress& address,
                                         std::uint32_t& size, const PropertyValue* qualifier = nullptr) = 0;
    /// `qualifier` narrows the question (the pid to translate to a process object).
    virtual OSStatus getPropertyData(AudioObjectID object, const PropertyAddress& address, PropertyValue& value,
                                     const PropertyValue* qualifier = nullptr) = 0;
    /// The value must have the property's type.
    virtual OSStatus setPropertyData(AudioObjectID object, const PropertyAddress& address,
                                     const PropertyValue& value) = 0;

    virtual OSStatus addPropertyListener(AudioObjectID object, const PropertyAddress& address,
                                         const dispatch::Queue& queue, const ListenerBlock& block) = 0;
    virtual OSStatus removePropertyListener(AudioObjectID object, const PropertyAddress& address,
                                            const dispatch::Queue& queue, const ListenerBlock& block) = 0;

    virtual OSStatus createProcessTap(const TapDescription& description, AudioObjectID& tap) = 0;
    virtual OSStatus destroyProcessTap(AudioObjectID tap) = 0;

    /// Keys: "name", "uid", "master", "clock", "private", "stacked", "tapautostart", "subdevices"
    /// and "taps" (lists of dictionaries with "uid", "drift" and "drift quality").
    virtual OSStatus createAggregateDevice(const Dictionary& description, AudioObjectID& device) = 0;
    virtual OSStatus destroyAggregateDevice(AudioObjectID device) = 0;

    virtual OSStatus createIOProcID(AudioObjectID device, IOProc proc, void* clientData, IOProcID& procID) = 0;
    /// Returns when no call of the procedure is in flight (at once when called from inside it).
    virtual OSStatus destroyIOProcID(AudioObjectID device, IOProcID procID) = 0;
    virtual OSStatus startDevice(AudioObjectID device, IOProcID procID) = 0;
    /// Returns when no call of the procedure is in flight (at once when called from inside it).
    virtual OSStatus stopDevice(AudioObjectID device, IOProcID procID) = 0;

    /// This process's pid as the hardware's process objects carry it.
    virtual std::int32_t ownPID() const = 0;
};

/// The process's hardware: the one installed last, else the simulated machine described by the
/// file named in TAVRIX_MACHINE, else the default machine, clocked in real time.
AudioHardware& audioHardware();
/// Installs `hardware` for the lifetime of the scope, then restores the previous one.
class ScopedAudioHardware {
public:
    explicit ScopedAudioHardware(std::shared_ptr<AudioHardware> hardware);
    ~ScopedAudioHardware();
    ScopedAudioHardware(const ScopedAudioHardware&) = delete;
    ScopedAudioHardware& operator=(const ScopedAudioHardware&) = delete;

private:
    std::shared_ptr<AudioHardware> previous_;
};

} // namespace tavrix::coreaudio
