/*
 * Bits collect in pending_ while an eventfd carries only the wake-up. The merge that finds
 * pending_ empty writes the eventfd, the reactor calls onReady, and the posted delivery takes the
 * whole mask and fires once. Bits held back by a suspension stay in pending_ until didResume posts
 * again.
 */
#include "Platform/Dispatch/DataOrSource.hpp"
#include "Platform/RealtimeAnnotations.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tavrix::dispatch {

static_assert(std::atomic<uint64_t>::is_always_lock_free);

std::shared_ptr<DataOrSource> DataOrSource::create(Queue queue) {
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    auto source = std::make_shared<DataOrSource>(std::move(queue), fd);
    source->registration_ = detail::Reactor::shared().add(fd, EPOLLIN, std::static_pointer_cast<ReactorClient>(source));
    if (source->registration_ == 0) return nullptr;
    return source;
}

DataOrSource::DataOrSource(Queue queue, int eventFD) : Source(std::move(queue)), eventFD_(eventFD) {}

DataOrSource::~DataOrSource() {
    if (registration_) detail::Reactor::shared().remove(registration_, eventFD_);
    close(eventFD_);
}

// Merging 1 and then 4 before a delivery writes the eventfd once, and the handler gets 5. A zero
// mask returns early, since on an empty pending_ it would cause a wake with nothing to deliver.
void DataOrSource::merge(uint64_t bits) noexcept {
    if (bits == 0) return;
    // Only the merge that starts a batch wakes the reactor; later ones ride along with it.
    if (pending_.fetch_or(bits, std::memory_order_acq_rel) == 0) {
        const uint64_t one = 1;
        TAVRIX_REALTIME_PERMITTED_SYSCALL_SCOPE();
        (void)!write(eventFD_, &one, sizeof one);
    }
}

void DataOrSource::onReady(uint32_t) {
    // Reading resets the counter to zero; otherwise the descriptor would stay readable.
    uint64_t count;
    (void)!read(eventFD_, &count, sizeof count);
    postDelivery();
}

void DataOrSource::deliver() {
    {
        std::lock_guard lock(m_);
        if (isSuspendedLocked() || isCancelledLocked()) return; // the bits wait for resume()
    }
    const uint64_t bits = pending_.exchange(0, std::memory_order_acq_rel);
    if (bits != 0) fire(bits);
}

void DataOrSource::didResume() {
    if (pending_.load(std::memory_order_acquire) != 0) postDelivery();
}

void DataOrSource::didCancel() {
    if (registration_) detail::Reactor::shared().remove(registration_, eventFD_);
    // Zero keeps the destructor from removing the registration twice.
    registration_ = 0;
}

} // namespace tavrix::dispatch
