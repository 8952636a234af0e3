#pragma once
// The running instance's side of the local-instance socket: listens at the user's private
// socket file and takes one request per connection from processes of the same user, answering
// each with one byte. An accepted request's handler runs later on the main queue, after the
// reply is written; the server never waits for it.
//
// `start` and `stop` run on the owner's thread (the main thread). The accept handler and every
// connection run one after another on the serial queue "com.tavrix.app.local-ipc"; a slow
// client holds it for at most its 0.15 s read deadline. `ServerState.lock` guards the fields
// listed beside it and is never held across a system call or a callback. Once stopped, the
// server never listens again.

#include "Platform/Dispatch/FDSource.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "Tavrix/Shell/LocalInstanceIPC.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tavrix {

class LocalInstanceIPCServer {
public:
    static constexpr std::string_view queueLabel = "com.tavrix.app.local-ipc";
    static constexpr int listenBacklog = 16;
    static constexpr int maxAcceptsPerEvent = 16;

    using LogSink = std::function<void(std::string_view line)>;

    /// Shared by the owner's thread and the server queue; the accept source holds it weakly.
    struct ServerState {
        explicit ServerState(LogSink logSink);

        dispatch::UnfairLock lock;
        bool stopped = false;                                 ///< under `lock`; never cleared
        int listenFD = -1;                                    ///< under `lock`
        std::shared_ptr<dispatch::FDSource> acceptSource;     ///< under `lock`
        std::optional<std::filesystem::path> boundSocketPath; ///< under `lock`
        dev_t boundDev = 0;                                   ///< under `lock`
        ino_t boundIno = 0;                                   ///< under `lock`

        const dispatch::Queue queue;
        /// Set at construction; each call only queues the owner's handler on the main queue.
        std::function<void()> onShowMixer;
        std::function<void(std::string)> onURL;
        /// Called on the server queue with the peer before the request's handler; set before
        /// `start`. Nothing in the program sets it.
        std::function<void(const LocalIPCPeerCredentials&)> onAuthenticatedPeer;
        const LogSink log;

        /// Server queue, on each readiness of the listening socket: serves up to 16 pending
        /// connections, each to completion; later ones wait for the next event. Returns how
        /// many it served.
        int acceptPendingConnections();
        /// Server queue: answers one accepted connection and closes it.
        void handleConnection(int fd);
    };

    /// The handlers run on the main thread. `log` receives every line; `logMsg` when unset.
    LocalInstanceIPCServer(std::function<void()> onShowMixer, std::function<void(std::string)> onURL,
                           LogSink log = {});
    /// Stops the server.
    ~LocalInstanceIPCServer();
    LocalInstanceIPCServer(const LocalInstanceIPCServer&) = delete;
    LocalInstanceIPCServer& operator=(const LocalInstanceIPCServer&) = delete;

    /// Binds and listens at `socketURL`; every failure is logged and leaves the server without a
    /// socket. Blocks for at most the 0.1 s liveness probe of a socket already there plus the
    /// system calls. Nothing is logged on success.
    void start(const std::filesystem::path& socketURL);
    /// Stops accepting for good and removes the socket file while it is still the one this
    /// server bound. Safe more than once and without a successful start.
    void stop();

    const std::shared_ptr<ServerState>& state() const { return state_; }

private:
    std::shared_ptr<ServerState> state_;
};

} // namespace tavrix
