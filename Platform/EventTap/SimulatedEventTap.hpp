#pragma once
// An event-tap backend that tests drive: they inject media-key events and disables into the
// live tap and get its answer back, toggle secure input, and make creation fail or wait.
//
// Injections block the calling thread until the tap's thread answered (or the tap went away),
// so a test reads the answer and then runs the main queue to see what the tap handed there.
// Any thread.

#include "Platform/EventTap/EventTap.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace tavrix::eventtap {

class SimulatedEventTap final : public EventTapBackend, public std::enable_shared_from_this<SimulatedEventTap> {
public:
    std::unique_ptr<TapPort> createTap(Callback callback, void* userData) override;
    bool isSecureEventInputEnabled() const override { return secureInput_.load(); }

    void setSecureEventInput(bool enabled) { secureInput_.store(enabled); }
    void failCreation(bool fail);
    void failSource(bool fail);
    /// Creation waits until releaseCreation() from now on.
    void holdCreation();
    void releaseCreation();

    /// The live tap's answer to a key event; none while no tap is attached and enabled.
    std::optional<Answer> inject(const Event& event);
    /// The system disables the live tap and tells it so; false when no tap is attached.
    bool disableByTimeout();
    bool disableByUserInput();

    bool isTapEnabled() const;
    /// Taps created and not invalidated.
    int liveTaps() const;
    int tapsCreated() const;
    /// The name of the thread that created the newest tap.
    std::string creatingThreadName() const;

private:
    class Port;
    friend class Port;

    std::optional<Answer> deliver(const Event& event, bool requireEnabled, bool disable);

    mutable std::mutex m_;
    std::condition_variable cv_;
    Port* live_ = nullptr;
    int liveCount_ = 0;
    int created_ = 0;
    std::string creatingThread_;
    bool failCreation_ = false;
    bool failSource_ = false;
    bool hold_ = false;
    std::atomic<bool> secureInput_{false};
};

} // namespace tavrix::eventtap
