/*
 * Forwards the engine's calls and the tests' controls to one shared machine, which holds all the
 * state. Most wrappers take the machine's lock for just the one call: the read lock for queries,
 * the full lock for changes. The engine's hardware calls first pass a gate where a test can hold
 * them, while the controls skip it. Where the lock object is handed on as an argument, the
 * machine's method can work with the lock itself; the other methods simply run under it. Stepping,
 * the clock and the observers are passed on with no lock taken here.
 */
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/CoreAudio/detail/Machine.hpp"

namespace tavrix::coreaudio {

SimulatedHardware::SimulatedHardware(const MachineSpec& spec) : m_(std::make_shared<detail::Machine>(spec)) {}
// The machine is shared, so dropping this pointer need not destroy it; the clock is therefore
// stopped explicitly.
SimulatedHardware::~SimulatedHardware() { m_->stopRealtimeClock(); }

bool SimulatedHardware::hasProperty(AudioObjectID o, const PropertyAddress& a) {
    // The gate comes before the lock here and in the other hardware calls. In the reverse order a
    // held call would wait with the lock in its hands, and a control that needs the lock could not
    // run.
    m_->waitWhileHeld(HardwareCall::hasProperty);
    auto l = m_->readLock();
    return m_->hasProperty(o, a);
}
OSStatus SimulatedHardware::isPropertySettable(AudioObjectID o, const PropertyAddress& a, bool& settable) {
    m_->waitWhileHeld(HardwareCall::isPropertySettable);
    auto l = m_->readLock();
    return m_->isSettable(o, a, settable);
}
// The size comes back through the reference and the return value is the status. The qualifier is a
// pointer because most questions have none; a null one is passed on as it is.
OSStatus SimulatedHardware::getPropertyDataSize(AudioObjectID o, const PropertyAddress& a, std::uint32_t& size,
                                                const PropertyValue* q) {
    m_->waitWhileHeld(HardwareCall::getPropertyDataSize);
    auto l = m_->readLock();
    return m_->getSize(o, a, size, q);
}
OSStatus SimulatedHardware::getPropertyData(AudioObjectID o, const PropertyAddress& a, PropertyValue& v,
                                            const PropertyValue* q) {
    m_->waitWhileHeld(HardwareCall::getPropertyData);
    auto l = m_->readLock();
    return m_->get(o, a, v, q);
}
OSStatus SimulatedHardware::setPropertyData(AudioObjectID o, const PropertyAddress& a, const PropertyValue& v) {
    m_->waitWhileHeld(HardwareCall::setPropertyData);
    auto l = m_->lock();
    const OSStatus s = m_->set(o, a, v);
    // Only a successful write of a tap description is reported, after the machine has taken the
    // new value. The caller gets the status of the write, whatever the report does.
    if (s == status::ok && a.selector == selector::tapDescription) m_->reportTapDescriptionWrite(o, l);
    return s;
}
OSStatus SimulatedHardware::addPropertyListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q,
                                                const ListenerBlock& b) {
    m_->waitWhileHeld(HardwareCall::addPropertyListener);
    auto l = m_->lock();
    return m_->addListener(o, a, q, b);
}
// Takes the same object, address, queue and block as the registration, so a caller has to keep the
// queue and the block it registered with.
OSStatus SimulatedHardware::removePropertyListener(AudioObjectID o, const PropertyAddress& a,
                                                   const dispatch::Queue& q, const ListenerBlock& b) {
    m_->waitWhileHeld(HardwareCall::removePropertyListener);
    auto l = m_->lock();
    return m_->removeListener(o, a, q, b);
}
// The new tap's object ID comes back through the reference; it is the handle for destroyProcessTap
// and for the tap controls further down.
OSStatus SimulatedHardware::createProcessTap(const TapDescription& d, AudioObjectID& tap) {
    m_->waitWhileHeld(HardwareCall::createProcessTap);
    auto l = m_->lock();
    return m_->createTap(d, tap);
}
OSStatus SimulatedHardware::destroyProcessTap(AudioObjectID tap) {
    m_->waitWhileHeld(HardwareCall::destroyProcessTap);
    auto l = m_->lock();
    return m_->destroyTap(tap);
}
OSStatus SimulatedHardware::createAggregateDevice(const Dictionary& d, AudioObjectID& device) {
    m_->waitWhileHeld(HardwareCall::createAggregateDevice);
    auto l = m_->lock();
    return m_->createAggregate(d, device);
}
OSStatus SimulatedHardware::destroyAggregateDevice(AudioObjectID device) {
    m_->waitWhileHeld(HardwareCall::destroyAggregateDevice);
    auto l = m_->lock();
    // Destroying hands the lock on, whereas creating an aggregate just runs under it. The same
    // split holds between createIOProcID and destroyIOProcID, and between startDevice and
    // stopDevice, so keep the argument when changing these.
    return m_->destroyAggregate(l, device);
}
// The ID written here ties the procedure to its device for the start, stop and destroy calls,
// which take both the device and the ID.
OSStatus SimulatedHardware::createIOProcID(AudioObjectID device, IOProc proc, void* client, IOProcID& id) {
    m_->waitWhileHeld(HardwareCall::createIOProcID);
    auto l = m_->lock();
    return m_->createIOProc(device, proc, client, id);
}
OSStatus SimulatedHardware::destroyIOProcID(AudioObjectID device, IOProcID id) {
    m_->waitWhileHeld(HardwareCall::destroyIOProcID);
    auto l = m_->lock();
    return m_->destroyIOProc(l, device, id);
}
OSStatus SimulatedHardware::startDevice(AudioObjectID device, IOProcID id) {
    m_->waitWhileHeld(HardwareCall::startDevice);
    auto l = m_->lock();
    return m_->start(device, id);
}
OSStatus SimulatedHardware::stopDevice(AudioObjectID device, IOProcID id) {
    m_->waitWhileHeld(HardwareCall::stopDevice);
    auto l = m_->lock();
    return m_->stop(l, device, id);
}

