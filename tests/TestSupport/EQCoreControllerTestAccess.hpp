#pragma once
// The one place a test writes the core controller's held state directly or asks it what no
// operation shows. Use it only for a state that no sequence of the controller's operations
// reaches cheaply; everything else goes through the commands, a settings file the controller
// loads, the engine's reports, or the simulated machine, and the loudness, master gain, focus
// bubble and built-in derivations are tables over their records.
//
// What is still written here, and why no real sequence gets there:
// - exact libraries and live curves: fixed ids and order, a live curve that differs from its
//   slot copy, a preset without a limiter flag, no selected band; loading a library adds the
//   missing built-ins, the sanitizer fills flags and every applied curve selects a band;
// - devices that are not playing: mappings and stored volumes for outputs not plugged in, an
//   out-of-range stored volume (the loader clamps it), a playing output left unmapped; only the
//   default output is mapped or stored by operations;
// - the mixer push's own handling: a NaN ducking depth and a solo while processing is off (the
//   operations clamp or switch on), an app list the watcher never saw, a momentary bypass seen
//   by the mixer push alone (its command pushes the equalizer first);
// - a playing automatic scene, which needs the scene machine's dwell on a live app;
// - permission sub-states: the recovery modal already shown, a chime that failed silent, a clock
//   running backwards, the checks themselves replaced;
// - lifecycle: the update preference before the first start, a shutdown without persistence,
//   onboarding undone, every hot-key binding gone, a scene timer pending;
// - an undo step naming a deleted preset; backup inputs naming presets that are gone;
// - in the benchmarks, libraries and rule sets above the limits the operations keep.
//
// What is asked here: whether an application is left out of processing, also one that is not
// listed; the mixer push and the report name only the listed and ruled ones.

#include "Tavrix/Core/EQCoreController.hpp"

#include <string>

namespace tavrix::test {

struct EQCoreControllerTestAccess {
    static EQCoreControllerState& held(EQCoreController& controller) { return controller; }
    static bool isAppExcluded(const EQCoreController& controller, const std::string& appKey) {
        return controller.isAppExcluded(appKey);
    }
};

/// The controller's held state, to write.
inline EQCoreControllerState& heldState(EQCoreController& controller) {
    return EQCoreControllerTestAccess::held(controller);
}

} // namespace tavrix::test
