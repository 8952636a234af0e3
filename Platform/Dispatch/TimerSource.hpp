#pragma once
// A one-shot or repeating timer on a queue. Deadlines are uptime seconds, so the fake clock of
// ManualDispatch drives timers exactly; under it a timer fires at its deadline. The leeway is
// how late the timer may fire; it is kept for diagnostics and never makes a timer early.
//
// A repeating timer keeps its own cadence (deadline + k * interval). When the queue was too
// busy to fire it on time, the missed ticks are merged into one call and data() says how many
// ticks it stands for.

#include "Platform/Dispatch/Source.hpp"

#include <optional>

namespace tavrix::dispatch {

class TimerSource final : public Source {
public:
    static std::shared_ptr<TimerSource> create(Queue queue);

    /// (Re)arms the timer: first firing `delaySeconds` from now, then every `intervalSeconds`
    /// (0 or less: once). Replaces any earlier schedule; a tick of the old one never fires.
    void schedule(double delaySeconds, double intervalSeconds = 0, double leewaySeconds = 0);
    /// Disarms without cancelling; schedule() arms it again.
    void disarm();

    std::optional<double> nextDeadline() const;
    double interval() const;
    double leeway() const;

    explicit TimerSource(Queue queue) : Source(std::move(queue)) {}

private:
    void didResume() override;
    void didCancel() override;
    void submitLocked();
    void tick(uint64_t generation);

    uint64_t generation_ = 0;
    bool armed_ = false;
    bool entryQueued_ = false;
    double deadline_ = 0;
    double interval_ = 0;
    double leeway_ = 0;
};

} // namespace tavrix::dispatch
