#pragma once
// A block of work that can be cancelled until it starts. Queued and delayed steps keep their
// WorkItem so that a newer request or a teardown can cancel them; a cancelled item never runs.

#include <atomic>
#include <functional>
#include <memory>

namespace tavrix::dispatch {

class WorkItem {
public:
    WorkItem() = default;
    explicit WorkItem(std::function<void()> block);

    /// Any thread. An item already running finishes; one not yet started never starts.
    void cancel() const noexcept;
    bool isCancelled() const noexcept;
    /// Runs the block now on the calling thread unless cancelled.
    void perform() const;
    explicit operator bool() const noexcept { return state_ != nullptr; }

private:
    struct State {
        explicit State(std::function<void()> b) : block(std::move(b)) {}
        std::function<void()> block;
        std::atomic<bool> cancelled{false};
    };
    std::shared_ptr<State> state_;
};

} // namespace tavrix::dispatch
