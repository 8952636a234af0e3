// The steps the engine core calls into concerns that are not built yet. None of their objects
// can exist while they are missing (no observer, plan, meter or probe is ever made), so doing
// nothing here is what the engine would do anyway. Each concern's own file takes its
// functions out of this one when it arrives.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

namespace tavrix {

// Passive sidecar meters and pulse verification (the side-tap files).
void ProcessTapEngine::teardownSidecarMeters(bool, bool) {}
void ProcessTapEngine::setSidecarShuttingDown(bool) {}
void ProcessTapEngine::cancelPulseVerification(bool) {}

} // namespace tavrix
