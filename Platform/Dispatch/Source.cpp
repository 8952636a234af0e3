/*
 * Keeps the handlers and the suspended and cancelled flags that event sources share, and moves
 * delivery onto the queue. A subclass calls postDelivery() when an event arrives; its deliver()
 * then calls fire(), which runs the handler if the flags allow it.
 */
#include "Platform/Dispatch/Source.hpp"

namespace tavrix::dispatch {

void Source::setEventHandler(std::function<void()> handler) {
    std::lock_guard lock(m_);
    if (!cancelled_) eventHandler_ = std::move(handler);
}

void Source::setCancelHandler(std::function<void()> handler) {
    std::lock_guard lock(m_);
    if (!cancelled_) cancelHandler_ = std::move(handler);
}

void Source::resume() {
    {
        std::lock_guard lock(m_);
        if (cancelled_ || !suspended_) return;
        suspended_ = false;
    }
    // Outside the lock, since a subclass's didResume() may lock m_ itself.
    didResume();
}

void Source::suspend() {
    std::lock_guard lock(m_);
    suspended_ = true;
}

void Source::cancel() {
    {
        std::lock_guard lock(m_);
        if (cancelled_) return;
        cancelled_ = true;
    }
    didCancel();
    // Strong capture: the cancel handler runs even when the owner dropped the source.
    queue_.async([self = shared_from_this()] {
        std::function<void()> onCancel, onEvent;
        {
            std::lock_guard lock(self->m_);
            // Swapped out so that the cancel handler runs and both handlers' captures die without
            // the lock.
            onCancel.swap(self->cancelHandler_);
            onEvent.swap(self->eventHandler_);
        }
        if (onCancel) onCancel();
    });
}

bool Source::isCancelled() const {
    std::lock_guard lock(m_);
    return cancelled_;
}

bool Source::fire(uint64_t value) {
    std::function<void()> handler;
    {
        std::lock_guard lock(m_);
        if (cancelled_ || suspended_) return false;
        // A copy, so the handler can cancel the source or replace itself while it runs.
        handler = eventHandler_;
    }
    data_.store(value, std::memory_order_relaxed);
    // A missing handler still returns true, so the event counts as handled.
    if (handler) handler();
    return true;
}

void Source::postDelivery() {
    queue_.async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->deliver();
    });
}

} // namespace tavrix::dispatch
