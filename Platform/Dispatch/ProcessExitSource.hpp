#pragma once
// Fires once when a process exits (pidfd). It does not reap: the owner calls waitpid for its
// children. A child that already exited but was not reaped fires at once.

#include "Platform/Dispatch/Source.hpp"
#include "Platform/Dispatch/detail/Reactor.hpp"

#include <sys/types.h>

namespace tavrix::dispatch {

class ProcessExitSource final : public Source, public detail::ReactorClient {
public:
    /// Null (errno set) when the process does not exist or cannot be watched.
    static std::shared_ptr<ProcessExitSource> create(pid_t pid, Queue queue);
    ~ProcessExitSource() override;

    pid_t pid() const noexcept { return pid_; }

    ProcessExitSource(pid_t pid, int pidFD, Queue queue);

private:
    void didResume() override;
    void didCancel() override;
    void deliver() override;
    void onReady(uint32_t events) override;

    const pid_t pid_;
    int pidFD_;
    uint64_t registration_ = 0;
    bool exited_ = false;
    bool delivered_ = false;
};

} // namespace tavrix::dispatch
