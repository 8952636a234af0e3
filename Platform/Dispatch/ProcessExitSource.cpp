/*
 * Turns the readiness of a pidfd into a single event. Resuming registers the descriptor with the
 * shared reactor, onReady() records the exit and posts deliver() to the queue, and deliver()
 * fires. An exit seen while suspended stays recorded, and the next resume posts it again.
 */
#include "Platform/Dispatch/ProcessExitSource.hpp"

#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavrix::dispatch {

std::shared_ptr<ProcessExitSource> ProcessExitSource::create(pid_t pid, Queue queue) {
    if (pid <= 0) return nullptr;
    const int fd = int(syscall(SYS_pidfd_open, pid, 0)); // pidfds are close-on-exec
    if (fd < 0) return nullptr;
    return std::make_shared<ProcessExitSource>(pid, fd, std::move(queue));
}

ProcessExitSource::ProcessExitSource(pid_t pid, int pidFD, Queue queue)
    : Source(std::move(queue)), pid_(pid), pidFD_(pidFD) {}

ProcessExitSource::~ProcessExitSource() {
    if (registration_) detail::Reactor::shared().remove(registration_, pidFD_);
    if (pidFD_ >= 0) close(pidFD_);
}

void ProcessExitSource::didResume() {
    std::lock_guard lock(m_);
    if (exited_) {
        if (!delivered_) postDelivery();
        return;
    }
    // A nonzero registration_ means an earlier resume already added the descriptor.
    if (registration_ == 0 && pidFD_ >= 0)
        registration_ = detail::Reactor::shared().add(
            pidFD_, EPOLLIN | EPOLLONESHOT,
            std::static_pointer_cast<ReactorClient>(std::static_pointer_cast<ProcessExitSource>(shared_from_this())));
}

void ProcessExitSource::onReady(uint32_t) {
    {
        std::lock_guard lock(m_);
        exited_ = true;
    }
    postDelivery();
}

void ProcessExitSource::deliver() {
    {
        std::lock_guard lock(m_);
        if (delivered_ || !exited_) return;
    }
    // fire() takes m_ itself, so the lock is not held here. If it returns false, delivered_ stays
    // false and didResume() can post again.
    if (fire(1)) {
        std::lock_guard lock(m_);
        delivered_ = true;
    }
}

void ProcessExitSource::didCancel() {
    std::lock_guard lock(m_);
    if (registration_) detail::Reactor::shared().remove(registration_, pidFD_);
    // Zero and -1 tell the destructor that nothing is left to remove or close.
    registration_ = 0;
    if (pidFD_ >= 0) close(pidFD_);
    pidFD_ = -1;
}

} // namespace tavrix::dispatch
