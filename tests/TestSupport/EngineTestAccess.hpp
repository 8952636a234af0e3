#pragma once
// The one way a test writes engine state that no cheap sequence of real operations reaches.
// Each entry says which states need it:
// - setDesiredOn: a live (or switched-off) engine without the evaluation and start that
//   `setEnabled` runs, for tests that place pipelines by hand on the machine or fake ones.
// - setMainPhase: a starting or parked main pipeline over a hand-made or fake aggregate, and a
//   re-arm in flight whose completion comes from an earlier operation.
// - setSoftSilentStandby: the soft standby's flag alone, without the wake arming, activity and
//   idle-timer changes that entering it makes, for tests of what reads or leaves it.
// - setPowerState: the wake state alone, without the teardown, cancelled steps and ended
//   activity that a real sleep or wake makes, for tests of what each step does while the engine
//   is not live (a real sleep would undo what they watch).
// - silentTapDetector: the detector's verdict, flags and windows written directly, beside a
//   pipeline record over fake objects or counters that no tick measures, on an engine that knows
//   no applications, and in combinations no tick holds at once (a verdict beside open
//   first-window counters, route baselines without a route).
// - setSilentTapReported: a suspicion standing as reported without the ticks that raised it, on
//   such engines.
// - heldState: the rest of what the engine holds, for a state the simulated machine cannot
//   make (a pipeline record over fake objects, a counter at its limit, a plan outcome or a
//   diagnostics status on its own, a delayed step cancelled behind the engine's back); for the
//   pipelines: a main record or route placed over hand-built or fake aggregates, a status the
//   reporting tables read on its own, a flag held across a clock run that the real step would
//   clear, and an order of events the machine cannot make (the output moved on before its
//   notification arrived); and the controller's inputs only where the real push
//   (PushedEngineInputs.hpp) would run a reconciliation the test leaves out: the popover closed
//   on an engine marked on without its start.

#include "Tavrix/Engine/ProcessTapEngine.hpp"

namespace tavrix::test {

struct EngineTestAccess {
    static void setDesiredOn(ProcessTapEngine& e, bool on) { e.desiredOn_ = on; }
    static void setMainPhase(ProcessTapEngine& e, MainPhase phase) { e.mainPhase_ = phase; }
    static void setSoftSilentStandby(ProcessTapEngine& e, bool on) { e.isInSoftSilentStandby_ = on; }
    static void setPowerState(ProcessTapEngine& e, PowerState state) {
        e.wakeStateMachine.state = std::move(state);
    }
    static SilentTapDetector& silentTapDetector(ProcessTapEngine& e) { return e.silentTapDetector; }
    static void setSilentTapReported(ProcessTapEngine& e, bool suspected) {
        e.lastReportedSilentTapSuspected = suspected;
    }
    static ProcessTapEngineState& held(ProcessTapEngine& e) { return e; }
};

/// The engine's held state, to write.
inline ProcessTapEngineState& heldState(ProcessTapEngine& engine) { return EngineTestAccess::held(engine); }

} // namespace tavrix::test
