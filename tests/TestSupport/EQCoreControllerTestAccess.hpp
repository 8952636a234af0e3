#pragma once
// The one place a test writes the core controller's held state directly. Use it only for a
// state that no sequence of the controller's operations reaches cheaply; everything else goes
// through the operations, a settings file the controller loads, or the simulated machine.

#include "Tavrix/Core/EQCoreController.hpp"

namespace tavrix::test {

struct EQCoreControllerTestAccess {
    static EQCoreControllerState& held(EQCoreController& controller) { return controller; }
};

/// The controller's held state, to write.
inline EQCoreControllerState& heldState(EQCoreController& controller) {
    return EQCoreControllerTestAccess::held(controller);
}

} // namespace tavrix::test
