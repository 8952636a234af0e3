/*
 * Turns each accepted connection into a playing process on the machine. open() prepares the
 * folder, socket and wake descriptor, then the constructor starts one accept thread, which starts
 * a serve() thread per client; that thread copies received frames into a PlayerStream from which
 * the process's signal plays. clientsMutex_ guards the client descriptors and, while accepting
 * runs, the thread list. Shutdown sets stopping_, wakes the accept thread and then shuts down the
 * client sockets, in that order.
 */
#include "Platform/CoreAudio/PlayerSocket.hpp"

#include "Platform/CoreAudio/PlayerStream.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>

namespace tavrix::coreaudio {

namespace fs = std::filesystem;

namespace {

std::string executableOf(std::int32_t pid) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::string() : exe.string();
}

} // namespace

std::unique_ptr<PlayerSocket> PlayerSocket::open(MachineControls& machine, const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The length must leave room for the terminating zero that the copy below includes.
    if (text.empty() || text.size() >= sizeof(address.sun_path)) return nullptr;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The creation error is ignored because this check decides: lstat does not follow links, so a
    // symbolic link in the folder's place is refused, as is a path with no folder part.
    struct stat folder {};
    if (::lstat(path.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        ::chmod(path.parent_path().c_str(), 0700) != 0)
        return nullptr;
    struct stat existing {};
    if (::lstat(text.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || ::unlink(text.c_str()) != 0) return nullptr;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // The folder admits no one else, so the socket's mode is private before anyone can reach it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(text.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(text.c_str());
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        ::unlink(text.c_str());
        return nullptr;
    }
    return std::unique_ptr<PlayerSocket>(new PlayerSocket(machine, path, fd, wake));
}

PlayerSocket::PlayerSocket(MachineControls& machine, fs::path path, int listenFD, int wakeFD)
    : machine_(machine), path_(std::move(path)), listenFD_(listenFD), wakeFD_(wakeFD) {
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

PlayerSocket::~PlayerSocket() {
    stopping_ = true;
    // The wake descriptor is never read, so once written it stays readable and ends the accept
    // thread's unlimited poll.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFD_, &one, sizeof(one));
    // Once this thread is gone no client can be added, so the shutdown below reaches every listed
    // connection and clientThreads_ can be walked without the lock. The lock is released before
    // those joins because serve() takes it on its way out.
    acceptThread_.join();
    {
        std::lock_guard lock(clientsMutex_);
        for (int fd : clientFDs_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : clientThreads_) t.join();
    ::close(listenFD_);
    ::close(wakeFD_);
    ::unlink(path_.c_str());
}

void PlayerSocket::acceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFD_, POLLIN, 0}, {wakeFD_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Tested before accepting, so shutdown wins over a waiting connection.
        if (fds[1].revents) return;
        const int client = ::accept4(listenFD_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ucred peer{};
        socklen_t length = sizeof(peer);
        // Same-user peers only, like the program's other local sockets.
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(client);
            continue;
        }
        std::lock_guard lock(clientsMutex_);
        clientFDs_.push_back(client);
        clientThreads_.emplace_back([this, client, pid = std::int32_t(peer.pid)] { serve(client, pid); });
    }
}

void PlayerSocket::serve(int clientFD, std::int32_t pid) {
    auto stream = std::make_shared<PlayerStream>(bufferedFrames);
    ProcessSpec spec;
    spec.pid = pid;
    spec.executablePath = executableOf(pid);
    spec.playing = true;
    spec.signal.kind = Signal::Kind::stream;
    spec.signal.stream = stream;
    machine_.launchProcess(spec);

    std::vector<char> pending;
    char chunk[16384];
    constexpr std::size_t frameBytes = 2 * sizeof(float);
    for (;;) {
        const ssize_t n = ::recv(clientFD, chunk, sizeof(chunk), 0);
        if (n <= 0) break;
        pending.insert(pending.end(), chunk, chunk + n);
        // A read can end mid-frame, so only whole 8-byte frames are passed on: 20 pending bytes
        // give 2 frames and leave 4 bytes for the next read.
        const std::size_t frames = pending.size() / frameBytes;
        std::vector<float> samples(2 * frames);
        std::memcpy(samples.data(), pending.data(), frames * frameBytes);
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(frames * frameBytes));
        framesReceived_ += stream->write(samples.data(), frames);
    }
    // Counted when the connection ends, before the buffered sound has drained.
    finished_ += 1;
    // What was sent still plays; the process ends once it has, or at shutdown.
    while (!stopping_ && stream->framesRead() < stream->framesWritten())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    machine_.terminateProcess(pid);
    // The descriptor leaves the list and is closed under one lock, so the destructor cannot shut
    // down a number the system has since reused.
    std::lock_guard lock(clientsMutex_);
    std::erase(clientFDs_, clientFD);
    ::close(clientFD);
}

} // namespace tavrix::coreaudio
