// Window frames across UI processes: the built TavrixUI, spawned as the core spawns it.

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Shell/Model/WindowFrameStore.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/UIProgramSpawn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

/// The built UI on `peer`'s channel in `home`, once it said it is ready.
std::optional<pid_t> spawnReadyUI(test::FakeCorePeer& peer, const SharedTelemetryRegion& region, const fs::path& home) {
    test::UIProgramLaunch launch;
    launch.environment = {{"HOME", home.string()}, {"QT_QPA_PLATFORM", "offscreen"}};
    // The parent's copy of this end is closed right after the spawn. While it stayed open, the
    // peer could not see the channel end when the child goes away.
    const int uiEnd = peer.takeUIEnd();
    launch.ipcFD = uiEnd;
    launch.telemetryFD = region.backingFD();
    const auto pid = test::spawnUIProgram(launch);
    ::close(uiEnd);
    // Whatever message comes first counts as ready. The failure is not fatal, and the pid is still
    // returned, so the caller goes on to its own checks.
    if (pid && !peer.waitUntil([&] { return !peer.received().empty(); })) ADD_FAILURE() << "the UI never said it is ready";
    return pid;
}

} // namespace

TEST(UIProgramFrames, ANewUIProcessOpensAWindowAtTheFrameStoredUnderItsAutosaveName) {
    // The pid keeps test runs at the same time apart; clearing the folder removes what an earlier
    // run with the same pid may have left.
    const fs::path home = fs::temp_directory_path() / ("tavrix-ui-frames-" + std::to_string(::getpid()));
    fs::remove_all(home);
    const fs::path file = AppIdentity::appSupportDirectory(home) / WindowFrameStore::fileName;
    const WindowFrame stored{20, 30, 650, 540};
    {
        // What an earlier UI process left behind.
        WindowFrameStore earlier(file);
        earlier.saveFrame(AppIdentity::settingsWindowAutosaveName, stored);
    }

    dispatch::ManualDispatch manual;
    test::FakeCorePeer peer;
    auto region = SharedTelemetryRegion::createOwner();
    ASSERT_TRUE(region);
    const auto pid = spawnReadyUI(peer, *region, home);
    ASSERT_TRUE(pid);

    // All three messages are queued before the close. The UI reads them ahead of the end of the
    // channel, so both windows open and close before it exits.
    peer.send(CoreToUIMessage::ShowSettings{SettingsTab::general});
    peer.send(CoreToUIMessage::ShowDiagnostics{});
    peer.send(CoreToUIMessage::CloseAllWindows{});
    peer.close();
    // The frame file is read only after the child has ended, so its last writes are in it.
    EXPECT_EQ(test::waitForExit(*pid, 30), 0);

    WindowFrameStore after(file);
    EXPECT_EQ(after.frame(AppIdentity::settingsWindowAutosaveName), stored);
    // A window without a stored frame got its first frame and kept it.
    const auto diagnostics = after.frame(AppIdentity::diagnosticsWindowAutosaveName);
    ASSERT_TRUE(diagnostics);
    // The exact first frame is left open; only a width of at least 560 is required.
    EXPECT_GE(diagnostics->width, 560);
    fs::remove_all(home);
}

TEST(UIProgramFrames, ASignalDuringAFrameSaveEndsTheUIAsAQuitDoesAndLeavesNoTemporaryFile) {
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
        const fs::path home =
            fs::temp_directory_path() / ("tavrix-ui-frames-signal-" + std::to_string(::getpid()));
        // The folder name does not contain the signal, so the three rounds share one path and each
        // has to start with it empty.
        fs::remove_all(home);
        const fs::path folder = AppIdentity::appSupportDirectory(home);

        dispatch::ManualDispatch manual;
        test::FakeCorePeer peer;
        auto region = SharedTelemetryRegion::createOwner();
        ASSERT_TRUE(region);
        const auto pid = spawnReadyUI(peer, *region, home);
        ASSERT_TRUE(pid);

        peer.send(CoreToUIMessage::ShowEQ{});
        // The editor must be on screen before the close is sent, or there would be no window whose
        // frame gets saved.
        ASSERT_TRUE(peer.waitUntil([&] {
            const auto& r = peer.received();
            return std::any_of(r.begin(), r.end(), [](const UIToCoreMessage& m) {
                const auto* v = std::get_if<UIToCoreMessage::VisibilityChanged>(&m.value);
                return v && v->editorVisible;
            });
        }));
        // Closing a window saves its frame at once: the signal lands while the UI writes.
        peer.send(CoreToUIMessage::CloseAllWindows{});
        ::kill(*pid, signo);
        EXPECT_EQ(test::waitForExit(*pid, 30), 0) << "ended as by a quit, not by the signal";

        std::vector<std::string> left;
        // The iterator throws if the folder does not exist, so this loop also relies on the UI
        // having created it.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                left.push_back(entry.path().filename().string());
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(left.empty()) << left.front();
        // A stored frame shows that the save was completed and not just given up without
        // leftovers.
        EXPECT_TRUE(WindowFrameStore(folder / WindowFrameStore::fileName).frame(AppIdentity::mainWindowAutosaveName));
        fs::remove_all(home);
    }
}
