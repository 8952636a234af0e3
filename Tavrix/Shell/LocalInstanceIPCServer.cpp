/*
 * Turns a bound socket file into a stream of one-shot requests. start prepares the directory,
 * clears a dead socket, binds, restricts the file and hands the descriptor to a dispatch source,
 * whose events run acceptPendingConnections and, for each client, handleConnection. That checks
 * the peer, reads a header and perhaps a payload, replies and calls a wrapper that queues the
 * owner's handler on the main queue. stop sets a flag under the lock; start looks at it before
 * publishing its socket, and the accept path before using it.
 */
#include "Tavrix/Shell/LocalInstanceIPCServer.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Text/ValidUTF8.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace fs = std::filesystem;
using namespace LocalInstanceIPC;

namespace {

// Fills in a default for an empty sink, so the code below can call log without testing it.
LocalInstanceIPCServer::LogSink orSharedLog(LocalInstanceIPCServer::LogSink sink) {
    if (sink) return sink;
    return [](std::string_view line) { logMsg(line); };
}

} // namespace

LocalInstanceIPCServer::ServerState::ServerState(LogSink logSink)
    : queue(std::string(queueLabel), dispatch::QoS::utility), log(orSharedLog(std::move(logSink))) {}

LocalInstanceIPCServer::LocalInstanceIPCServer(std::function<void()> onShowMixer,
                                               std::function<void(std::string)> onURL, LogSink log)
    : state_(std::make_shared<ServerState>(std::move(log))) {
    state_->onShowMixer = [handler = std::move(onShowMixer)] {
        if (handler) dispatch::Queue::main().async(handler);
    };
    state_->onURL = [handler = std::move(onURL)](std::string text) {
        // The queued block holds its own copies of handler and text, so it can run after the
        // connection, or even the server, is gone.
        if (handler) dispatch::Queue::main().async([handler, text = std::move(text)] { handler(text); });
    };
}

LocalInstanceIPCServer::~LocalInstanceIPCServer() {
    stop();
}

void LocalInstanceIPCServer::start(const fs::path& socketURL) {
    ServerState& s = *state_;
    const std::string path = socketURL.native();

    if (auto made = SecureFileIO::ensurePrivateDirectory(socketURL.parent_path()); !made) {
        s.log("Security: LocalInstanceIPC refused to create/harden socket directory: " +
              made.error().errorDescription());
        return;
    }

    struct stat st {};
    // lstat reports a symlink itself instead of its target, which lets the next test refuse it.
    // When the path does not exist, the block is skipped and bind creates the file.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            s.log("Security: LocalInstanceIPC refused symlink at socket path");
            return;
        }
        if (!S_ISSOCK(st.st_mode)) {
            s.log("Security: LocalInstanceIPC refused non-socket file at socket path");
            return;
        }
        if (isLiveSocket(socketURL)) {
            s.log("LocalInstanceIPC socket already held by another live instance; skipping bind");
            return;
        }
        // The probe took time, so the path is looked up again and removed only while it still
        // names a socket. The removal is needed because bind fails on an existing path.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return;
        ::unlink(path.c_str());
    }

    const auto address = makeUnixSocketAddress(socketURL);
    if (!address) {
        s.log("Error: LocalInstanceIPC socket path exceeds UNIX sun_path limit");
        return;
    }

    const int fd = makeSocket();
    if (fd < 0) {
        s.log("Error: LocalInstanceIPC socket() failed errno=" + std::to_string(errno));
        return;
    }

    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        s.log("Error: LocalInstanceIPC bind() failed errno=" + std::to_string(error));
        return;
    }

    // bind creates the file with a mode that depends on the umask. It is tightened before listen,
    // while connection attempts are still refused, so no client gets in under the wider mode.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() ||
        ::chmod(path.c_str(), 0600) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        s.log("Security: LocalInstanceIPC failed to enforce 0600 socket permissions");
        return;
    }
    // Device and inode identify the file made here. removeSocketIfOwned receives them with the
    // path, since the path alone could by then name another instance's socket.
    const dev_t dev = st.st_dev;
    const ino_t ino = st.st_ino;

    if (::listen(fd, listenBacklog) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        s.log("Error: LocalInstanceIPC listen() failed errno=" + std::to_string(error));
        return;
    }

    auto source = dispatch::FDSource::forReading(fd, s.queue);
    if (!source) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        s.log("Error: LocalInstanceIPC accept source failed errno=" + std::to_string(error));
        return;
    }
    // The state owns the source, so a strong pointer in the handler would form a cycle and keep
    // both alive.
    source->setEventHandler([weak = std::weak_ptr<ServerState>(state_)] {
        if (auto state = weak.lock()) state->acceptPendingConnections();
    });
    // The one place the listening descriptor is closed once the source exists.
    source->setCancelHandler([fd] { ::close(fd); });

    bool stoppedFirst = false;
    {
        // The flag is read and the socket published under one lock. Either stop finds the
        // published fields and cleans them up, or this call sees stopped and does the cleanup
        // itself.
        std::lock_guard guard(s.lock);
        stoppedFirst = s.stopped;
        if (!stoppedFirst) {
            s.listenFD = fd;
            s.acceptSource = source;
            s.boundSocketPath = socketURL;
            s.boundDev = dev;
            s.boundIno = ino;
        }
    }
    if (stoppedFirst) {
        source->cancel();
        removeSocketIfOwned(socketURL, dev, ino);
        return;
    }
    // Resumed only after publishing, because an earlier event would find listenFD at -1 and serve
    // nobody.
    source->resume();
}

