#pragma once
// What the local-instance socket's server and client share: the request frame, the one-byte
// reply, the socket address, the bounded descriptor routines and the checks of the socket file
// and of the peer. Only processes of the same user are ever served.
//
// Frame: [version 1, kind, length high byte, length low byte] and then the payload (0 to 2,048
// bytes). Reply: one byte, `replyAccepted` or `replyRejected`.
//
// Every socket either side makes is close-on-exec and non-blocking from its creation, and every
// send uses MSG_NOSIGNAL, so a write to a closed peer fails with EPIPE instead of a signal.
// Deadlines are uptime seconds (dispatch::uptime). Stateless; any thread.

#include "TavrixShared/Model/InputSanitizer.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

namespace tavrix {

enum class LocalIPCRequestKind : uint8_t { showMixer = 1, url = 2 };

struct UnixSocketAddress {
    sockaddr_un address{};
    /// The family field, the path bytes and their terminator.
    socklen_t length = 0;
};

namespace LocalInstanceIPC {

inline constexpr uint8_t frameVersion = 1;
inline constexpr size_t headerBytes = 4;
inline constexpr size_t maxPayloadBytes = InputSanitizer::maxIPCPayloadBytes;
inline constexpr uint8_t replyAccepted = 0x06;
inline constexpr uint8_t replyRejected = 0x15;
/// The other platform's path field holds 104 bytes with the terminator; the limit stays here
/// although this platform's field is longer, so both programs agree on which homes work.
inline constexpr size_t maxPathBytes = 103;
inline constexpr double serverReadTimeoutSeconds = 0.15;
inline constexpr double clientExchangeTimeoutSeconds = 0.25;
inline constexpr double livenessProbeTimeoutSeconds = 0.1;

/// A stream socket of the local family, close-on-exec and non-blocking; -1 with errno set.
int makeSocket();
/// One `send` of `byte` whose result does not matter.
void sendSingleByte(int fd, uint8_t byte);

enum class ConnectOutcome {
    connected,
    /// The listener exists but its queue of pending connections is full.
    busy,
    failed,
};
/// Connects the non-blocking `fd`, waiting for a connect in progress until `deadline`.
ConnectOutcome connectBefore(int fd, const UnixSocketAddress& address, double deadline);

/// Closes the descriptor it holds (when not negative) at the end of its scope.
class ScopedDescriptor {
public:
    explicit ScopedDescriptor(int fd) : fd_(fd) {}
    ~ScopedDescriptor();
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
    int get() const { return fd_; }

private:
    const int fd_;
};

} // namespace LocalInstanceIPC

struct LocalIPCPeerCredentials {
    uint32_t uid = 0;
    uint32_t gid = 0;
    /// Always above 0.
    int32_t pid = 0;
    bool operator==(const LocalIPCPeerCredentials&) const = default;
};

/// The address of a path of 1 to 103 bytes; none for an empty, longer or NUL-holding path.
std::optional<UnixSocketAddress> makeUnixSocketAddress(const std::filesystem::path& path);

/// Whether `fd` became ready for `events` (POLLIN or POLLOUT; a hang-up counts as ready)
/// before `deadline`; false at the deadline, on POLLERR or POLLNVAL and on a failed poll.
bool waitForSocketEvents(int fd, short events, double deadline);
/// Every byte written before `deadline`.
bool writeAll(int fd, std::string_view data, double deadline);
/// Exactly `count` bytes read before `deadline`; empty at once for 0, none for a negative count,
/// the end of the stream, an error or the deadline.
std::optional<std::string> readExactly(int fd, int64_t count, double deadline);

/// The connected peer's identity, only when it runs as the effective user of this process.
std::optional<LocalIPCPeerCredentials> readPeerCredentials(int socket);

/// Whether a listener answers at `path`: a socket file there, and a connect that succeeds
/// within 0.1 s. A listener whose queue is full answers too.
bool isLiveSocket(const std::filesystem::path& path);
/// Unlinks the socket at `path` only when it is still the file of that device and inode.
void removeSocketIfOwned(const std::filesystem::path& path, dev_t dev, ino_t ino);

} // namespace tavrix
