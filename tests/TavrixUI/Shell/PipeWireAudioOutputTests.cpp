// The UI's own sound on a private PipeWire: a stream of the UI's process to the default sink,
// heard on that sink's monitor.

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixUI/Shell/PipeWireAudioOutput.hpp"
#include "TavrixUI/Store/VerificationChimePlayer.hpp"
#include "TestSupport/PipeWireDaemon.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/UIProgramSpawn.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <future>
#include <numbers>
#include <thread>

using namespace tavrix;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Magnitudes count, so a negative swing weighs as much as a positive one: {0.1, -0.4} gives 0.4.
// An empty recording gives 0.
float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

/// The pids of the clients that own the daemon's playback stream nodes named `nodeName`.
std::vector<int> streamPIDs(test::PipeWireDaemon& pw, const std::string& nodeName) {
    std::vector<int> pids;
    // With exceptions off, output that does not parse becomes a discarded value. That is no array,
    // so a failed dump reads as "no stream" and a polling caller simply asks again.
    const auto dump = nlohmann::json::parse(pw.run({"pw-dump", "--no-colors"}), nullptr, false);
    if (!dump.is_array()) return pids;
    const auto propsOf = [](const nlohmann::json& o) {
        // The defaults stand in for missing keys, so an object without info or props compares as
        // empty strings instead of throwing.
        return o.value("info", nlohmann::json::object()).value("props", nlohmann::json::object());
    };
    for (const auto& node : dump) {
        const auto props = propsOf(node);
        if (node.value("type", "") != "PipeWire:Interface:Node" ||
            props.value("media.class", "") != "Stream/Output/Audio" || props.value("node.name", "") != nodeName)
            continue;
        // A node names its client by id, so the owner is looked up in the same dump. The two
        // defaults differ on purpose: with equal ones, an object without an id would match a node
        // without client.id.
        for (const auto& client : dump)
            if (client.value("id", -1) == props.value("client.id", -2)) {
                const auto pid = propsOf(client).value("application.process.id", nlohmann::json());
                // A missing pid arrives here as null and is dropped.
                if (pid.is_number_integer()) pids.push_back(pid.get<int>());
            }
    }
    return pids;
}

} // namespace

