#pragma once
// Internal: the one epoll set behind every kernel-event source. In normal running a thread of
// its own waits on it; under ManualDispatch the driving thread polls it without waiting.
// Handlers here run on that thread: they only note the event and submit work to a queue.

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tavrix::dispatch::detail {

class ReactorClient {
public:
    virtual ~ReactorClient() = default;
    virtual void onReady(uint32_t events) = 0;
};

class Reactor {
public:
    static Reactor& shared();

    /// Watches `fd` for `events` (epoll flags). Returns a registration id, 0 on failure (errno set).
    uint64_t add(int fd, uint32_t events, std::weak_ptr<ReactorClient> client);
    /// Re-arms a one-shot registration.
    bool modify(uint64_t id, int fd, uint32_t events);
    void remove(uint64_t id, int fd);

    /// Handles every event already pending, without waiting.
    void pollNow();
    void stopThread();
    void startThreadIfNeeded();

private:
    Reactor();
    int dispatchReady(int timeoutMs);
    void threadLoop();

    int epollFD_ = -1;
    int wakeFD_ = -1;
    std::mutex m_;
    std::unordered_map<uint64_t, std::weak_ptr<ReactorClient>> clients_;
    uint64_t nextID_ = 1;
    std::thread thread_;
    bool stopRequested_ = false;
    std::mutex threadMutex_;
};

} // namespace tavrix::dispatch::detail
