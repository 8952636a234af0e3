/*
 * Turns descriptor readiness into handler runs, one event at a time. armLocked registers a
 * duplicate descriptor for a single event; onReady marks it spent and posts a delivery, and
 * deliver runs the handler and arms again. Suspending or cancelling breaks this cycle at
 * armLocked, and didResume restarts it after a suspension.
 */
#include "Platform/Dispatch/FDSource.hpp"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace tavrix::dispatch {

std::shared_ptr<FDSource> FDSource::forReading(int fd, Queue queue) { return make(fd, Kind::read, std::move(queue)); }
std::shared_ptr<FDSource> FDSource::forWriting(int fd, Queue queue) { return make(fd, Kind::write, std::move(queue)); }

std::shared_ptr<FDSource> FDSource::make(int fd, Kind kind, Queue queue) {
    const int watched = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (watched < 0) return nullptr;
    return std::make_shared<FDSource>(fd, watched, kind, std::move(queue));
}

FDSource::FDSource(int fd, int watched, Kind kind, Queue queue)
    : Source(std::move(queue)), fd_(fd), watched_(watched), kind_(kind) {}

FDSource::~FDSource() {
    if (registration_) detail::Reactor::shared().remove(registration_, watched_);
    if (watched_ >= 0) close(watched_);
}

// EPOLLONESHOT silences the descriptor after one event until modify arms it again, so unread data
// does not wake the reactor repeatedly while the handler is pending.
uint32_t FDSource::eventMask() const noexcept {
    // Hang-ups and errors wake a read source too: the handler learns of them from read().
    return (kind_ == Kind::read ? EPOLLIN | EPOLLRDHUP : EPOLLOUT) | EPOLLONESHOT;
}

// Call with m_ held. A failed add or modify leaves armed_ false, so a later resume or delivery can
// try again.
void FDSource::armLocked() {
    if (armed_ || isSuspendedLocked() || isCancelledLocked() || watched_ < 0) return;
    armed_ = true;
    auto& reactor = detail::Reactor::shared();
    if (registration_ == 0) {
        registration_ = reactor.add(watched_, eventMask(), std::static_pointer_cast<ReactorClient>(
                                                              std::static_pointer_cast<FDSource>(shared_from_this())));
        if (registration_ == 0) armed_ = false;
    } else if (!reactor.modify(registration_, watched_, eventMask())) {
        armed_ = false;
    }
}

void FDSource::didResume() {
    std::lock_guard lock(m_);
    armLocked();
}

void FDSource::onReady(uint32_t) {
    {
        std::lock_guard lock(m_);
        armed_ = false;
    }
    postDelivery();
}

void FDSource::deliver() {
    fire(0);
    std::lock_guard lock(m_);
    armLocked(); // suspended or cancelled: stays quiet until resumed
}

void FDSource::didCancel() {
    std::lock_guard lock(m_);
    // Removal comes before close, while the number still names this duplicate. Afterwards the 0
    // and -1 stop the destructor from repeating either step.
    if (registration_) detail::Reactor::shared().remove(registration_, watched_);
    registration_ = 0;
    if (watched_ >= 0) close(watched_);
    watched_ = -1;
}

} // namespace tavrix::dispatch
