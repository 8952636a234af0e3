#pragma once
// Delivery of a process signal (SIGTERM, SIGINT) as an event on a queue; data() is the number of
// deliveries merged into one call.
//
// Creating a source blocks the signal in the calling thread and reads it through signalfd.
// Create signal sources on the main thread before other threads start: threads started by this
// layer block every signal, but a foreign thread that leaves the signal unblocked would take it,
// so a handler installed with the source forwards such a delivery to the sources as well. Never
// set the signal to be ignored: an ignored signal is discarded before anything can read it.
// The signal stays blocked and handled after the last source is cancelled.

#include "Platform/Dispatch/Source.hpp"

namespace tavrix::dispatch {

class SignalSource final : public Source {
public:
    /// Null (errno set) for a signal that cannot be caught.
    static std::shared_ptr<SignalSource> create(int signo, Queue queue);

    int signal() const noexcept { return signo_; }

    SignalSource(int signo, Queue queue);
    /// Called by the signal hub (from the event reactor): `count` deliveries arrived.
    void addDeliveries(uint64_t count);

private:
    void didResume() override;
    void didCancel() override;
    void deliver() override;

    const int signo_;
    std::atomic<uint64_t> pending_{0};
};

} // namespace tavrix::dispatch
