#pragma once
// Takes the keyboard's volume keys while the core drives the volume itself: an event tap on a
// thread of its own, "com.tavrix.volumekey.tap", swallows volume up, down and mute (within the
// modifier combinations the policy intercepts) and hands each key-down to the main thread. It
// re-enables a tap the system disabled, within limits (five time-outs per 10 s, two user-input
// disables per 5 s); past them, or under secure input, the tap is stopped and the configuration
// path builds a new one (for secure input once a one-second retry finds it over).
//
// Main thread: every operation, both callbacks, the timer and the refreshes. The tap thread
// shares only its box with the main thread: the mode and guard words as atomics; the runner's
// run loop and flags sit under the runner's lock. Results reach the main thread as main-queue
// blocks that hold the interceptor weakly.

#include "Platform/Dispatch/TimerSource.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "Platform/EventTap/EventTap.hpp"
#include "TavrixShared/Policies/VolumeKeyPolicy.hpp"

#include <functional>
#include <memory>
#include <string_view>

namespace tavrix {

class VolumeKeyInterceptor : public std::enable_shared_from_this<VolumeKeyInterceptor> {
    struct Passkey {};

public:
    static constexpr double tapStartTimeoutSeconds = 1.5;
    static constexpr double secureInputRetrySeconds = 1.0;
    static constexpr double accessibilityNotificationRefreshDelay = 0.18;
    static constexpr double didBecomeActiveRefreshDelay = 0.05;

    using LogSink = std::function<void(std::string_view)>;

    struct Environment {
        /// Null: no tap can be made here, and every start fails.
        std::shared_ptr<eventtap::EventTapBackend> backend;
        /// The Accessibility trust, asked without a prompt; unset reads as not trusted.
        std::function<bool()> isTrusted;
        /// `logMsg` when unset. Called from the tap thread too.
        LogSink log;
    };

    static std::shared_ptr<VolumeKeyInterceptor> create(Environment environment);
    VolumeKeyInterceptor(Passkey, Environment environment);
    /// Stops the tap thread.
    ~VolumeKeyInterceptor();
    VolumeKeyInterceptor(const VolumeKeyInterceptor&) = delete;
    VolumeKeyInterceptor& operator=(const VolumeKeyInterceptor&) = delete;

    /// True when a tap runs in an intercepting mode afterwards. A running tap that still
    /// re-enables itself only switches its mode; otherwise a new one is built.
    bool configure(bool interceptEnabled, bool isUsingSoftwareMaster, bool canControlHardware, bool replaceNativeHUD);
    /// Stops the tap thread if one runs.
    void stop();
    /// At quit: timer and refresh cancelled, tap stopped, callbacks cleared.
    void shutdown();

    /// The system's Accessibility notification: a refresh 0.18 s later.
    void accessibilityNotificationReceived();
    /// The program became active: a refresh 0.05 s later.
    void applicationDidBecomeActive();

    VolumeKeyDecision currentDecision() const { return currentDecision_; }
    /// Whether a tap thread is running (stopping counts as not running).
    bool isTapRunning() const;

    /// Main thread, for every intercepted key-down.
    std::function<void(VolumeKeyAction, VolumeKeyDecision)> onAction;
    /// Main thread: the trust may have changed, the tap was disabled, or secure input ended.
    std::function<void()> onAccessibilityOrTapStateChanged;

    class TapBox;
    class TapThreadRunner;

private:
    struct CleanupState {
        mutable dispatch::UnfairLock lock;
        std::shared_ptr<TapThreadRunner> runner;
    };

    void teardownCleanupState();
    void startSecureInputRetryTimer();
    void cancelSecureInputRetryTimer();
    void scheduleAccessibilityRefresh(double delay);

    Environment environment_;
    CleanupState cleanup_;
    VolumeKeyDecision currentDecision_ = VolumeKeyDecision::passThrough;
    std::shared_ptr<dispatch::TimerSource> secureInputRetryTimer_;
    dispatch::WorkItem accessibilityRefreshWorkItem_;
};

} // namespace tavrix
