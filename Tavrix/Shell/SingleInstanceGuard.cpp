/*
 * Decides whether this process becomes the instance or hands its request to one already running.
 * The file lock settles ownership, and the local socket carries the request.
 * forwardToRunningInstance alternates between the two until one succeeds, a live listener refuses
 * or patience runs out.
 */
#include "Tavrix/Shell/SingleInstanceGuard.hpp"

#include "Tavrix/Shell/LocalInstanceIPC.hpp"
#include "Tavrix/Shell/LocalInstanceIPCClient.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tavrix {

namespace fs = std::filesystem;

std::optional<InstanceLock> InstanceLock::tryAcquire(const fs::path& appSupportDirectory) {
    if (!SecureFileIO::ensurePrivateDirectory(appSupportDirectory)) return std::nullopt;
    const fs::path path = appSupportDirectory / fileName;
    // O_NOFOLLOW refuses a symlink at the lock path. O_CLOEXEC keeps the descriptor out of
    // programs started later, which would otherwise hold the lock after this process ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // LOCK_NB makes a lock held elsewhere fail at once. The caller gets the same empty result for
    // that as for an unsuitable file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    if ((st.st_mode & 07777) != 0600) (void)::fchmod(fd, 0600);
    return InstanceLock(fd);
}

// The source is left at -1, so exactly one object closes the descriptor and thereby releases the
// lock.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> firstForwardableURL(const std::vector<std::string>& arguments) {
    const std::string_view prefix = AppIdentity::urlPrefix;
    // Index 0 is skipped as the program's own name.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a.size() < prefix.size()) continue;
        const bool matches = std::equal(prefix.begin(), prefix.end(), a.begin(), [](char p, char c) {
            // Only the argument is lowercased, so the prefix itself must be lowercase to match;
            // the URL is returned in its original case.
            return p == static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
        if (matches) return a;
    }
    return std::nullopt;
}

ForwardResult forwardToRunningInstance(const std::vector<std::string>& arguments,
                                       const fs::path& appSupportDirectory, const fs::path& socketURL,
                                       std::chrono::milliseconds patience) {
    const auto url = firstForwardableURL(arguments);
    // An oversized URL could never be accepted, so it is flagged at once without contacting the
    // socket or trying the lock.
    if (url && url->size() > LocalInstanceIPC::maxPayloadBytes) return {false, true, std::nullopt};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const bool accepted = url ? sendLocalIPCURL(*url, socketURL)
                                  : sendLocalIPCRequest(LocalIPCRequestKind::showMixer, {}, socketURL);
        if (accepted) return {true, false, std::nullopt};
        // A listener that answered and refused is final.
        if (isLiveSocket(socketURL)) return {};
        // Getting the lock means no other process holds it. It travels in the result, so ownership
        // has no gap before the caller takes over.
        if (auto lock = InstanceLock::tryAcquire(appSupportDirectory)) return {false, false, std::move(lock)};
        // Tested after a full round, so even zero patience makes one attempt. With 120 ms and
        // quick calls, rounds start near 0, 50, 100 and 150 ms, and the last one gives up.
        if (std::chrono::steady_clock::now() >= deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace tavrix