// From here on the wrappers do not pass the gate, so a test can still change the machine while an
// engine call is held.
AudioObjectID SimulatedHardware::plugDevice(const DeviceSpec& spec) {
    auto l = m_->lock();
    return m_->plugDevice(spec);
}
void SimulatedHardware::unplugDevice(const std::string& uid) {
    auto l = m_->lock();
    // Unplugging gets the lock itself, unlike killDevice below, which only runs under it.
    m_->unplugDevice(l, uid);
}
void SimulatedHardware::killDevice(const std::string& uid) {
    auto l = m_->lock();
    m_->killDevice(uid);
}
void SimulatedHardware::setDefaultOutput(const std::string& uid) {
    auto l = m_->lock();
    // Output and input defaults share one machine method and differ only in the selector.
    m_->setDefault(selector::defaultOutputDevice, uid);
}
void SimulatedHardware::setDefaultInput(const std::string& uid) {
    auto l = m_->lock();
    m_->setDefault(selector::defaultInputDevice, uid);
}
void SimulatedHardware::setNominalSampleRate(const std::string& uid, double rate) {
    auto l = m_->lock();
    m_->setNominalSampleRate(uid, rate);
}
void SimulatedHardware::setStreamLayout(const std::string& uid, Scope sc, const std::vector<StreamSpec>& s) {
    auto l = m_->lock();
    m_->setStreamLayout(uid, sc, s);
}
void SimulatedHardware::setStreamFormat(const std::string& uid, Scope sc, std::uint32_t stream,
                                        const StreamDescription& f) {
    auto l = m_->lock();
    m_->setStreamFormat(uid, sc, stream, f);
}
void SimulatedHardware::setActiveSubDevices(const std::string& uid, const std::vector<std::string>& subs) {
    auto l = m_->lock();
    m_->setActiveSubDevices(uid, subs);
}
void SimulatedHardware::setHogMode(const std::string& uid, std::int32_t pid) {
    auto l = m_->lock();
    m_->setHogMode(uid, pid);
}
void SimulatedHardware::setDataSource(const std::string& uid, FourCC source) {
    auto l = m_->lock();
    m_->setDataSource(uid, source);
}
void SimulatedHardware::setPreferredStereo(const std::string& uid, ChannelPair pair) {
    auto l = m_->lock();
    m_->setPreferredStereo(uid, pair);
}
void SimulatedHardware::setVolume(const std::string& uid, Scope sc, Element e, float volume) {
    auto l = m_->lock();
    // Volume and mute share one machine method, with an empty optional for the half that is not
    // being set. A volume of 0.5 is passed as 0.5 and no mute value, so the machine can tell "not
    // given" from "unmuted".
    m_->setControl(uid, sc, e, volume, std::nullopt);
}
void SimulatedHardware::setMute(const std::string& uid, Scope sc, Element e, bool muted) {
    auto l = m_->lock();
    // The volume is left empty here, not zero, so muting does not ask for a volume of 0.
    m_->setControl(uid, sc, e, std::nullopt, muted);
}
void SimulatedHardware::setUndoClient(const std::string& uid, Scope sc, double delay) {
    auto l = m_->lock();
    m_->setUndoClient(uid, sc, delay);
}
void SimulatedHardware::setWorkgroup(const std::string& uid, bool present) {
    auto l = m_->lock();
    m_->setWorkgroup(uid, present);
}
void SimulatedHardware::injectOverload(const std::string& uid) {
    auto l = m_->lock();
    m_->injectOverload(uid);
}
void SimulatedHardware::setTapNonInterleaved(AudioObjectID tap, bool nonInterleaved) {
    auto l = m_->lock();
    m_->setTapNonInterleaved(tap, nonInterleaved);
}
// Const queries lock too: the method is const, but the machine behind the pointer may be changing
// on another thread.
std::vector<AudioObjectID> SimulatedHardware::taps() const {
    auto l = m_->readLock();
    return m_->tapIDs();
}
void SimulatedHardware::setRecordingPermission(RecordingPermission p) {
    auto l = m_->lock();
    m_->setPermission(p);
}
void SimulatedHardware::injectFailure(const InjectedFailure& f) {
    auto l = m_->lock();
    m_->injectFailure(f);
}
void SimulatedHardware::clearFailures() {
    auto l = m_->lock();
    m_->clearFailures();
}
void SimulatedHardware::restartAudioService(const RestartOptions& o) {
    auto l = m_->lock();
    // A restart, like sleep, wake and the display changes below, gets the lock as an argument.
    m_->restart(l, o);
}
void SimulatedHardware::sleep(bool displayFirst) {
    auto l = m_->lock();
    m_->sleep(l, displayFirst);
}
void SimulatedHardware::wake(bool displayAsleep, WakeFault fault, int failingProbes) {
    auto l = m_->lock();
    m_->wake(l, displayAsleep, fault, failingProbes);
}
void SimulatedHardware::displaySleep() {
    auto l = m_->lock();
    m_->displaySleep(l);
}
void SimulatedHardware::displayWake() {
    auto l = m_->lock();
    m_->displayWake(l);
}
bool SimulatedHardware::isAsleep() const {
    auto l = m_->readLock();
    return m_->isAsleep();
}
bool SimulatedHardware::isDisplayAsleep() const {
    auto l = m_->readLock();
    return m_->isDisplayAsleep();
}
AudioObjectID SimulatedHardware::launchProcess(const ProcessSpec& spec) {
    auto l = m_->lock();
    // Launching and terminating a process hand the lock on; the other process controls, such as
    // setPlaying, only run under it.
    return m_->launchProcess(l, spec);
}
void SimulatedHardware::terminateProcess(std::int32_t pid) {
    auto l = m_->lock();
    m_->terminateProcess(l, pid);
}
void SimulatedHardware::setPlaying(std::int32_t pid, bool playing) {
    auto l = m_->lock();
    m_->setPlaying(pid, playing);
}
void SimulatedHardware::setRecording(std::int32_t pid, bool recording) {
    auto l = m_->lock();
    m_->setRecording(pid, recording);
}
void SimulatedHardware::setSignal(std::int32_t pid, const Signal& s) {
    auto l = m_->lock();
    m_->setSignal(pid, s);
}
void SimulatedHardware::setProcessOutputDevice(std::int32_t pid, const std::string& uid) {
    auto l = m_->lock();
    m_->setProcessOutputDevice(pid, uid);
}
std::vector<ProcessInfo> SimulatedHardware::processes() const {
    auto l = m_->readLock();
    return m_->processes();
}
std::optional<ProcessInfo> SimulatedHardware::processInfo(std::int32_t pid) const {
    auto l = m_->readLock();
    return m_->processInfo(pid);
}
// Unlike the queries around it, this one asks the machine without taking the read lock here.
std::int32_t SimulatedHardware::ownPID() const { return m_->ownPID(); }
AudioObjectID SimulatedHardware::deviceID(const std::string& uid) const {
    auto l = m_->readLock();
    return m_->deviceID(uid);
}
AudioObjectID SimulatedHardware::processObjectID(std::int32_t pid) const {
    auto l = m_->readLock();
    return m_->processObjectID(pid);
}
// No lock is taken here or in the two clock calls below, so any locking while cycles run is the
// machine's own affair. A wrapper that locked around the whole step would keep other threads out
// for all its cycles.
void SimulatedHardware::step(int cycles) { m_->step(cycles); }
void SimulatedHardware::startRealtimeClock() { m_->startRealtimeClock(); }
void SimulatedHardware::stopRealtimeClock() { m_->stopRealtimeClock(); }
// The capture is returned by value, so it stays usable after the lock is gone.
DeviceCapture SimulatedHardware::capture(const std::string& uid) const {
    auto l = m_->readLock();
    return m_->capture(uid);
}
void SimulatedHardware::clearCaptures() {
    auto l = m_->lock();
    m_->clearCaptures();
}
bool SimulatedHardware::writeCaptureWAV(const std::string& uid, const std::string& path) const {
    // capture() takes and releases the read lock by itself, so the file is written with the lock
    // free and slow disk work does not hold up the machine. A capture with no channels makes the
    // result false.
    const DeviceCapture c = capture(uid);
    return detail::writeWavFloat(path, c.channels, c.sampleRate, c.samples);
}
std::uint64_t SimulatedHardware::ioCycles(const std::string& uid) const {
    auto l = m_->readLock();
    return m_->ioCycles(uid);
}
int SimulatedHardware::callersWaitingForIOProc() const { return m_->waiters(); }
// Keep the returned token: removeObserver takes nothing else to find the observer by.
std::uint64_t SimulatedHardware::addObserver(Observer o) { return m_->addObserver(std::move(o)); }
void SimulatedHardware::removeObserver(std::uint64_t token) { m_->removeObserver(token); }

} // namespace tavrix::coreaudio

namespace tavrix::coreaudio {

void SimulatedHardware::setTapFormat(AudioObjectID tap, double sampleRate, std::uint32_t channels) {
    auto l = m_->lock();
    m_->setTapFormat(tap, sampleRate, channels);
}
void SimulatedHardware::injectFailureForUIDPrefix(const std::string& uidPrefix, const InjectedFailure& failure) {
    auto l = m_->lock();
    m_->injectFailureForUIDPrefix(uidPrefix, failure);
}

} // namespace tavrix::coreaudio
