/*
 * Puts both faces of the machine on one object: the engine sees the hardware interface, a test
 * sees the controls, and both reach the same state through one shared pointer. A typical test
 * plugs devices and launches processes, lets the engine make its calls, then steps the clock and
 * looks at the captures. Devices are named by UID in the controls and by object ID in the hardware
 * calls, with a lookup between the two.
 */
#pragma once
// The simulated machine: the one place that knows the hardware is simulated. It answers the
// engine's calls (AudioHardware) and takes the tests' controls (MachineControls).
//
// Clocks: with the manual clock (the default) nothing runs until `step`; the running program
// starts the real-time clock, which runs every device's cycles at its buffer period on a thread
// of its own. Each cycle of an output device renders the processes that play on it, feeds the taps
// of running aggregates, runs the I/O procedures the device clocks and records what the device
// played.

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/MachineControls.hpp"

#include <memory>

namespace tavrix::coreaudio {

namespace detail {
// A declaration is enough for the shared pointer below, so includers do not depend on the
// machine's definition. Code that uses the machine, such as the constructor, has to live where the
// full type is known.
class Machine;
}

class SimulatedHardware final : public AudioHardware, public MachineControls {
public:
    // Explicit, so a MachineSpec does not silently turn into a whole machine where one is
    // expected.
    explicit SimulatedHardware(const MachineSpec& spec = defaultMachine());
    ~SimulatedHardware() override;
    // A copy would share the machine through the pointer, and destroying either object would stop
    // the clock of both.
    SimulatedHardware(const SimulatedHardware&) = delete;
    SimulatedHardware& operator=(const SimulatedHardware&) = delete;

    // The same object seen through its other base, not a separate one; the reference is valid only
    // as long as this object lives.
    MachineControls& controls() { return *this; }

    // The hardware calls, down to stopDevice, can block for as long as a test holds that kind of
    // call.
    bool hasProperty(AudioObjectID object, const PropertyAddress& address) override;
    OSStatus isPropertySettable(AudioObjectID object, const PropertyAddress& address, bool& settable) override;
    // Default arguments follow the static type of the expression, not the object, so this null
    // must match the interface's default or the same call would differ by the type it is made
    // through.
    OSStatus getPropertyDataSize(AudioObjectID object, const PropertyAddress& address, std::uint32_t& size,
                                 const PropertyValue* qualifier = nullptr) override;
    OSStatus getPropertyData(AudioObjectID object, const PropertyAddress& address, PropertyValue& value,
                             const PropertyValue* qualifier = nullptr) override;
    OSStatus setPropertyData(AudioObjectID object, const PropertyAddress& address,
                             const PropertyValue& value) override;
    OSStatus addPropertyListener(AudioObjectID object, const PropertyAddress& address, const dispatch::Queue& queue,
                                 const ListenerBlock& block) override;
    OSStatus removePropertyListener(AudioObjectID object, const PropertyAddress& address,
                                    const dispatch::Queue& queue, const ListenerBlock& block) override;
    OSStatus createProcessTap(const TapDescription& description, AudioObjectID& tap) override;
    OSStatus destroyProcessTap(AudioObjectID tap) override;
    OSStatus createAggregateDevice(const Dictionary& description, AudioObjectID& device) override;
    OSStatus destroyAggregateDevice(AudioObjectID device) override;
    // Comes first in the life of an I/O procedure: its procID is what startDevice, stopDevice and
    // destroyIOProcID take. The client data is a raw pointer, so its lifetime stays with the
    // caller.
    OSStatus createIOProcID(AudioObjectID device, IOProc proc, void* clientData, IOProcID& procID) override;
    OSStatus destroyIOProcID(AudioObjectID device, IOProcID procID) override;
    OSStatus startDevice(AudioObjectID device, IOProcID procID) override;
    OSStatus stopDevice(AudioObjectID device, IOProcID procID) override;