void LocalInstanceIPCServer::stop() {
    ServerState& s = *state_;
    std::shared_ptr<dispatch::FDSource> source;
    std::optional<fs::path> path;
    dev_t dev = 0;
    ino_t ino = 0;
    {
        // Everything is taken out under the lock and acted on after it is released. A second call
        // finds neither path nor source and does nothing more.
        std::lock_guard guard(s.lock);
        s.stopped = true;
        source = std::move(s.acceptSource);
        path = std::move(s.boundSocketPath);
        dev = s.boundDev;
        ino = s.boundIno;
        s.listenFD = -1;
        s.acceptSource.reset();
        // A moved-from optional still holds a value, so without this reset a second stop would try
        // the removal again with an emptied path.
        s.boundSocketPath.reset();
        s.boundDev = 0;
        s.boundIno = 0;
    }
    // The file goes before the listener is cancelled, so new clients find no path instead of a
    // socket that is shutting down.
    if (path) removeSocketIfOwned(*path, dev, ino);
    if (source) source->cancel();
}

int LocalInstanceIPCServer::ServerState::acceptPendingConnections() {
    int listening = -1;
    {
        std::lock_guard guard(lock);
        if (stopped) return 0;
        listening = listenFD;
    }
    if (listening < 0) return 0;

    int served = 0;
    // An interrupted accept uses up an attempt, which keeps the loop bounded even under repeated
    // signals; any other error ends the round.
    for (int attempt = 0; attempt < maxAcceptsPerEvent; ++attempt) {
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        const int fd =
            ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            handleConnection(fd);
            ++served;
        } else if (errno != EINTR) {
            break;
        }
    }
    return served;
}

void LocalInstanceIPCServer::ServerState::handleConnection(int fd) {
    // Owns the descriptor from here on, so each return below also closes the connection.
    const ScopedDescriptor connection(fd);

    const auto peer = readPeerCredentials(fd);
    if (!peer) {
        log("Security: LocalInstanceIPC rejected unauthenticated or cross-UID peer");
        sendSingleByte(fd, replyRejected);
        return;
    }

    // One absolute deadline covers header, payload and the accepting reply, so a client sending
    // byte by byte gains no extra time.
    const double deadline = dispatch::uptime() + serverReadTimeoutSeconds;
    const auto header = readExactly(fd, headerBytes, deadline);
    // An incomplete header is dropped without a reply; the client just sees the connection close.
    if (!header) return;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>((*header)[i]); };
    const uint8_t version = byte(0);
    const uint8_t kind = byte(1);
    // High byte first: 0x08 0x00 gives 2048, the largest length allowed, and 0x08 0x01 gives 2049,
    // which is rejected before any payload is read.
    const size_t length = size_t(byte(2)) * 256 + byte(3);

    const bool knownKind =
        kind == uint8_t(LocalIPCRequestKind::showMixer) || kind == uint8_t(LocalIPCRequestKind::url);
    if (version != frameVersion || !knownKind || length > maxPayloadBytes) {
        log("Security: LocalInstanceIPC rejected invalid/oversized frame (v=" + std::to_string(version) +
            ", len=" + std::to_string(length) + ") from pid=" + std::to_string(peer->pid));
        sendSingleByte(fd, replyRejected);
        return;
    }

    const auto accept = [&](const std::function<void()>& handler) {
        const char reply = static_cast<char>(replyAccepted);
        // A failed reply changes nothing: the request was read whole, so it is carried out.
        writeAll(fd, std::string_view(&reply, 1), deadline);
        if (onAuthenticatedPeer) onAuthenticatedPeer(*peer);
        handler();
    };

    if (kind == uint8_t(LocalIPCRequestKind::showMixer)) {
        // The two kinds have opposite rules: showMixer must carry no payload, while url must carry
        // at least one byte.
        if (length != 0) {
            sendSingleByte(fd, replyRejected);
            return;
        }
        accept([this] { onShowMixer(); });
        return;
    }

    if (length == 0) {
        sendSingleByte(fd, replyRejected);
        return;
    }
    auto payload = readExactly(fd, static_cast<int64_t>(length), deadline);
    // Text that validUTF8 would change is refused rather than passed on altered.
    if (!payload || text::validUTF8(*payload) != *payload) {
        sendSingleByte(fd, replyRejected);
        return;
    }
    // Capturing the local payload by reference works because accept calls the handler before it
    // returns; onURL then takes the string over.
    accept([this, &payload] { onURL(std::move(*payload)); });
}

} // namespace tavrix
