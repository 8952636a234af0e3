/*
 * Runs a prewarmed shell against a fake peer, window host and file panel, on a clock the test
 * moves by hand, to show how an open panel and the idle exit exclude each other. A backup payload
 * sent by the peer opens the panel and disarms the exit; finishing the panel arms it again. The
 * outcome is read from the messages the shell sends back to the peer.
 */
#include "FakeWindowHost.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/FakeFilePanelPresenter.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "UITestSupport/FakeCorePeer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;
using tavrix::test::FakeCorePeer;
using tavrix::test::FakeFilePanelPresenter;
using tavrix::test::FakeWindowHost;

namespace {

struct FilePanelIdleExit : ::testing::Test {
    dispatch::ManualDispatch manual;
    FakeCorePeer peer;
    FakeWindowHost host;
    HUDToastController hud{test::fakeToastPanels(std::make_shared<test::FakeToastPanels>()), nullptr};
    std::shared_ptr<FakeFilePanelPresenter> presenter = std::make_shared<FakeFilePanelPresenter>();
    std::shared_ptr<UIShellCore> shell;

    void launchPrewarmed() {
        UIShellEnvironment env;
        // An exit asked for by the shell must not end the test run.
        env.exitProcess = [](int) {};
        env.installSignalHandlers = false;
        shell = UIShellCore::make(peer.takeUIEnd(), nullptr, true, host, hud, std::move(env));
        shell->store().setFilePanelPresenter(presenter);
        shell->didFinishLaunching();
        manual.runUntilIdle();
    }
    size_t idleRequests() const {
        return std::count_if(peer.received().begin(), peer.received().end(), [](const UIToCoreMessage& m) {
            return std::holds_alternative<UIToCoreMessage::RequestIdleShutdown>(m.value);
        });
    }
};

} // namespace

TEST_F(FilePanelIdleExit, AFreeStandingPanelKeepsTheProgramAliveAndItsEndReArmsTheExit) {
    launchPrewarmed();
    ASSERT_TRUE(shell->isIdleExitArmed());
    peer.send(CoreToUIMessage::BackupExportPayload{BinaryData{{'{', '}'}}, "b.tavrix-backup"});
    manual.runUntilIdle();
    ASSERT_EQ(presenter->shown.size(), 1u);
    EXPECT_EQ(presenter->shown[0].parent, nullptr) << "no window to carry it";
    EXPECT_TRUE(shell->hasVisibleUI());
    EXPECT_FALSE(shell->isIdleExitArmed());

    manual.advance(60);
    EXPECT_EQ(idleRequests(), 0u);
    // An explicit request to arm is refused as well while the panel is open.
    shell->scheduleIdleExit();
    EXPECT_FALSE(shell->isIdleExitArmed()) << "a panel counts as visible";

    presenter->finish(ModalResponse::cancel);
    EXPECT_FALSE(shell->hasVisibleUI());
    EXPECT_TRUE(shell->isIdleExitArmed());
    // The wait starts afresh when the panel ends: nothing is sent 0.1 s short of the full delay,
    // and the last 0.1 s brings exactly one request.
    manual.advance(UIShellCore::firstIdleDelaySeconds - 0.1);
    EXPECT_EQ(idleRequests(), 0u);
    manual.advance(0.1);
    EXPECT_EQ(idleRequests(), 1u);
}
