/*
 * Implements the wait clock on the standard library's steady clock and thread sleep, handed out as
 * one shared stateless object.
 */
#include "Tavrix/DSP/FadeOutWaitClock.hpp"

#include <chrono>
#include <thread>

namespace tavrix {

namespace {

class SystemFadeOutWaitClock final : public FadeOutWaitClock {
public:
    // Counts from an arbitrary epoch, so only differences between two readings are meaningful.
    double uptime() const noexcept override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void sleepFor(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

} // namespace

FadeOutWaitClock& FadeOutWaitClock::system() {
    static SystemFadeOutWaitClock clock;
    return clock;
}

} // namespace tavrix
