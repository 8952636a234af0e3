// A spawned TavrixUI plays the verification chime through the simulated machine's player
// socket, as one more playing application.

#include "Platform/CoreAudio/PlayerSocket.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixUI/Shell/MachinePlayerAudioOutput.hpp"
#include "TavrixUI/Store/VerificationChimePlayer.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/UIProgramSpawn.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace tavrix;
namespace fs = std::filesystem;

// The child gets its own process and talks to the test over two channels: the peer's descriptor
// for messages and the player socket for audio. The test first checks how many frames arrived,
// then steps the machine and checks the captured samples themselves.
TEST(VerificationChimeEndToEnd, AUIChildPlaysTheChimeIntoTheSimulatedOutput) {
    dispatch::ManualDispatch manual;
    coreaudio::MachineSpec spec;
    coreaudio::DeviceSpec speakers;
    speakers.uid = "speakers";
    speakers.name = "Speakers";
    speakers.outputStreams = {coreaudio::StreamSpec{}};
    spec.devices = {speakers};
    spec.defaultOutputUID = "speakers";
    coreaudio::SimulatedHardware machine(spec);

    // The pid in the name keeps test programs running at the same time out of each other's
    // directory, which is also the child's HOME.
    const fs::path home = fs::temp_directory_path() / ("tavrix-chime-" + std::to_string(::getpid()));
    fs::create_directories(home);
    auto player = coreaudio::PlayerSocket::open(machine.controls(), home / "player" / "player.sock");
    ASSERT_NE(player, nullptr);
    // Only home was created above, so the player directory comes from open. The mask keeps just
    // the read, write and execute bits, and the owner alone may hold them.
    EXPECT_EQ(fs::status(home / "player").permissions() & fs::perms::all, fs::perms::owner_all);

    test::FakeCorePeer peer;
    test::UIProgramLaunch launch;
    launch.environment = {{"HOME", home.string()},
                          {"QT_QPA_PLATFORM", "offscreen"},
                          {std::string(coreaudio::PlayerSocket::environmentVariable), player->path().string()}};
    launch.stderrPath = (home / "stderr.txt").string();
    // The test owns the descriptor it takes here, so it closes its own copy once the child has
    // been spawned.
    const int uiEnd = peer.takeUIEnd();
    launch.ipcFD = uiEnd;
    const auto pid = test::spawnUIProgram(launch);
    ::close(uiEnd);
    ASSERT_TRUE(pid);
    // A first message from the child shows that it is up and connected before the chime is
    // requested.
    ASSERT_TRUE(peer.waitUntil([&] { return !peer.received().empty(); }, 30));

    peer.send(CoreToUIMessage::PlayVerificationChime{7});
    // Waiting for the client to finish means that the frame count below is final, not a count
    // taken in mid-stream.
    ASSERT_TRUE(peer.waitUntil([&] { return player->finishedClients() == 1; }, 30));
    // The samples are interleaved stereo, so half their number is the number of frames.
    const std::vector<float> chime = VerificationChimePlayer::makeChimeSamples(48000, 0.18, 0.04, 0.1);
    EXPECT_EQ(player->framesReceived(), chime.size() / 2);
    const auto process = machine.processInfo(*pid);
    ASSERT_TRUE(process) << "the UI plays as a process with its own pid";

    // The division rounds down, so one extra step covers the remainder and another leaves room for
    // a later start. With 1000 frames and buffers of 512, 1000 / 512 + 2 gives 3.
    machine.step(int(chime.size() / 2 / speakers.bufferFrames) + 2);
    const coreaudio::DeviceCapture capture = machine.capture("speakers");
    ASSERT_EQ(capture.channels, 2u);
    // The chime's first frame is silent; it begins where the stream began.
    const auto firstSound = std::find_if(capture.samples.begin(), capture.samples.end(), [](float v) { return v != 0; });
    ASSERT_NE(firstSound, capture.samples.end());
    // The first non-zero sample is the left one of the chime's second frame, so stepping back one
    // stereo frame, or 2 samples, finds the start. A first sound at index 1026 gives 1024.
    const size_t start = size_t(firstSound - capture.samples.begin()) - 2;
    ASSERT_GE(capture.samples.size(), start + chime.size());
    EXPECT_TRUE(std::equal(chime.begin(), chime.end(), capture.samples.begin() + std::ptrdiff_t(start)));

    // Closing the peer is what tells the child to quit, so it must come before the wait for its
    // exit.
    peer.close();
    EXPECT_EQ(test::waitForExit(*pid, 30), 0);
    player.reset();
    // After a failure the directory stays, with the child's stderr.txt in it.
    if (!::testing::Test::HasFailure()) fs::remove_all(home);
}

TEST(VerificationChimeEndToEnd, WithoutAPlayerSocketTheOutputIsUnavailableAndTheChimeReportsIt) {
    dispatch::ManualDispatch manual;
    const fs::path nowhere = fs::temp_directory_path() / ("tavrix-no-player-" + std::to_string(::getpid()));
    // Two ways to have no socket: no path given at all, and a path where nothing exists.
    for (const std::optional<std::string>& path : {std::optional<std::string>(), std::optional(nowhere.string())}) {
        auto output = std::make_shared<MachinePlayerAudioOutput>(path);
        EXPECT_EQ(output->createOutputQueue(AudioQueueFormat{}), nullptr);
        VerificationChimePlayer player(output);
        EXPECT_FALSE(player.play());
        EXPECT_FALSE(player.hasActiveQueue());
    }
}
