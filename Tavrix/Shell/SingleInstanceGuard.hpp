#pragma once
// Whether this launch becomes the running instance or hands its request to the one that runs.
// The instance holds an exclusive lock on ".instance.lock" in the application-support folder
// for its whole life, so two launches at once can never both step aside (or both stay): the
// kernel gives the lock to exactly one. A launch that cannot take it forwards its first
// tavrix:// argument (else a show-mixer request) over the local-instance socket, and knows
// whether it was taken.
//
// Main thread, before anything else of the program exists.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

class InstanceLock {
public:
    static constexpr std::string_view fileName = ".instance.lock";

    /// The lock of the folder (created private when missing), when no other process holds it.
    /// The file is made 0600, close-on-exec, and a symbolic link there is refused.
    static std::optional<InstanceLock> tryAcquire(const std::filesystem::path& appSupportDirectory);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    /// Releases the lock.
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

/// The first argument after the program's path whose lower case begins with "tavrix://", unchanged.
std::optional<std::string> firstForwardableURL(const std::vector<std::string>& arguments);

struct ForwardResult {
    /// The running instance answered that it took the request.
    bool accepted = false;
    /// The URL is longer than a request may be; nothing was sent.
    bool urlTooLong = false;
    /// The lock came free while waiting: this launch may become the instance after all.
    std::optional<InstanceLock> lock;
};

/// Sends the request to the instance whose socket is `socketURL`. While no listener answers
/// there yet (an instance still starting), retries until `patience` has passed, taking the lock
/// itself should its holder go away meanwhile.
ForwardResult forwardToRunningInstance(const std::vector<std::string>& arguments,
                                       const std::filesystem::path& appSupportDirectory,
                                       const std::filesystem::path& socketURL,
                                       std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

} // namespace tavrix
