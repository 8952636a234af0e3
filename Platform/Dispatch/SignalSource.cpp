/*
 * Collects process signals in one hub and passes them to sources as counts. The hub blocks each
 * requested signal and reads it through one signalfd; a signal taken by a thread that has it
 * unblocked goes through forwardSignal, which counts it and wakes the hub's eventfd. The hub's
 * onReady() adds both paths together and hands the totals to the live sources. A source keeps its
 * count pending until deliver() runs on its queue and fires once for the total.
 */
#include "Platform/Dispatch/SignalSource.hpp"

#include "Platform/Dispatch/detail/QueueCore.hpp"
#include "Platform/Dispatch/detail/Reactor.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tavrix::dispatch {

namespace {

constexpr int signalCount = 65;
// Written by the forwarding handler: only lock-free atomics and write(2) there.
std::atomic<uint32_t> caughtByHandler[signalCount];
std::atomic<int> handlerWakeFD{-1};

extern "C" void forwardSignal(int signo) {
    // write() may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    if (signo > 0 && signo < signalCount) caughtByHandler[signo].fetch_add(1, std::memory_order_relaxed);
    const uint64_t one = 1;
    (void)!write(handlerWakeFD.load(std::memory_order_relaxed), &one, sizeof one);
    errno = savedErrno;
}

class SignalHub final : public detail::ReactorClient {
public:
    // Never destroyed, since the handler can run at any time and writes to the hub's descriptor.
    static std::shared_ptr<SignalHub> shared() {
        static auto* hub = new std::shared_ptr<SignalHub>(std::make_shared<SignalHub>());
        return *hub;
    }

    SignalHub() {
        sigemptyset(&mask_);
        wakeFD_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        handlerWakeFD.store(wakeFD_);
    }

    bool add(int signo, const std::shared_ptr<SignalSource>& source) {
        std::lock_guard lock(m_);
        // Registration waits for the first add because it calls shared(), which cannot be
        // re-entered while the constructor runs inside it.
        if (!registered_) {
            auto& reactor = detail::Reactor::shared();
            if (wakeFD_ < 0 || reactor.add(wakeFD_, EPOLLIN, shared_from_hub()) == 0) return false;
            registered_ = true;
        }
        if (!sigismember(&mask_, signo)) {
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signo);
            pthread_sigmask(SIG_BLOCK, &one, nullptr);
            struct sigaction action {};
            action.sa_handler = forwardSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            if (sigaction(signo, &action, nullptr) != 0) return false;
            sigaddset(&mask_, signo);
            // The first call, with -1, creates the descriptor; later calls widen the mask of the
            // same one, so it joins the reactor only once.
            const int fd = signalfd(signalFD_, &mask_, SFD_CLOEXEC | SFD_NONBLOCK);
            if (fd < 0) return false;
            if (signalFD_ < 0) {
                signalFD_ = fd;
                if (detail::Reactor::shared().add(signalFD_, EPOLLIN, shared_from_hub()) == 0) return false;
            }
        }
        sources_.push_back(source);
        return true;
    }

    void onReady(uint32_t) override {
        uint64_t counts[signalCount] = {};
        signalfd_siginfo info;
        while (signalFD_ >= 0 && read(signalFD_, &info, sizeof info) == ssize_t(sizeof info))
            if (info.ssi_signo < unsigned(signalCount)) ++counts[info.ssi_signo];
        uint64_t value;
        (void)!read(wakeFD_, &value, sizeof value);
        // The eventfd is emptied before the counters are taken, so a forward counted after this
        // line writes a new wake-up. One read from the signalfd plus two forwarded gives 3.
        for (int s = 1; s < signalCount; ++s) counts[s] += caughtByHandler[s].exchange(0, std::memory_order_relaxed);

        std::vector<std::shared_ptr<SignalSource>> live;
        {
            std::lock_guard lock(m_);
            sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [](auto& w) { return w.expired(); }),
                           sources_.end());
            for (auto& w : sources_)
                if (auto s = w.lock()) live.push_back(std::move(s));
        }
        for (auto& s : live)
            if (counts[s->signal()] != 0) s->addDeliveries(counts[s->signal()]);
    }

private:
    std::weak_ptr<ReactorClient> shared_from_hub() { return std::static_pointer_cast<ReactorClient>(shared()); }

    std::mutex m_;
    sigset_t mask_;
    int signalFD_ = -1;
    int wakeFD_ = -1;
    bool registered_ = false;
    std::vector<std::weak_ptr<SignalSource>> sources_;
};

} // namespace

std::shared_ptr<SignalSource> SignalSource::create(int signo, Queue queue) {
    if (signo <= 0 || signo >= signalCount || signo == SIGKILL || signo == SIGSTOP) {
        errno = EINVAL;
        return nullptr;
    }
    // The hub keeps only a weak reference, so the caller's pointer is what keeps the source alive.
    auto source = std::make_shared<SignalSource>(signo, std::move(queue));
    if (!SignalHub::shared()->add(signo, source)) return nullptr;
    return source;
}

SignalSource::SignalSource(int signo, Queue queue) : Source(std::move(queue)), signo_(signo) {}

// Arrivals of 1 and 2 before the queue runs post two deliveries: the first takes 3, the second
// finds 0 and does not fire.
void SignalSource::addDeliveries(uint64_t count) {
    pending_.fetch_add(count, std::memory_order_acq_rel);
    postDelivery();
}

void SignalSource::deliver() {
    {
        // Checking before the exchange leaves the count of a source found suspended pending for
        // didResume().
        std::lock_guard lock(m_);
        if (isSuspendedLocked() || isCancelledLocked()) return;
    }
    const uint64_t count = pending_.exchange(0, std::memory_order_acq_rel);
    if (count != 0) fire(count);
}

void SignalSource::didResume() {
    if (pending_.load(std::memory_order_acquire) != 0) postDelivery();
}

// The hub owns the descriptors, so a single source has nothing to release.
void SignalSource::didCancel() {}

} // namespace tavrix::dispatch
