#pragma once
// What every event source shares: an event handler and a cancel handler run on the source's
// queue, created suspended, resumed to start delivery.
//
// - Handlers may be set from any thread; set them before resume().
// - suspend() holds events back (they are delivered, merged, after resume()); resume() and
//   suspend() do not nest.
// - cancel() stops delivery for good. The cancel handler then runs once on the queue, after any
//   event handler already under way, even when the source was suspended or its owner let go of
//   it; afterwards both handlers are released. A source that is destroyed without cancel() runs
//   no cancel handler.
// - data() is the value of the event being handled; read it inside the event handler.

#include "Platform/Dispatch/Queue.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrix::dispatch {

class Source : public std::enable_shared_from_this<Source> {
public:
    virtual ~Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    void setEventHandler(std::function<void()> handler);
    void setCancelHandler(std::function<void()> handler);
    void resume();
    void suspend();
    void cancel();
    bool isCancelled() const;
    uint64_t data() const noexcept { return data_.load(std::memory_order_relaxed); }
    const Queue& queue() const noexcept { return queue_; }

protected:
    explicit Source(Queue queue) : queue_(std::move(queue)) {}

    /// Called after resume() took effect, without the source's lock.
    virtual void didResume() {}
    /// Called once by cancel(), without the source's lock: release kernel resources here.
    virtual void didCancel() {}

    /// On the queue: runs the event handler with `value` as data() unless the source is
    /// suspended or cancelled. Returns whether it ran.
    bool fire(uint64_t value);
    /// Submits deliver() to the queue; nothing runs if the source is gone by then.
    void postDelivery();
    /// On the queue, after postDelivery(): take the pending event and fire() it.
    virtual void deliver() {}

    mutable std::mutex m_;
    bool isSuspendedLocked() const noexcept { return suspended_; }
    bool isCancelledLocked() const noexcept { return cancelled_; }

private:
    Queue queue_;
    std::function<void()> eventHandler_;
    std::function<void()> cancelHandler_;
    bool suspended_ = true;
    bool cancelled_ = false;
    std::atomic<uint64_t> data_{0};
};

} // namespace tavrix::dispatch
