/*
 * Checks the socket file, connects, checks the peer, writes a four-byte header with the payload
 * and waits for one reply byte; the URL entry point validates its text and then uses the same
 * exchange.
 */
#include "Tavrix/Shell/LocalInstanceIPCClient.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Text/ValidUTF8.hpp"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace fs = std::filesystem;
using namespace LocalInstanceIPC;

bool sendLocalIPCRequest(LocalIPCRequestKind kind, std::string_view payload, const fs::path& socketURL) {
    if (payload.size() > maxPayloadBytes) return false;

    struct stat st {};
    // lstat does not follow links, so a symlink here fails the socket test even when it points to
    // a real socket.
    if (::lstat(socketURL.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const auto address = makeUnixSocketAddress(socketURL);
    if (!address) return false;

    const ScopedDescriptor socket(makeSocket());
    if (socket.get() < 0) return false;
    const double deadline = dispatch::uptime() + clientExchangeTimeoutSeconds;

    if (connectBefore(socket.get(), *address, deadline) != ConnectOutcome::connected) return false;
    if (!readPeerCredentials(socket.get())) return false;

    std::string frame;
    frame.reserve(headerBytes + payload.size());
    frame.push_back(static_cast<char>(frameVersion));
    frame.push_back(static_cast<char>(kind));
    // The length goes high byte first: 300 bytes become 0x01 0x2C.
    frame.push_back(static_cast<char>((payload.size() >> 8) & 0xFF));
    frame.push_back(static_cast<char>(payload.size() & 0xFF));
    frame.append(payload);
    if (!writeAll(socket.get(), frame, deadline)) return false;

    const auto reply = readExactly(socket.get(), 1, deadline);
    // A reply that fails to arrive counts as false, although the server may still have carried out
    // the request.
    return reply && static_cast<uint8_t>((*reply)[0]) == replyAccepted;
}

bool sendLocalIPCURL(std::string_view url, const fs::path& socketURL) {
    if (url.empty() || url.size() > maxPayloadBytes || text::validUTF8(url) != url) return false;
    return sendLocalIPCRequest(LocalIPCRequestKind::url, url, socketURL);
}

} // namespace tavrix
