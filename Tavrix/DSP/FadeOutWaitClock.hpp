#pragma once
// Time as the rebuild fade-out wait sees it: the uptime and a short sleep. The program uses the
// system clock; tests step a fake one so a time-out costs no real time.

namespace tavrix {

class FadeOutWaitClock {
public:
    virtual ~FadeOutWaitClock() = default;
    /// Seconds of uptime.
    virtual double uptime() const noexcept = 0;
    virtual void sleepFor(double seconds) = 0;

    /// CLOCK_MONOTONIC and a real sleep.
    static FadeOutWaitClock& system();
};

} // namespace tavrix
