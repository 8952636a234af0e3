#pragma once
// Read and write readiness of a descriptor (sockets, pipes). The handler runs on the queue
// while the descriptor is readable (or writable): after each run the source looks again, so a
// handler that leaves data unread is called again, and one that drains it waits for more.
//
// The source watches a duplicate of the descriptor, so a read and a write source may share one
// socket. It never closes the caller's descriptor: cancel the sources first, then close it
// (typically in the last cancel handler).

#include "Platform/Dispatch/Source.hpp"
#include "Platform/Dispatch/detail/Reactor.hpp"

namespace tavrix::dispatch {

class FDSource final : public Source, public detail::ReactorClient {
public:
    enum class Kind { read, write };

    /// Null (errno set) when the descriptor cannot be watched.
    static std::shared_ptr<FDSource> forReading(int fd, Queue queue);
    static std::shared_ptr<FDSource> forWriting(int fd, Queue queue);
    ~FDSource() override;

    int fd() const noexcept { return fd_; }
    Kind kind() const noexcept { return kind_; }

    FDSource(int fd, int watched, Kind kind, Queue queue);

private:
    static std::shared_ptr<FDSource> make(int fd, Kind kind, Queue queue);
    void didResume() override;
    void didCancel() override;
    void deliver() override;
    void onReady(uint32_t events) override;
    void armLocked();
    uint32_t eventMask() const noexcept;

    const int fd_;
    int watched_;
    const Kind kind_;
    uint64_t registration_ = 0;
    bool armed_ = false;
};

} // namespace tavrix::dispatch
