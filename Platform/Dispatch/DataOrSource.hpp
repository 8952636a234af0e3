#pragma once
// A source that other threads signal by OR-ing bits into it; the handler runs once per batch
// with the bits merged since the last run as data().
//
// merge() is the one dispatch call the audio thread makes: an atomic OR and, only for the first
// bits of a batch, one non-blocking eventfd write. It takes no lock and allocates nothing. The
// render keeps the source's address in a shared word, so the owner keeps the source alive (and
// its descriptor open) for as long as a render may merge.

#include "Platform/Dispatch/Source.hpp"
#include "Platform/Dispatch/detail/Reactor.hpp"

namespace tavrix::dispatch {

class DataOrSource final : public Source, public detail::ReactorClient {
public:
    /// Fails (errno set) only when the kernel refuses an eventfd.
    static std::shared_ptr<DataOrSource> create(Queue queue);
    ~DataOrSource() override;

    /// Any thread, including the audio thread: no lock, no allocation, no blocking.
    void merge(uint64_t bits) noexcept;

    explicit DataOrSource(Queue queue, int eventFD);

private:
    void didResume() override;
    void didCancel() override;
    void deliver() override;
    void onReady(uint32_t events) override;

    const int eventFD_;
    uint64_t registration_ = 0;
    std::atomic<uint64_t> pending_{0};
};

} // namespace tavrix::dispatch