    // Returns the object ID the hardware calls use, while the controls that follow want the UID;
    // deviceID looks up one from the other.
    AudioObjectID plugDevice(const DeviceSpec& spec) override;
    void unplugDevice(const std::string& uid) override;
    void killDevice(const std::string& uid) override;
    void setDefaultOutput(const std::string& uid) override;
    void setDefaultInput(const std::string& uid) override;
    void setNominalSampleRate(const std::string& uid, double rate) override;
    void setStreamLayout(const std::string& uid, Scope scope, const std::vector<StreamSpec>& streams) override;
    void setStreamFormat(const std::string& uid, Scope scope, std::uint32_t stream,
                         const StreamDescription& format) override;
    void setActiveSubDevices(const std::string& uid, const std::vector<std::string>& subDeviceUIDs) override;
    void setHogMode(const std::string& uid, std::int32_t pid) override;
    void setDataSource(const std::string& uid, FourCC source) override;
    void setPreferredStereo(const std::string& uid, ChannelPair pair) override;
    void setVolume(const std::string& uid, Scope scope, Element element, float volume) override;
    void setMute(const std::string& uid, Scope scope, Element element, bool muted) override;
    void setUndoClient(const std::string& uid, Scope scope, double delaySeconds) override;
    void setWorkgroup(const std::string& uid, bool present) override;
    void injectOverload(const std::string& uid) override;
    void setTapNonInterleaved(AudioObjectID tap, bool nonInterleaved) override;
    std::vector<AudioObjectID> taps() const override;
    void setRecordingPermission(RecordingPermission permission) override;
    void injectFailure(const InjectedFailure& failure) override;
    void clearFailures() override;
    void restartAudioService(const RestartOptions& options) override;
    // With no argument the display goes first.
    void sleep(bool displayFirst = true) override;
    // With no arguments this is a plain wake: display on, no fault and no failing probes.
    void wake(bool displayAsleep = false, WakeFault fault = WakeFault::none, int failingProbes = 0) override;
    void displaySleep() override;
    void displayWake() override;
    bool isAsleep() const override;
    bool isDisplayAsleep() const override;
    // Returns an object ID, but the controls for a running process take its pid; processObjectID
    // leads from the pid to the object.
    AudioObjectID launchProcess(const ProcessSpec& spec) override;
    void terminateProcess(std::int32_t pid) override;
    void setPlaying(std::int32_t pid, bool playing) override;
    void setRecording(std::int32_t pid, bool recording) override;
    void setSignal(std::int32_t pid, const Signal& signal) override;
    void setProcessOutputDevice(std::int32_t pid, const std::string& uid) override;
    std::vector<ProcessInfo> processes() const override;
    std::optional<ProcessInfo> processInfo(std::int32_t pid) const override;
    std::int32_t ownPID() const override;
    AudioObjectID deviceID(const std::string& uid) const override;
    AudioObjectID processObjectID(std::int32_t pid) const override;
    // Runs one cycle unless told otherwise. As the count is explicit, a test decides exactly how
    // far the machine has got before it looks at a capture.
    void step(int cycles = 1) override;
    void startRealtimeClock() override;
    // Also done by the destructor, so an owner may leave the clock running until the end.
    void stopRealtimeClock() override;
    DeviceCapture capture(const std::string& uid) const override;
    void clearCaptures() override;
    // False when there is nothing with channels to write or when writing fails.
    bool writeCaptureWAV(const std::string& uid, const std::string& path) const override;
    std::uint64_t ioCycles(const std::string& uid) const override;
    int callersWaitingForIOProc() const override;
    std::uint64_t addObserver(Observer observer) override;
    void removeObserver(std::uint64_t token) override;

    void setTapFormat(AudioObjectID tap, double sampleRate, std::uint32_t channels) override;
    void injectFailureForUIDPrefix(const std::string& uidPrefix, const InjectedFailure& failure) override;

    // Engine checks (SimulatedHardware+EngineChecks.cpp).
    std::vector<AudioObjectID> ourAggregates() const override;
    std::vector<std::pair<AudioObjectID, IOProcID>> ioProcs() const override;
    std::vector<std::pair<AudioObjectID, PropertyAddress>> listenerRegistrations() const override;
    void setIOProcCallHook(std::function<void(bool entering)> hook) override;
    // Affects only the hardware calls above. The controls stay usable meanwhile, so the thread
    // that set the hold can go on to change the machine and then release it.
    void holdCalls(HardwareCall call) override;
    // Takes no call to name, unlike holdCalls.
    void releaseHeldCalls() override;
    int heldCallers() const override;

private:
    // Constness stops at the pointer: const methods can still lock the machine, which the queries
    // rely on.
    std::shared_ptr<detail::Machine> m_;
};

} // namespace tavrix::coreaudio
