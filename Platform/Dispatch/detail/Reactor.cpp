/*
 * Waits on one epoll set and passes each ready event to the client registered under its id. Either
 * the reactor's thread or, through pollNow(), the calling thread runs dispatchReady(). m_ guards
 * the client table and threadMutex_ the thread's start and stop.
 */
#include "Platform/Dispatch/detail/Reactor.hpp"

#include "Platform/Dispatch/detail/QueueCore.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace tavrix::dispatch::detail {

Reactor& Reactor::shared() {
    static auto* r = new Reactor; // never destroyed: its thread may outlive static destruction
    return *r;
}

Reactor::Reactor() {
    epollFD_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFD_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epollFD_ < 0 || wakeFD_ < 0) fatal("cannot create the event reactor (errno %d)", errno);
    epoll_event ev{};
    ev.events = EPOLLIN;
    // Id 0 marks the wake descriptor; client ids start at 1, which also leaves 0 free as add()'s
    // failure result.
    ev.data.u64 = 0;
    epoll_ctl(epollFD_, EPOLL_CTL_ADD, wakeFD_, &ev);
}

uint64_t Reactor::add(int fd, uint32_t events, std::weak_ptr<ReactorClient> client) {
    uint64_t id;
    {
        std::lock_guard lock(m_);
        id = nextID_++;
        // Entered before epoll knows the descriptor, since an event may arrive at once and must
        // find its client.
        clients_.emplace(id, std::move(client));
    }
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    if (epoll_ctl(epollFD_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        const int saved = errno;
        std::lock_guard lock(m_);
        clients_.erase(id);
        // Restored because the lock and the erase come between the failed call and the caller's
        // look at errno.
        errno = saved;
        return 0;
    }
    if (!manualMode()) startThreadIfNeeded();
    return id;
}

bool Reactor::modify(uint64_t id, int fd, uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    return epoll_ctl(epollFD_, EPOLL_CTL_MOD, fd, &ev) == 0;
}

void Reactor::remove(uint64_t id, int fd) {
    epoll_ctl(epollFD_, EPOLL_CTL_DEL, fd, nullptr);
    std::lock_guard lock(m_);
    clients_.erase(id);
}

int Reactor::dispatchReady(int timeoutMs) {
    epoll_event events[32];
    const int n = epoll_wait(epollFD_, events, 32, timeoutMs);
    for (int i = 0; i < n; ++i) {
        const uint64_t id = events[i].data.u64;
        if (id == 0) {
            uint64_t value;
            (void)!read(wakeFD_, &value, sizeof value);
            continue;
        }
        // An event fetched before remove() finds no entry here and is dropped. The shared pointer
        // keeps the client alive during onReady(), which runs without m_ so that it may call back
        // into the reactor.
        std::shared_ptr<ReactorClient> client;
        {
            std::lock_guard lock(m_);
            auto it = clients_.find(id);
            if (it != clients_.end()) client = it->second.lock();
        }
        if (client) client->onReady(events[i].events);
    }
    return n;
}

void Reactor::pollNow() {
    // A full batch of 32 may have left more events waiting; a smaller one, or -1 on error, ends
    // the loop.
    while (dispatchReady(0) == 32) {
    }
}

void Reactor::threadLoop() {
    nameCurrentThread("dispatch.events");
    for (;;) {
        {
            std::lock_guard lock(threadMutex_);
            if (stopRequested_) return;
        }
        dispatchReady(-1);
    }
}

void Reactor::stopThread() {
    std::thread t;
    {
        std::lock_guard lock(threadMutex_);
        if (!thread_.joinable()) return;
        stopRequested_ = true;
        t.swap(thread_);
    }
    const uint64_t one = 1;
    (void)!write(wakeFD_, &one, sizeof one);
    // Joined with threadMutex_ released, because threadLoop() takes it each round to read
    // stopRequested_. The flag is reset only after the join, so that a later start can run.
    t.join();
    std::lock_guard lock(threadMutex_);
    stopRequested_ = false;
}

void Reactor::startThreadIfNeeded() {
    {
        std::lock_guard lock(m_);
        if (clients_.empty()) return;
    }
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable() || manualMode()) return;
    thread_ = startThread([this] { threadLoop(); });
}

} // namespace tavrix::dispatch::detail
