/*
 * Runs the audio process manager against a private PipeWire daemon and real player processes, and
 * checks the rows it builds from desktop entries. Entries and icons are written before start is
 * called, which brings up the daemon, the backend, the workspace and the manager in that order;
 * sound is played after that. Streams appear in their own time, so the tests poll with a deadline.
 * The last test listens to the backend's stream identities instead of the rows.
 */
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/PipeWire/PipeWireHardware.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/Workspace/SystemWorkspace.hpp"
#include "Tavrix/Devices/AudioProcessManager.hpp"
#include "TestSupport/PipeWireDaemon.hpp"
#include "WorkspaceFixtures.hpp"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

extern char** environ;

using namespace tavrix;
using namespace tavrix::workspace;
using namespace tavrix::workspace::test;

namespace {

// The pointer leads into apps, so it is good only while the caller keeps that vector unchanged;
// null means no row has the key.
const AudioAppInfo* row(const std::vector<AudioAppInfo>& apps, const std::string& key) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const AudioAppInfo& a) { return a.appKey == key; });
    return it == apps.end() ? nullptr : &*it;
}

// Seconds of 16-bit stereo silence at 48 kHz, as a WAV file.
void writeSilence(const fs::path& path, int seconds) {
    // Two channels of two bytes make 4 bytes a frame, so 20 seconds are 20 * 48000 * 4 = 3840000
    // bytes. The 32-bit size fields hold up to 22369 seconds.
    const std::uint32_t bytes = std::uint32_t(seconds) * 48000 * 4;
    std::string wav = "RIFF";
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&](std::uint16_t v) { wav += char(v & 0xff); wav += char(v >> 8); };
    // The RIFF size leaves out the file's first 8 bytes: a 44-byte header less 8 is 36.
    u32(36 + bytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(2);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(16);
    wav += "data";
    u32(bytes);
    wav.resize(wav.size() + bytes, '\0');
    writeFile(path, wav);
}

