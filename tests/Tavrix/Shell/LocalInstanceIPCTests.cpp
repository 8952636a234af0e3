/*
 * Starts LocalInstanceIPCServer objects on Unix sockets in a temporary directory and talks to them
 * with the real client functions and with a raw-byte client. Server work runs on a hand-driven
 * queue: a raw request is written first and then served by draining the queue on the test thread,
 * while blocking client calls run on a second thread as the test thread pumps. What the servers do
 * collects in the fixture's counter, URLs, peers and log lines. Further tests check which file at
 * the socket path a server may bind, replace or remove.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Tavrix/Shell/LocalInstanceIPCClient.hpp"
#include "Tavrix/Shell/LocalInstanceIPCServer.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The two one-byte replies. Closing the connection without either is a third result, which a
// client gets when it sends nothing in time.
constexpr uint8_t kAccepted = 0x06;
constexpr uint8_t kRejected = 0x15;

// Builds the four header bytes, version, kind and a big-endian length, followed by the payload: a
// length of 2049 becomes 0x08 0x01. The length is passed separately from the payload, so a test
// can announce more bytes than it sends.
std::string frame(uint8_t version, uint8_t kind, size_t length, std::string_view payload = {}) {
    std::string bytes{char(version), char(kind), char((length >> 8) & 0xFF), char(length & 0xFF)};
    bytes.append(payload);
    return bytes;
}

/// A client that speaks raw bytes, on the test thread, so a test can send what the real
/// client never would. Non-blocking, so a full listen queue fails the connect instead of
/// hanging the test.
class RawClient {
public:
    explicit RawClient(const fs::path& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        // The address is empty for a path that does not fit, and `connected_` then stays false. A
        // Unix stream connect completes once the listen queue has room, before the server accepts,
        // which lets one thread play both sides.
        const auto address = makeUnixSocketAddress(path);
        connected_ =
            fd_ >= 0 && address &&
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0;
    }
    ~RawClient() { close(); }
    // The object owns the descriptor; a copy would close it a second time.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    void send(std::string_view bytes) const {
        // MSG_NOSIGNAL turns a write to a closed peer into a failed assertion; without it SIGPIPE
        // would end the whole test process.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        // Reset so that the destructor does not close a number the process may have reused since.
        fd_ = -1;
    }

    enum class Outcome { reply, closedWithoutReply, nothingYet };
    struct Answer {
        Outcome outcome;
        uint8_t byte = 0;
    };
    /// What arrived within `wait`.
    Answer answer(std::chrono::milliseconds wait = 2000ms) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(wait.count())) <= 0) return {Outcome::nothingYet};
        uint8_t byte = 0;
        // poll also wakes when the peer closes. A reply sent before the close is still read first,
        // so only a connection without a waiting byte ends as closedWithoutReply; a reset counts
        // as closed too.
        const ssize_t n = ::recv(fd_, &byte, 1, 0);
        if (n == 1) return {Outcome::reply, byte};
        return {Outcome::closedWithoutReply};
    }

private:
    int fd_;
    bool connected_ = false;
};

class LocalIPC : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-ipc-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and `pattern`
        // holds the created directory afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        socketPath = AppIdentity::localIPCSocketURL(home);
    }
    void TearDown() override {
        // The servers go first, then the queue is drained while the members that the handlers
        // write to still exist. The directory is removed last, after nothing uses the sockets in
        // it.
        servers.clear();
        manual.runUntilIdle();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    LocalInstanceIPCServer& makeServer() {
        auto server = std::make_unique<LocalInstanceIPCServer>(
            [this] { ++showMixerCount; }, [this](std::string url) { urls.push_back(std::move(url)); },
            [this](std::string_view line) { logLines.emplace_back(line); });
        // Set before the server starts, so no connection can slip past the hook.
        server->state()->onAuthenticatedPeer = [this](const LocalIPCPeerCredentials& peer) {
            peers.push_back(peer);
        };
        // The vector holds pointers, so a returned reference stays valid when a test adds a second
        // server and the vector grows.
        servers.push_back(std::move(server));
        return *servers.back();
    }
    LocalInstanceIPCServer& startServer(const fs::path& path) {
        auto& server = makeServer();
        server.start(path);
        return server;
    }

    /// Drives the queues and the kernel events until `condition` holds; false after a real 10 s.
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            // Drained before the check, so a condition met by queued work is seen in the same
            // round. The deadline is tested after the condition, so a late success still counts.
            manual.runUntilIdle();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
    }
    /// Runs a blocking client call on its own thread while this thread serves it.
    bool serve(std::function<bool()> client) {
        // The async policy matters: a deferred task would never report ready, and the pump would
        // run into its deadline.
        auto result = std::async(std::launch::async, std::move(client));
        EXPECT_TRUE(pumpUntil([&] { return result.wait_for(0s) == std::future_status::ready; }));
        const bool sent = result.get();
        // The client returns as soon as it has the reply, while the accepted handler may still be
        // queued. This last drain lets callers check the counters straight away.
        manual.runUntilIdle();
        return sent;
    }
    bool sendShowMixer(const fs::path& path) {
        return serve([path] { return sendLocalIPCRequest(LocalIPCRequestKind::showMixer, {}, path); });
    }
    /// Serves one raw client's request and returns what it got back.
    RawClient::Answer exchange(const std::string& bytes) {
        RawClient client(socketPath);
        EXPECT_TRUE(client.connected());
        client.send(bytes);
        // The request already sits in the kernel's buffer, so this drain accepts, reads and
        // answers it. The client stays open meanwhile and can read the reply next.
        manual.runUntilIdle();
        return client.answer();
    }

    bool logged(std::string_view line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    static std::optional<struct stat> lstatOf(const fs::path& path) {
        struct stat st {};
        // lstat looks at a link itself; stat would follow it and hide what really lies at the
        // path.
        if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
        return st;
    }

    dispatch::ManualDispatch manual;
    fs::path home;
    fs::path socketPath;
    std::vector<std::unique_ptr<LocalInstanceIPCServer>> servers;
    int showMixerCount = 0;
    std::vector<std::string> urls;
    std::vector<LocalIPCPeerCredentials> peers;
    std::vector<std::string> logLines;
};

TEST_F(LocalIPC, AStartedServerListensPrivatelyAndRunsAcceptedHandlersOnTheMainQueueAfterTheReply) {
    startServer(socketPath);
    // The streamed message is evaluated only if the assertion fails, so front() is not called on
    // an empty vector.
    ASSERT_TRUE(logLines.empty()) << logLines.front();
    const auto st = lstatOf(socketPath);
    ASSERT_TRUE(st);
    EXPECT_TRUE(S_ISSOCK(st->st_mode));
    EXPECT_EQ(st->st_mode & 0777, 0600u);
    EXPECT_EQ(lstatOf(socketPath.parent_path())->st_mode & 0777, 0700u);

    RawClient client(socketPath);
    client.send(frame(1, 1, 0));
    // Called directly instead of draining the queue, which makes the moment between the reply and
    // the handler visible.
    servers.front()->state()->acceptPendingConnections();
    EXPECT_EQ(client.answer().byte, kAccepted);
    EXPECT_EQ(showMixerCount, 0) << "the handler waits for the main queue";
    ASSERT_EQ(peers.size(), 1u);
    // Client and server share this process, so the peer's pid is the test's own.
    EXPECT_EQ(peers[0], (LocalIPCPeerCredentials{::geteuid(), ::getegid(), ::getpid()}));
    manual.runUntilIdle();
    EXPECT_EQ(showMixerCount, 1);

    EXPECT_TRUE(sendShowMixer(socketPath));
    EXPECT_EQ(showMixerCount, 2);

    servers.front()->stop();
    EXPECT_FALSE(lstatOf(socketPath)) << "stop removes the socket it bound";
    EXPECT_FALSE(sendShowMixer(socketPath));
    // A repeated stop has to be harmless, with the socket file already removed.
    servers.front()->stop();
}

TEST_F(LocalIPC, AURLOf2048BytesIsAcceptedAndOneByteMoreIsRefusedOnBothSides) {
    startServer(socketPath);
    // The part before the name is 21 bytes long, so 2027 letters fill the URL to exactly 2048.
    const std::string longest = "tavrix://preset?name=" + std::string(2048 - 21, 'a');
    ASSERT_EQ(longest.size(), 2048u);
    EXPECT_TRUE(serve([&] { return sendLocalIPCURL(longest, socketPath); }));
    ASSERT_EQ(urls, std::vector<std::string>{longest});
    ASSERT_EQ(peers.size(), 1u);

    EXPECT_FALSE(serve([&] { return sendLocalIPCURL(longest + "a", socketPath); }));
    // Skips sendLocalIPCURL to show that the lower-level request function enforces the same limit.
    EXPECT_FALSE(serve(
        [&] { return sendLocalIPCRequest(LocalIPCRequestKind::url, std::string(2049, 'a'), socketPath); }));
    EXPECT_EQ(peers.size(), 1u) << "the client refuses before it connects";
    EXPECT_TRUE(logLines.empty());

    // The raw client has no limit of its own, so this frame does reach the server and tests the
    // server's half of the rule.
    const auto answer = exchange(frame(1, 2, 2049, std::string(2049, 'a')));
    EXPECT_EQ(answer.outcome, RawClient::Outcome::reply);
    EXPECT_EQ(answer.byte, kRejected);
    EXPECT_TRUE(
        logged("Security: LocalInstanceIPC rejected invalid/oversized frame (v=1, len=2049) from pid=" +
               std::to_string(::getpid())));
    EXPECT_EQ(urls.size(), 1u);
}

TEST_F(LocalIPC, TheClientRefusesTextsThatAreNoURLPayload) {
    startServer(socketPath);
    // The second text is invalid UTF-8: 0xC3 opens a two-byte sequence, but 0x28 is no
    // continuation byte. `peers` staying empty shows that neither text led to a connection.
    for (const std::string& text : {std::string(), std::string("tavrix://preset?name=\xC3\x28")}) {
        EXPECT_FALSE(serve([&] { return sendLocalIPCURL(text, socketPath); }));
    }
    EXPECT_TRUE(peers.empty());
}

TEST_F(LocalIPC, ASocketPathOf103BytesBindsAnd104BytesAreRefused) {
    const fs::path folder = home / "s";
    for (const size_t length : {size_t(103), size_t(104)}) {
        SCOPED_TRACE(length);
        const std::string prefix = (folder / "").string();
        // Pads the file name so that the whole path has the wanted length. The temporary directory
        // must be short enough for this: a prefix longer than `length` would make the unsigned
        // subtraction wrap.
        const fs::path path = prefix + std::string(length - prefix.size(), 'x');
        ASSERT_EQ(path.native().size(), length);
        logLines.clear();
        auto& server = startServer(path);
        if (length == 103) {
            EXPECT_TRUE(logLines.empty());
            EXPECT_TRUE(sendShowMixer(path));
        } else {
            EXPECT_EQ(logLines, std::vector<std::string>{
                                    "Error: LocalInstanceIPC socket path exceeds UNIX sun_path limit"});
            EXPECT_FALSE(lstatOf(path));
            EXPECT_FALSE(sendShowMixer(path));
        }
        server.stop();
    }
    EXPECT_EQ(showMixerCount, 1);
    EXPECT_FALSE(makeUnixSocketAddress(""));
    // Eight bytes with a zero in the middle. As a C string the path would end at "/tmp/a" and name
    // a different file, so it is refused.
    EXPECT_FALSE(makeUnixSocketAddress(std::string("/tmp/a\0b", 8)));
}

TEST_F(LocalIPC, ASecondServerOnALiveSocketLeavesTheFirstServing) {
    startServer(socketPath);
    const auto before = lstatOf(socketPath);
    auto& second = startServer(socketPath);
    EXPECT_EQ(logLines, std::vector<std::string>{
                            "LocalInstanceIPC socket already held by another live instance; skipping bind"});
    // The second server bound nothing, so its stop must not remove the file. The unchanged inode
    // shows that it was neither deleted nor replaced.
    second.stop();
    const auto after = lstatOf(socketPath);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->st_ino, before->st_ino);
    EXPECT_TRUE(sendShowMixer(socketPath));
    EXPECT_EQ(showMixerCount, 1);
}

TEST_F(LocalIPC, ASocketLeftByAnEndedServerIsReplaced) {
    ASSERT_TRUE(SecureFileIO::ensurePrivateDirectory(socketPath.parent_path()));
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = makeUnixSocketAddress(socketPath);
        // bind creates the file, and closing the descriptor does not remove it. What remains is a
        // socket file that nobody listens on.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
        ::close(fd); // an instance that ended without removing its file
    }
    const auto stale = lstatOf(socketPath);
    ASSERT_TRUE(stale && S_ISSOCK(stale->st_mode));
    EXPECT_FALSE(isLiveSocket(socketPath));

    startServer(socketPath);
    EXPECT_TRUE(logLines.empty());
    EXPECT_TRUE(isLiveSocket(socketPath));
    EXPECT_TRUE(sendShowMixer(socketPath));
}

TEST_F(LocalIPC, ALinkOrARegularFileAtTheSocketPathIsNeitherRemovedNorFollowed) {
    struct Case {
        const char* what;
        std::function<void()> place;
        const char* line;
    };
    const fs::path target = home / "target.txt";
    // The dangling link has its own case because following it could create the missing file, which
    // is checked below. The regular file must survive with its content's owner untouched, so any
    // removal or replacement would show in the inode.
    const Case cases[] = {
        {"symbolic link", [&] { fs::create_symlink(target, socketPath); },
         "Security: LocalInstanceIPC refused symlink at socket path"},
        {"link to nothing", [&] { fs::create_symlink(home / "missing", socketPath); },
         "Security: LocalInstanceIPC refused symlink at socket path"},
        {"regular file", [&] { std::ofstream(socketPath) << "keep"; },
         "Security: LocalInstanceIPC refused non-socket file at socket path"},
    };
    ASSERT_TRUE(SecureFileIO::ensurePrivateDirectory(socketPath.parent_path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(target) << "target";
        c.place();
        const auto before = lstatOf(socketPath);
        logLines.clear();
        // Start and stop are both run, since either of them could wrongly remove the file.
        startServer(socketPath).stop();
        EXPECT_EQ(logLines, std::vector<std::string>{c.line});
        const auto after = lstatOf(socketPath);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->st_ino, before->st_ino);
        // The mode is compared as well, so a chmod of the refused file would be noticed.
        EXPECT_EQ(after->st_mode, before->st_mode);
        EXPECT_FALSE(fs::exists(home / "missing"));
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "target");
        // Clears the path for the next case; create_symlink fails if something already lies there.
        fs::remove(socketPath);
    }
}

TEST_F(LocalIPC, StopLeavesASocketThatAnotherServerBoundMeanwhile) {
    auto& first = startServer(socketPath);
    // Removes only the name: the first server goes on listening on its unnamed socket, while the
    // path is free for another bind.
    ASSERT_EQ(::unlink(socketPath.c_str()), 0);
    startServer(socketPath);
    const auto replacement = lstatOf(socketPath);
    ASSERT_TRUE(replacement);
    // The path now leads to a socket this server did not bind, so stopping by path alone would cut
    // off the second server.
    first.stop();
    const auto after = lstatOf(socketPath);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->st_ino, replacement->st_ino);
    EXPECT_TRUE(sendShowMixer(socketPath));
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LocalIPC, AStartAfterStopLeavesNoSocket) {
    auto& server = makeServer();
    server.stop();
    // stop is final even before the first start: a later start binds nothing and logs nothing.
    server.start(socketPath);
    EXPECT_FALSE(lstatOf(socketPath));
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LocalIPC, EachFrameIsAnsweredAsItsHeaderAndPayloadDeserve) {
    struct Case {
        const char* what;
        std::string bytes;
        uint8_t reply;
        std::string line; // empty: none
        int handled;
    };
    const std::string pid = std::to_string(::getpid());
    // A bad version, an unknown kind or an excessive length is refused with a log line; a payload
    // that does not suit its kind is refused silently. The short URL announces 20 bytes but sends
    // 11, so the other 9 never come. The 4096-byte case sends no payload at all, so its header
    // alone decides.
    const Case cases[] = {
        {"show mixer", frame(1, 1, 0), kAccepted, "", 1},
        {"show mixer with a payload", frame(1, 1, 1, "x"), kRejected, "", 0},
        {"url", frame(1, 2, 11, "tavrix://eq"), kAccepted, "", 1},
        {"url without payload", frame(1, 2, 0), kRejected, "", 0},
        {"url that is not UTF-8", frame(1, 2, 2, "\xC3\x28"), kRejected, "", 0},
        {"url shorter than its length", frame(1, 2, 20, "tavrix://eq"), kRejected, "", 0},
        {"version 2", frame(2, 1, 0), kRejected,
         "Security: LocalInstanceIPC rejected invalid/oversized frame (v=2, len=0) from pid=" + pid, 0},
        {"kind 3", frame(1, 3, 5, "hello"), kRejected,
         "Security: LocalInstanceIPC rejected invalid/oversized frame (v=1, len=5) from pid=" + pid, 0},
        {"show mixer longer than any payload", frame(1, 1, 4096), kRejected,
         "Security: LocalInstanceIPC rejected invalid/oversized frame (v=1, len=4096) from pid=" + pid, 0},
    };
    startServer(socketPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logLines.clear();
        // Both handlers are summed, so a request that ran the wrong one would not go unnoticed as
        // unhandled; the list of URLs at the end tells them apart.
        const int before = showMixerCount + int(urls.size());
        const auto answer = exchange(c.bytes);
        EXPECT_EQ(answer.outcome, RawClient::Outcome::reply);
        EXPECT_EQ(answer.byte, c.reply);
        EXPECT_EQ(logLines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        EXPECT_EQ(showMixerCount + int(urls.size()) - before, c.handled);
    }
    EXPECT_EQ(urls, std::vector<std::string>{"tavrix://eq"});
}

TEST_F(LocalIPC, ASilentClientIsClosedWithoutReplyAfterItsDeadlineAndTheNextIsServed) {
    startServer(socketPath);
    // Connected first, so it is first in the listen queue and the next client has to wait until
    // its time is up.
    RawClient silent(socketPath);
    RawClient next(socketPath);
    next.send(frame(1, 1, 0));
    const auto start = std::chrono::steady_clock::now();
    manual.runUntilIdle();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bound lies 10 ms below the deadline, which leaves room for timer rounding.
    EXPECT_GE(waited, 140ms) << "the server gives a client 0.15 s";
    EXPECT_EQ(silent.answer().outcome, RawClient::Outcome::closedWithoutReply);
    EXPECT_EQ(next.answer().byte, kAccepted);
    EXPECT_EQ(showMixerCount, 1);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LocalIPC, SeventeenWaitingClientsAreServedSixteenPerReadinessEvent) {
    startServer(socketPath);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 17; ++i) {
        clients.push_back(std::make_unique<RawClient>(socketPath));
        ASSERT_TRUE(clients.back()->connected()) << i;
        clients.back()->send(frame(1, 1, 0));
    }
    // The call returns how many connections it served and stops at 16, although a seventeenth is
    // waiting.
    EXPECT_EQ(servers.front()->state()->acceptPendingConnections(), 16);
    // A wait of 0 ms only looks at what is there now. The connection left in the listen queue
    // keeps the socket readable, so the drain below picks it up.
    EXPECT_EQ(clients.back()->answer(0ms).outcome, RawClient::Outcome::nothingYet);
    manual.runUntilIdle();
    for (const auto& client : clients)
        EXPECT_EQ(client->answer().byte, kAccepted);
    EXPECT_EQ(showMixerCount, 17);
}

TEST_F(LocalIPC, AClientThatClosesRightAfterItsRequestStillHasItHandled) {
    startServer(socketPath);
    {
        // The block ends before the queue is drained, so the client is closed before the server
        // accepts it. Its bytes stay readable in the kernel, and only the reply has nowhere to go.
        RawClient client(socketPath);
        client.send(frame(1, 2, 11, "tavrix://eq"));
    }
    manual.runUntilIdle();
    EXPECT_EQ(urls, std::vector<std::string>{"tavrix://eq"});
    EXPECT_TRUE(sendShowMixer(socketPath)) << "the failed reply did not hurt the server";
}

TEST_F(LocalIPC, APeerOfAnotherUserIsRejected) {
    if (::geteuid() != 0) GTEST_SKIP() << "running a client as another user needs root";
    constexpr uid_t kNobody = 65534;
    startServer(socketPath);
    // Open the way for the other user; the server's own checks must still turn it away.
    for (fs::path p = socketPath.parent_path(); p != home.parent_path(); p = p.parent_path())
        ASSERT_EQ(::chmod(p.c_str(), 0711), 0) << p;
    // Connecting needs write permission on the socket and search permission on each folder above
    // it. With both granted, a rejection comes from the check of the peer's user and not from the
    // file system.
    ASSERT_EQ(::chmod(socketPath.c_str(), 0666), 0);

    const std::string request = frame(1, 1, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do it. The child leaves through _exit, so it does not run the exit handlers copied from
        // the parent. Codes 101 to 104 name the step that failed; otherwise the code is the reply
        // byte, 21 for a rejection.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(101);
        const auto address = makeUnixSocketAddress(socketPath);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0)
            ::_exit(102);
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) ::_exit(103);
        pollfd p{fd, POLLIN, 0};
        uint8_t reply = 0;
        if (::poll(&p, 1, 5000) != 1 || ::recv(fd, &reply, 1, 0) != 1) ::_exit(104);
        ::_exit(reply);
    }
    int status = 0;
    // WNOHANG keeps this thread free to serve the child. A blocking wait would leave the request
    // unanswered until the child's own 5 s poll gave up.
    ASSERT_TRUE(pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kRejected);
    EXPECT_EQ(logLines, std::vector<std::string>{
                            "Security: LocalInstanceIPC rejected unauthenticated or cross-UID peer"});
    EXPECT_EQ(showMixerCount, 0);
    EXPECT_TRUE(peers.empty());
}

} // namespace
} // namespace tavrix::testing
