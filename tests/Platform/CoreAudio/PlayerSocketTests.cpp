/*
 * Exercises a ring of interleaved stereo frames by itself, then the Unix socket through which
 * another process plays into a simulated machine. The ring test traces frames in and out by hand.
 * The socket tests work on a temporary directory: one checks file modes and what may be replaced
 * at the path, the other follows a client from connecting, through sending, to its removal after
 * playback. Simulated time moves only when a test steps the machine, while socket work happens on
 * real threads and is polled for.
 */
#include "Platform/CoreAudio/PlayerSocket.hpp"
#include "Platform/CoreAudio/PlayerStream.hpp"

#include "HardwareFixture.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tavrix;
using namespace tavrix::coreaudio;
namespace fs = std::filesystem;

namespace {

// mkdtemp overwrites the X's in place, so the pattern has to be a writable string. The directory
// exists on return, and the caller removes it.
fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "tavrix-player-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

int connectTo(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the field holds leaves the last byte of the zeroed address as the
    // terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Real threads serve the socket: waits in real time for what they do.
bool eventually(const std::function<bool()>& done) {
    // Gives up after 3000 sleeps of at least 1 ms. The condition is evaluated again for the
    // result, so it must give the same answer when repeated.
    for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Uses lstat so that a symbolic link would report its own mode, and gives 0 when nothing is at the
// path.
uint16_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? uint16_t(st.st_mode & 0777) : 0;
}

} // namespace

TEST(PlayerStreamTest, TheRenderTakesWhatWasWrittenThenSilenceAndAFullRingDropsTheRest) {
    PlayerStream stream(4);
    const float frames[] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
    EXPECT_EQ(stream.write(frames, 3), 3u);
    float out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    stream.read(out, 4);
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{1, -1, 2, -2, 3, -3, 0, 0}));
    EXPECT_EQ(stream.write(frames, 5), 4u) << "four frames of room";
    stream.read(out, 4);
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{1, -1, 2, -2, 3, -3, 4, -4}));
    // 3 + 4 frames were accepted. Neither the dropped fifth frame nor the frame of silence counts
    // on either side.
    EXPECT_EQ(stream.framesWritten(), 7u);
    EXPECT_EQ(stream.framesRead(), 7u);
}

TEST(PlayerSocketTest, TheSocketIsPrivateReplacesAStaleOneAndRefusesAnythingElseAtItsPath) {
    dispatch::ManualDispatch manual;
    SimulatedHardware machine(test::smallMachine());
    const fs::path dir = makeTempDir();
    const fs::path path = dir / "machine" / "player.sock";
    {
        auto player = PlayerSocket::open(machine.controls(), path);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(modeOf(dir / "machine"), 0700);
        EXPECT_EQ(modeOf(path), 0600);
        // A second machine finds the first one's socket and takes its place.
        auto second = PlayerSocket::open(machine.controls(), path);
        EXPECT_NE(second, nullptr);
    }
    // Both players have been destroyed by now, and neither leaves a socket file behind.
    EXPECT_FALSE(fs::exists(path));
    std::ofstream(path) << "not a socket";
    EXPECT_EQ(PlayerSocket::open(machine.controls(), path), nullptr);
    EXPECT_TRUE(fs::is_regular_file(path));
    // sun_path holds 108 bytes on Linux, so a 200 character name cannot fit.
    EXPECT_EQ(PlayerSocket::open(machine.controls(), dir / std::string(200, 'p')), nullptr) << "too long a path";
    fs::remove_all(dir);
}

TEST(PlayerSocketTest, AClientPlaysAsItsOwnProcessAndLeavesOnceWhatItSentHasPlayed) {
    dispatch::ManualDispatch manual;
    MachineSpec spec = test::smallMachine();
    // With no processes to begin with, this test's own pid can appear only through the client's
    // connection.
    spec.processes.clear();
    SimulatedHardware machine(spec);
    const fs::path dir = makeTempDir();
    auto player = PlayerSocket::open(machine.controls(), dir / "player.sock");
    ASSERT_NE(player, nullptr);

    const int client = connectTo(player->path());
    ASSERT_GE(client, 0);
    ASSERT_TRUE(eventually([&] { return machine.processInfo(::getpid()).has_value(); }));
    EXPECT_TRUE(machine.processInfo(::getpid())->playing);

    // 600 frames, the last one split across two writes.
    std::vector<float> sent(1200);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = float(i % 100) / 200.0f;
    const char* bytes = reinterpret_cast<const char*>(sent.data());
    // 1200 floats are 4800 bytes. Stopping at 4797 cuts the last sample after its first byte, so
    // the receiver has to keep a partial frame until the other 3 bytes arrive.
    ASSERT_EQ(::send(client, bytes, 4797, 0), 4797);
    ASSERT_EQ(::send(client, bytes + 4797, 3, 0), 3);
    ::shutdown(client, SHUT_WR);
    ASSERT_TRUE(eventually([&] { return player->finishedClients() == 1; }));
    EXPECT_EQ(player->framesReceived(), 600u);
    // The machine has not been stepped since the data arrived, so end of input alone must not
    // remove the process.
    EXPECT_TRUE(machine.processInfo(::getpid())) << "it stays until its frames have played";

    machine.step(2);
    const DeviceCapture capture = machine.capture(test::speakersUID);
    // Has to hold before std::equal, which reads 1200 samples from the capture without checking
    // its length.
    ASSERT_GE(capture.samples.size(), sent.size());
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), capture.samples.begin()));
    EXPECT_TRUE(eventually([&] { return !machine.processInfo(::getpid()).has_value(); }));
    ::close(client);
    player.reset();
    fs::remove_all(dir);
}