/// The desktop's player started under another name (a link to it), as an entry's program.
class Player {
public:
    Player(const fs::path& program, const fs::path& sound, const std::vector<std::string>& environment,
           const std::vector<std::string>& options = {}) {
        // The given variables go ahead of the inherited ones, so for a name in both, glibc's
        // getenv finds the given one.
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        // Pointers are taken only once the list is full, as a growing vector would move the
        // strings they lead to.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {program.string(), "--playback"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(sound.string());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave the pid unspecified, so -1 marks a
        // player that did not start.
        if (posix_spawn(&pid_, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~Player() {
        // kill with -1 would signal every process the user may signal, so a failed start must end
        // here.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

/// Asks for the mixer's rows until every key has a row.
std::vector<AudioAppInfo> rowsWith(AudioProcessManager& manager, const std::vector<std::string>& keys) {
    std::vector<AudioAppInfo> apps;
    // When the time runs out the last answer is returned as it is, so callers check each row
    // before they use it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto complete = [&] { return std::all_of(keys.begin(), keys.end(), [&](const auto& k) { return row(apps, k); }); };
    do {
        apps = manager.runningAudioApps({}, 0).apps;
        if (!complete()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (!complete() && std::chrono::steady_clock::now() < deadline);
    return apps;
}

/// A private PipeWire with the backend installed, and the core's process manager on a system
/// workspace that reads the test's data folder; `start` once the entries are written.
struct DesktopOnPipeWire : ::testing::Test {
    // An ASSERT here leaves only start, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void start(pipewire::StreamIdentitySink identities = {}) {
        daemon = std::make_unique<tavrix::test::PipeWireDaemon>();
        ASSERT_TRUE(daemon->ready()) << daemon->error();
        hardware = pipewire::makePipeWireHardware({}, 2.0, std::move(identities));
        ASSERT_TRUE(hardware) << "the backend did not connect";
        installed = std::make_unique<coreaudio::ScopedAudioHardware>(hardware);
        auto options = isolatedOptions();
        options.dataFolders = std::vector<std::string>{data.string()};
        workspace = std::make_shared<SystemWorkspace>(options);
        manager = AudioProcessManager::make(
            {ProcessAttributionSources::standard(workspace, std::make_shared<process::ProcProcessInformation>()),
             dispatch::Queue("test.hal"), [](const std::string&) {}, [this] { return hardware->ownPID(); }});
    }
    ~DesktopOnPipeWire() override {
        if (manager) manager->removeAllListeners();
    }

    // Members are released from the last to the first: the manager before the workspace and the
    // hardware, the daemon after those, and the folder at the end. data is built from tmp and must
    // follow it.
    TempDir tmp;
    fs::path data = tmp.path / "share";
    std::unique_ptr<tavrix::test::PipeWireDaemon> daemon;
    std::shared_ptr<coreaudio::AudioHardware> hardware;
    std::unique_ptr<coreaudio::ScopedAudioHardware> installed;
    std::shared_ptr<SystemWorkspace> workspace;
    std::shared_ptr<AudioProcessManager> manager;
};

} // namespace

// The mixer's rows as the core builds them, from the real backend and the desktop's entries.
TEST_F(DesktopOnPipeWire, APlayerStartedAsAnEntrysProgramIsANamedRowWithItsIconEachTimeItPlays) {
    writeFile(data / "applications/org.example.Tone.desktop",
              "[Desktop Entry]\nType=Application\nName=Tone Generator\nName[de]=Tongenerator\nExec=pw-play %f\n"
              "Icon=org.example.Tone\n");
    writeFile(data / "icons/hicolor/index.theme",
              "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    writeFile(data / "icons/hicolor/scalable/apps/org.example.Tone.svg", "<svg/>");
    ASSERT_NO_FATAL_FAILURE(start());
    // The workspace exists only after start. No name is written for de_DE, so the one for de
    // serves.
    workspace->setPreferredLanguages({"de_DE"});
    const std::string entryPath = (data / "applications/org.example.Tone.desktop").string();

    for (int play = 0; play < 2; ++play) {
        const pid_t player = daemon->playTone(1000, 0.1, 20, "tone");
        ASSERT_TRUE(daemon->waitForRunningStream("tone", 10));
        const auto apps = rowsWith(*manager, {"org.example.Tone"});
        const AudioAppInfo* tone = row(apps, "org.example.Tone");
        ASSERT_TRUE(tone) << "play " << play;
        EXPECT_EQ(tone->displayName, "Tongenerator");
        EXPECT_EQ(tone->bundlePath, entryPath);
        EXPECT_EQ(tone->pids, std::vector<int32_t>{player});
        EXPECT_TRUE(tone->isRunningOutput);
        ASSERT_TRUE(tone->bundlePath);
        EXPECT_EQ(workspace->iconPath(*tone->bundlePath), (data / "icons/hicolor/scalable/apps/org.example.Tone.svg").string());
        daemon->stopPlayer(player);
    }
}

TEST_F(DesktopOnPipeWire, TwoProgramsOfOnePlayerAreTheRowsOfTheirTwoEntries) {
    const fs::path bin = tmp.path / "bin";
    fs::create_directories(bin);
    for (const char* side : {"Left", "Right"}) {
        const fs::path program = bin / (std::string("tavrix-tone-") + side);
        // Both links lead to one binary, and so does /proc's exe link for both processes; the name
        // each was started under is what tells them apart.
        fs::create_symlink("/usr/bin/pw-cat", program);
        writeFile(data / "applications" / (std::string("org.example.") + side + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=" + std::string(side) + " Tone\nExec=" + program.string() +
                      " --playback %f\n");
    }
    // Twenty seconds of sound outlast the five that rowsWith may wait, so both streams are still
    // playing when the rows are read.
    writeSilence(tmp.path / "silence.wav", 20);
    ASSERT_NO_FATAL_FAILURE(start());

    Player left(bin / "tavrix-tone-Left", tmp.path / "silence.wav", daemon->environment());
    Player right(bin / "tavrix-tone-Right", tmp.path / "silence.wav", daemon->environment());
    const auto apps = rowsWith(*manager, {"org.example.Left", "org.example.Right"});
    const AudioAppInfo* l = row(apps, "org.example.Left");
    const AudioAppInfo* r = row(apps, "org.example.Right");
    ASSERT_TRUE(l && r);
    EXPECT_EQ(l->displayName, "Left Tone");
    EXPECT_EQ(l->pids, std::vector<int32_t>{left.pid()});
    EXPECT_EQ(r->displayName, "Right Tone");
    EXPECT_EQ(r->pids, std::vector<int32_t>{right.pid()});
}

// What a stream says of its application is outside text: it reaches the workspace as one line of
// bounded length, however the client wrote it.
TEST_F(DesktopOnPipeWire, AStreamsHostileApplicationIDReachesTheWorkspaceAsOneLineOfBoundedLength) {
    std::mutex m;
    std::vector<pipewire::StreamIdentity> heard;
    ASSERT_NO_FATAL_FAILURE(start([&](const pipewire::StreamIdentity& stream) {
        std::lock_guard lock(m);
        heard.push_back(stream);
    }));
    writeSilence(tmp.path / "silence.wav", 20);
    // As the property's JSON writes ESC, BEL and a line break.
    const std::string hostile = R"(org.example.\u001b[31mTone\u0007\n)" + std::string(64 * 1024, 'x');
    Player player("/usr/bin/pw-cat", tmp.path / "silence.wav", daemon->environment(),
                  {"-P", "{ application.id = \"" + hostile + "\" }"});
    // Gives a copy made under the lock; identities without an application ID are passed over, as
    // are other processes' streams.
    const auto named = [&]() -> std::optional<std::string> {
        std::lock_guard lock(m);
        for (const auto& stream : heard)
            if (stream.pid == player.pid() && !stream.applicationID.empty()) return stream.applicationID;
        return std::nullopt;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!named() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(named()) << "the player's stream was heard";
    // The colour sequence and BEL vanish and the break becomes a blank: org.example.Tone and that
    // blank are 17 characters, leaving 238 x of the 255.
    EXPECT_EQ(*named(), "org.example.Tone " + std::string(255 - 17, 'x'));
}