TEST(PipeWireAudioOutput, AUIChildOnPipeWirePlaysTheChimeAsItsOwnStreamHeardOnTheSpeakersMonitor) {
    dispatch::ManualDispatch manual;
    test::PipeWireDaemon pw;
    ASSERT_TRUE(pw.ready()) << pw.error();
    const fs::path home = fs::temp_directory_path() / ("tavrix-pw-chime-" + std::to_string(::getpid()));
    fs::create_directories(home);

    test::FakeCorePeer peer;
    test::UIProgramLaunch launch;
    launch.environment = {{"HOME", home.string()}, {"QT_QPA_PLATFORM", "offscreen"}, {"TAVRIX_AUDIO", "pipewire"}};
    // Splitting at the first '=' keeps later ones in the value: "A=b=c" sets A to "b=c". These
    // entries come after the fixed ones and replace those of the same name.
    for (const std::string& entry : pw.environment())
        launch.environment[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    launch.stderrPath = (home / "stderr.txt").string();
    // The test closes its copy of this descriptor right after the spawn. Held open here, it would
    // keep the peer from seeing the end of the connection when the child goes.
    const int uiEnd = peer.takeUIEnd();
    launch.ipcFD = uiEnd;
    const auto pid = test::spawnUIProgram(launch);
    ::close(uiEnd);
    ASSERT_TRUE(pid);
    // Waiting for the UI's first message keeps its start-up time out of the 2.5 s recording.
    ASSERT_TRUE(peer.waitUntil([&] { return !peer.received().empty(); }, 30));

    // Recording blocks, so it runs on its own thread, with 800 ms to attach before the chime is
    // sent. The future's destructor waits for it, so a failed ASSERT below still leaves the daemon
    // alive until the recorder is done.
    auto recording = std::async(std::launch::async, [&] { return pw.recordMonitor("Speakers", 2.5); });
    std::this_thread::sleep_for(800ms);
    peer.send(CoreToUIMessage::PlayVerificationChime{7});
    // The stream lives from the chime until the player lets it go, half a second after it played.
    std::vector<int> pids;
    ASSERT_TRUE(peer.waitUntil(
        [&] {
            // Refilled on each poll: the pids compared afterwards come from the dump that ended
            // the wait, taken while the stream was still there.
            pids = streamPIDs(pw, "TavrixUI");
            return !pids.empty();
        },
        5));
    EXPECT_EQ(pids, std::vector<int>{*pid}) << "the stream carries the UI's own pid";
    const std::vector<float> heard = recording.get();

    const std::vector<float> chime = VerificationChimePlayer::makeChimeSamples(48000, 0.18, 0.04, 0.1);
    ASSERT_GT(heard.size(), 48000u);
    EXPECT_NEAR(test::decibels(peakOf(heard) / peakOf(chime)), 0.0, 0.5);
    EXPECT_TRUE(peer.waitUntil([&] { return streamPIDs(pw, "TavrixUI").empty(); }, 5)) << "the stream ends";

    peer.close();
    EXPECT_EQ(test::waitForExit(*pid, 30), 0);
    // After a failure the folder stays, with the child's stderr.txt in it.
    if (!::testing::Test::HasFailure()) fs::remove_all(home);
}

TEST(PipeWireAudioOutput, AStreamingQueuePlaysAtItsLevelReturnsItsBuffersAndIsSilentOnceDisposed) {
    test::PipeWireDaemon pw;
    ASSERT_TRUE(pw.ready()) << pw.error();
    PipeWireAudioOutput output;
    constexpr double rate = 48000, frequency = 1000, amplitude = 0.25;
    constexpr uint32_t frames = 1024;
    // Atomics, since the callback runs while the test thread sits in the recording.
    std::atomic<uint64_t> framesMade = 0;
    std::atomic<int> callbacks = 0;
    const auto fill = [&](AudioQueueBuffer& buffer) {
        // Reserves the buffer's frame numbers, so the sine runs on across buffers without a jump
        // in phase: the first covers 0 to 1023, the second starts at 1024.
        const uint64_t first = framesMade.fetch_add(frames);
        buffer.samples.resize(frames * 2);
        for (uint32_t f = 0; f < frames; ++f) {
            const float v = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(first + f) / rate));
            buffer.samples[2 * f] = buffer.samples[2 * f + 1] = v;
        }
        // Two 4-byte floats per frame: 1024 frames are 8192 bytes, the size asked of
        // allocateBuffer.
        buffer.dataByteSize = frames * 8;
    };
    auto queue = output.createOutputQueue(AudioQueueFormat{rate, 2}, [&](AudioOutputQueue& q, AudioQueueBuffer& b) {
        ++callbacks;
        fill(b);
        q.enqueueBuffer(b);
    });
    ASSERT_NE(queue, nullptr);
    // Three full buffers are queued before the start, 3072 frames or 64 ms. From then on the
    // callback refills and requeues the one it gets back.
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* buffer = queue->allocateBuffer(frames * 8);
        ASSERT_NE(buffer, nullptr);
        fill(*buffer);
        ASSERT_TRUE(queue->enqueueBuffer(*buffer));
    }
    ASSERT_TRUE(queue->start());

    const std::vector<float> heard = pw.recordMonitor("Speakers", 1.5);
    ASSERT_GT(heard.size(), 2 * 24000u);
    EXPECT_NEAR(test::decibels(test::toneAmplitude(heard, 2, 0, rate, frequency, 12000) / amplitude), 0.0, 0.5);
    EXPECT_NEAR(test::decibels(test::toneAmplitude(heard, 2, 1, rate, frequency, 12000) / amplitude), 0.0, 0.5);
    // Played buffers came back at the frames' own pace, not faster.
    EXPECT_GT(callbacks.load(), 30);
    // 1.5 s of playing uses about 70 buffers of 1024 frames. A queue that handed buffers back
    // without playing them would run far past 4 s worth of frames.
    EXPECT_LT(double(framesMade.load()) / rate, 4.0);

    queue->dispose(true);
    // Read after dispose has returned, so a later callback shows as a difference. Half a second of
    // playing would have brought about 23.
    const int afterDispose = callbacks.load();
    const std::vector<float> after = pw.recordMonitor("Speakers", 0.5);
    EXPECT_EQ(callbacks.load(), afterDispose);
    EXPECT_LT(test::toneAmplitude(after, 2, 0, rate, frequency), 1e-4);
}

TEST(PipeWireAudioOutput, WithoutADaemonNoQueueIsMadeAndTheChimeReportsIt) {
    dispatch::ManualDispatch manual;
    const fs::path nowhere = fs::temp_directory_path() / ("tavrix-no-pipewire-" + std::to_string(::getpid()));
    fs::create_directories(nowhere);
    // The folder was just created and is empty, so nothing listens at this socket path.
    auto output = std::make_shared<PipeWireAudioOutput>((nowhere / "pipewire-0").string());
    EXPECT_EQ(output->createOutputQueue(AudioQueueFormat{}), nullptr);
    EXPECT_EQ(output->createOutputQueue(AudioQueueFormat{}, [](AudioOutputQueue&, AudioQueueBuffer&) {}), nullptr);
    VerificationChimePlayer player(output);
    EXPECT_FALSE(player.play());
    fs::remove_all(nowhere);
}
