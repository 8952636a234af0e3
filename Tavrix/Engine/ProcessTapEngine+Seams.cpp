// The steps the engine core calls into concerns that are not built yet. None of their objects
// can exist while they are missing (no observer, listener, plan, meter or probe is ever made),
// so doing nothing here is what the engine would do anyway. Each concern's own file takes its
// functions out of this one when it arrives.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

namespace tavrix {

// Sleep and wake observers (the listeners' file).
void ProcessTapEngine::installSleepObservers() {}

// The system-object listeners (the listeners' file).
void ProcessTapEngine::installHardwareDevicesListener() {}
void ProcessTapEngine::installDefaultOutputListener() {}
void ProcessTapEngine::installServiceRestartedListener() {}

// Output evaluation, planning and reconciliation (the main pipeline and reconciliation files).
void ProcessTapEngine::reconcilePipelines(bool, bool) {}

// Route DSP state (the routes' file); no route record exists before it.
void ProcessTapEngine::refreshRouteDSPState(RoutePipeline&) {}

// The idle evaluation (the idle file); the timer that calls it is armed only by pipeline starts.
void ProcessTapEngine::evaluateIdleState() {}

// Passive sidecar meters and pulse verification (the side-tap files).
void ProcessTapEngine::teardownSidecarMeters(bool, bool) {}
void ProcessTapEngine::setSidecarShuttingDown(bool) {}
void ProcessTapEngine::cancelPulseVerification(bool) {}

} // namespace tavrix
