#pragma once
// The loop of a thread that owns no queue: it runs blocks that any thread hands it, in order,
// until one of them stops it. An event tap's thread runs one; the tap's events arrive as blocks.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tavrix::eventtap {

class RunLoop {
public:
    /// Any thread. A block handed over after the loop stopped never runs.
    void perform(std::function<void()> block);
    /// On the loop's thread: runs blocks until stop(); returns at once when already stopped.
    void run();
    /// Inside a block of the loop (or before run): run() returns after the current block.
    void stop();

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> blocks_;
    bool stopped_ = false;
};

} // namespace tavrix::eventtap
