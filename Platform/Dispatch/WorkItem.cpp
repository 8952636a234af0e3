/*
 * Copies of an item share one State, so cancelling through any copy stops them all; a
 * default-constructed item has none, and its calls do nothing.
 */
#include "Platform/Dispatch/WorkItem.hpp"

namespace tavrix::dispatch {

WorkItem::WorkItem(std::function<void()> block) : state_(std::make_shared<State>(std::move(block))) {}

void WorkItem::cancel() const noexcept {
    if (state_) state_->cancelled.store(true, std::memory_order_release);
}

bool WorkItem::isCancelled() const noexcept {
    return state_ && state_->cancelled.load(std::memory_order_acquire);
}

void WorkItem::perform() const {
    if (state_ && !isCancelled() && state_->block) state_->block();
}

} // namespace tavrix::dispatch
