#pragma once

namespace tavrix {

/// The main pipeline's phase beyond whether it exists (its aggregate says that): being
/// started, parked in the automatic-start standby, or being re-armed into it. A hot update is
/// no phase of its own: one may run while the pipeline is parked.
enum class MainPhase { settled, starting, autoStartStandby, rearmingAutoStart };

} // namespace tavrix
