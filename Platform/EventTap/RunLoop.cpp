/*
 * Blocks queue up under m_ and run one at a time on the thread inside run(). A stop is final and
 * drops the blocks still waiting.
 */
#include "Platform/EventTap/RunLoop.hpp"

namespace tavrix::eventtap {

void RunLoop::perform(std::function<void()> block) {
    std::lock_guard lock(m_);
    if (stopped_) return;
    blocks_.push_back(std::move(block));
    cv_.notify_one();
}

void RunLoop::run() {
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return stopped_ || !blocks_.empty(); });
            if (stopped_) {
                blocks_.clear();
                return;
            }
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        // Runs with m_ released, so the block itself may call perform() or stop().
        block();
    }
}

void RunLoop::stop() {
    std::lock_guard lock(m_);
    stopped_ = true;
    cv_.notify_one();
}

} // namespace tavrix::eventtap
