#pragma once
// Serial queues. Each queue runs its work one block at a time, in the order of the deadlines
// (then of submission), on a thread of its own named after the label; the main queue runs on the
// program's main thread through a pluggable driver (MainQueue.hpp). Under ManualDispatch every
// queue runs on the test thread instead, so timing is exact and nothing sleeps.
//
// Deadlines are uptime seconds (Clock.hpp). Any thread may submit work to any queue.

#include "Platform/Dispatch/WorkItem.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace tavrix::dispatch {

/// Quality of service, kept for diagnostics only: every queue is scheduled alike.
enum class QoS { background, utility, standard, userInitiated, userInteractive };
const char* toString(QoS qos) noexcept;

namespace detail {
class QueueCore;
}

class Queue {
public:
    explicit Queue(std::string label, QoS qos = QoS::standard);
    /// The main queue (the program's main thread).
    static Queue main();

    const std::string& label() const noexcept;
    QoS qos() const noexcept;

    void async(std::function<void()> work) const;
    void async(const WorkItem& item) const;
    /// Runs `work` no earlier than `delaySeconds` of uptime from now (a negative or NaN delay is 0).
    void asyncAfter(double delaySeconds, std::function<void()> work) const;
    void asyncAfter(double delaySeconds, const WorkItem& item) const;

    /// Runs `work` on this queue after everything submitted before it and waits for it.
    /// A sync onto a queue the caller is already running on (directly or through a chain of
    /// syncs) would deadlock: it stops the process with a message naming the queue.
    void sync(const std::function<void()>& work) const;
    template <class F>
        requires(!std::is_void_v<std::invoke_result_t<F&>>)
    std::invoke_result_t<F&> sync(F&& f) const {
        std::optional<std::invoke_result_t<F&>> result;
        sync(std::function<void()>([&] { result.emplace(f()); }));
        return std::move(*result);
    }

    /// True while the calling thread runs work of this queue, directly or inside a sync made
    /// from it; for the main queue also on the main thread outside any queue's work.
    bool isCurrent() const noexcept;

    bool operator==(const Queue& other) const noexcept { return core_ == other.core_; }

    detail::QueueCore& core() const noexcept { return *core_; }

private:
    explicit Queue(std::shared_ptr<detail::QueueCore> core);
    std::shared_ptr<void> owner_; // shuts the queue down when the last handle goes
    std::shared_ptr<detail::QueueCore> core_;
};

} // namespace tavrix::dispatch
