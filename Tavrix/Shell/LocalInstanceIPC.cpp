/*
 * Provides the socket steps that both ends of the local-instance exchange build on: making an
 * address, connecting, moving bytes, and checking the peer and the socket file. The transfer loops
 * try the call first and wait in poll only when the socket would block, passing the caller's
 * absolute deadline along. That way several partial transfers share one time budget instead of
 * each starting a new one. Failures come back as false, an empty optional or an outcome value.
 */
#include "Tavrix/Shell/LocalInstanceIPC.hpp"

#include "Platform/Dispatch/Clock.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace fs = std::filesystem;

namespace LocalInstanceIPC {

int makeSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

void sendSingleByte(int fd, uint8_t byte) {
    [[maybe_unused]] const ssize_t ignored = ::send(fd, &byte, 1, MSG_NOSIGNAL);
}

ScopedDescriptor::~ScopedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

ConnectOutcome connectBefore(int fd, const UnixSocketAddress& address, double deadline) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0)
        return ConnectOutcome::connected;
    // A local stream connect does not wait for a full queue: it fails with EAGAIN at once.
    if (errno == EAGAIN) return ConnectOutcome::busy;
    // EINPROGRESS means the connect goes on in the background, and the socket turns writable once
    // it has ended.
    if (errno != EINPROGRESS || !waitForSocketEvents(fd, POLLOUT, deadline)) return ConnectOutcome::failed;
    int error = -1;
    socklen_t length = sizeof error;
    // Writable does not mean connected: a refused connect also wakes the poll, and SO_ERROR tells
    // the two apart.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return ConnectOutcome::failed;
    return ConnectOutcome::connected;
}

} // namespace LocalInstanceIPC

std::optional<UnixSocketAddress> makeUnixSocketAddress(const fs::path& path) {
    const std::string& bytes = path.native();
    if (bytes.empty() || bytes.size() > LocalInstanceIPC::maxPathBytes) return std::nullopt;
    // A NUL inside would make the kernel bind a shorter path than the one checked.
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    UnixSocketAddress result;
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, bytes.data(), bytes.size());
    // The structure starts zeroed, so the byte after the copied path is already the terminator
    // counted by the + 1. A 10-byte path gives the offset of sun_path plus 11.
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + bytes.size() + 1);
    return result;
}

bool waitForSocketEvents(int fd, short events, double deadline) {
    for (;;) {
        // Recomputed on each pass, so a poll interrupted by a signal resumes with the time that is
        // left and not the full wait.
        const double left = deadline - dispatch::uptime();
        if (left <= 0) return false;
        // Rounding up keeps a short remainder from becoming a zero timeout that returns at once:
        // 0.0004 s gives 1 ms, 0.0123 s gives 13 ms. A single poll waits 250 ms at most.
        const int timeoutMs = static_cast<int>(std::clamp(std::ceil(left * 1000.0), 1.0, 250.0));
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, timeoutMs);
        if (n > 0) {
            if (p.revents & (POLLERR | POLLNVAL)) return false;
            // A hang-up counts as ready so that the caller's next read can fetch remaining bytes
            // or see the end of the stream.
            return (p.revents & (events | POLLHUP)) != 0;
        }
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Continues after short sends: if 100 of 300 bytes go out, offset becomes 100 and the next send
// offers the other 200. On false, part of the data may already have been sent. Empty data succeeds
// without a send.
bool writeAll(int fd, std::string_view data, double deadline) {
    size_t offset = 0;
    while (offset < data.size()) {
        const ssize_t n = ::send(fd, data.data() + offset, data.size() - offset, MSG_NOSIGNAL);
        if (n > 0) {
            offset += static_cast<size_t>(n);
        } else if (n == 0) {
            return false;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitForSocketEvents(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<std::string> readExactly(int fd, int64_t count, double deadline) {
    if (count < 0) return std::nullopt;
    // Allocates the full count up front, so callers should bound a length taken from a peer before
    // passing it.
    std::string bytes(static_cast<size_t>(count), '\0');
    size_t offset = 0;
    while (offset < bytes.size()) {
        // Asks only for the bytes still missing, so data after the requested count stays in the
        // socket for the next read.
        const ssize_t n = ::read(fd, bytes.data() + offset, bytes.size() - offset);
        if (n > 0) {
            offset += static_cast<size_t>(n);
        } else if (n == 0) {
            return std::nullopt;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitForSocketEvents(fd, POLLIN, deadline)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<LocalIPCPeerCredentials> readPeerCredentials(int socket) {
    if (socket < 0) return std::nullopt;
    // One call gives the uid, gid and pid the peer had when it connected.
    ucred credentials{0, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
    if (length != sizeof credentials) return std::nullopt;
    // The effective uid must match exactly, so even a root peer is turned away unless this process
    // runs as root.
    if (credentials.uid != ::geteuid() || credentials.pid <= 0) return std::nullopt;
    return LocalIPCPeerCredentials{credentials.uid, credentials.gid, credentials.pid};
}

bool isLiveSocket(const fs::path& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a socket is not taken for one.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    const auto address = makeUnixSocketAddress(path);
    if (!address) return false;
    const LocalInstanceIPC::ScopedDescriptor probe(LocalInstanceIPC::makeSocket());
    if (probe.get() < 0) return false;
    const auto outcome = LocalInstanceIPC::connectBefore(
        probe.get(), *address, dispatch::uptime() + LocalInstanceIPC::livenessProbeTimeoutSeconds);
    // A full queue counts as live, because treating a busy listener as dead would misjudge a
    // running instance.
    return outcome != LocalInstanceIPC::ConnectOutcome::failed;
}

// Device and inode together identify the file, so a socket that another instance has since created
// at the same path does not match and is left in place. A path that is gone or no longer a socket
// is ignored.
void removeSocketIfOwned(const fs::path& path, dev_t dev, ino_t ino) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    if (st.st_dev != dev || st.st_ino != ino) return;
    ::unlink(path.c_str());
}

} // namespace tavrix
