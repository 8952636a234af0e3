#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/PipeWire/PipeWireHardware.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/Workspace/SystemWorkspace.hpp"
#include "Tavrix/Devices/AudioProcessManager.hpp"
#include "TestSupport/PipeWireDaemon.hpp"
#include "WorkspaceFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace tavrix;
using namespace tavrix::workspace;
using namespace tavrix::workspace::test;

namespace {

const AudioAppInfo* row(const std::vector<AudioAppInfo>& apps, const std::string& key) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const AudioAppInfo& a) { return a.appKey == key; });
    return it == apps.end() ? nullptr : &*it;
}

} // namespace

// The mixer's rows as the core builds them, from the real backend and the desktop's entries.
TEST(SystemWorkspaceOnPipeWire, APlayerStartedAsAnEntrysProgramIsANamedRowWithItsIconEachTimeItPlays) {
    TempDir tmp;
    const fs::path data = tmp.path / "share";
    writeFile(data / "applications/org.example.Tone.desktop",
              "[Desktop Entry]\nType=Application\nName=Tone Generator\nName[de]=Tongenerator\nExec=pw-play %f\n"
              "Icon=org.example.Tone\n");
    writeFile(data / "icons/hicolor/index.theme",
              "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    writeFile(data / "icons/hicolor/scalable/apps/org.example.Tone.svg", "<svg/>");

    tavrix::test::PipeWireDaemon daemon;
    ASSERT_TRUE(daemon.ready()) << daemon.error();
    auto hardware = pipewire::makePipeWireHardware();
    ASSERT_TRUE(hardware) << "the backend did not connect";
    coreaudio::ScopedAudioHardware installed(hardware);

    auto options = isolatedOptions();
    options.dataFolders = std::vector<std::string>{data.string()};
    auto ws = std::make_shared<SystemWorkspace>(options);
    ws->setPreferredLanguages({"de_DE"});
    auto manager = AudioProcessManager::make({ProcessAttributionSources::standard(ws, std::make_shared<process::ProcProcessInformation>()),
                                              dispatch::Queue("test.hal"), [](const std::string&) {},
                                              [&] { return hardware->ownPID(); }});
    const std::string entryPath = (data / "applications/org.example.Tone.desktop").string();

    for (int play = 0; play < 2; ++play) {
        const pid_t player = daemon.playTone(1000, 0.1, 20, "tone");
        ASSERT_TRUE(daemon.waitForRunningStream("tone", 10));
        const AudioAppInfo* tone = nullptr;
        std::vector<AudioAppInfo> apps;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!tone && std::chrono::steady_clock::now() < deadline) {
            apps = manager->runningAudioApps({}, 0).apps;
            tone = row(apps, "org.example.Tone");
            if (!tone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(tone) << "play " << play;
        EXPECT_EQ(tone->displayName, "Tongenerator");
        EXPECT_EQ(tone->bundlePath, entryPath);
        EXPECT_EQ(tone->pids, std::vector<int32_t>{player});
        EXPECT_TRUE(tone->isRunningOutput);
        ASSERT_TRUE(tone->bundlePath);
        EXPECT_EQ(ws->iconPath(*tone->bundlePath), (data / "icons/hicolor/scalable/apps/org.example.Tone.svg").string());
        daemon.stopPlayer(player);
    }
    manager->removeAllListeners();
}
