/*
 * Hands the engine checks straight to the machine, with no lock taken in these wrappers.
 */
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/CoreAudio/detail/Machine.hpp"

namespace tavrix::coreaudio {

std::vector<AudioObjectID> SimulatedHardware::ourAggregates() const { return m_->ourAggregates(); }
std::vector<std::pair<AudioObjectID, IOProcID>> SimulatedHardware::ioProcs() const { return m_->ioProcs(); }
std::vector<std::pair<AudioObjectID, PropertyAddress>> SimulatedHardware::listenerRegistrations() const {
    return m_->listenerRegistrations();
}
void SimulatedHardware::setIOProcCallHook(std::function<void(bool entering)> hook) {
    m_->setIOProcCallHook(std::move(hook));
}
// Hardware calls meet waitWhileHeld before they lock the machine, so a caller held there does not
// keep the lock from the test that will release it.
void SimulatedHardware::holdCalls(HardwareCall call) { m_->holdCalls(call); }
void SimulatedHardware::releaseHeldCalls() { m_->releaseHeldCalls(); }
int SimulatedHardware::heldCallers() const { return m_->heldCallers(); }

} // namespace tavrix::coreaudio
