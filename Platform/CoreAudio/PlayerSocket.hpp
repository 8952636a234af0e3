#pragma once
// The simulated machine's player socket: other programs of the same user play through the
// machine by connecting to a Unix stream socket and sending interleaved float32 stereo frames
// at the device rate. Each client is identified by its peer credentials and appears in the
// machine as one more playing process with its own pid, so taps capture it like any
// application; once its connection ends and what it sent has been played, the process ends.
// Children learn the path from the environment variable `environmentVariable`.
// The socket's own threads do the accepting and reading; the machine's controls are safe there.
// The socket must go before the machine it plays into.

#include "Platform/CoreAudio/MachineControls.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace tavrix::coreaudio {

class PlayerSocket {
public:
    static constexpr std::string_view environmentVariable = "TAVRIX_MACHINE_PLAYER";
    /// What one client may have sent ahead of the render.
    static constexpr std::size_t bufferedFrames = 48000 * 8;

    /// Listens at `path`: its folder is made 0700, the socket is 0600 and a stale socket there
    /// is replaced (anything else there is refused). None when any step fails.
    static std::unique_ptr<PlayerSocket> open(MachineControls& machine, const std::filesystem::path& path);
    /// Stops accepting, ends every connection and removes the socket file.
    ~PlayerSocket();
    PlayerSocket(const PlayerSocket&) = delete;
    PlayerSocket& operator=(const PlayerSocket&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Connections that have ended, and the frames received over all of them.
    std::size_t finishedClients() const { return finished_.load(); }
    std::uint64_t framesReceived() const { return framesReceived_.load(); }

private:
    PlayerSocket(MachineControls& machine, std::filesystem::path path, int listenFD, int wakeFD);
    void acceptLoop();
    void serve(int clientFD, std::int32_t pid);

    MachineControls& machine_;
    std::filesystem::path path_;
    int listenFD_;
    int wakeFD_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> finished_{0};
    std::atomic<std::uint64_t> framesReceived_{0};
    std::mutex clientsMutex_;
    std::vector<int> clientFDs_;
    std::vector<std::thread> clientThreads_;
    std::thread acceptThread_;
};

} // namespace tavrix::coreaudio
