/*
 * Checks the manual update check and the automatic-check preference against a fake checker that
 * counts its calls. A manual command only queues the check; its outcome arrives through the
 * callback once the queue runs, unless a newer check or a shutdown has come first. The preference
 * is handed to the checker at start or when it changes, and neither starts a check.
 */
#include "ControllerWorld.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

struct UpdateWorld : ControllerWorld {
    UpdateWorld() {
        controller->setOnUpdateCheckResult([this](const UpdateCheckOutcome& o) { results.push_back(o); });
    }
    // Kept apart from the constructor so that a test can set preferences before the controller
    // starts. The counts are reset last, which leaves start-up out of them.
    void start() {
        controller->start(false, false);
        manual->runUntilIdle();
        controller->state().persistence->waitForQueuedWrites();
        resetCounts();
    }
    std::vector<UpdateCheckOutcome> results;
};

TEST(CoreControllerUpdateCheck, ACheckRunsOffTheMainQueueAndReportsItsOutcomeOnce) {
    UpdateWorld w;
    w.start();
    auto& c = *w.controller;
    w.updateChecker->outcome = UpdateCheckOutcome::Unavailable{UpdateUnavailableReason::UnreachableHost{"example.org"}};
    c.handleCommand(1, UICommand::CheckForUpdatesManual{});
    EXPECT_EQ(w.updateChecker->checks, 0) << "the blocking fetch is queued, not run in the command";
    EXPECT_TRUE(c.state().activeUpdateTask);
    w.manual->runUntilIdle();
    EXPECT_EQ(w.updateChecker->checks, 1);
    EXPECT_EQ(w.results, std::vector<UpdateCheckOutcome>{w.updateChecker->outcome});
    EXPECT_FALSE(c.state().activeUpdateTask);
    // The outcome travels through its own callback, so the state notification stays silent.
    EXPECT_EQ(w.stateChanges, 0);
}

TEST(CoreControllerUpdateCheck, TwoChecksInARowReportOnlyTheSecondsOutcome) {
    UpdateWorld w;
    w.start();
    const UpdateCheckOutcome first = UpdateCheckOutcome::UpToDate{"1.0"};
    const UpdateCheckOutcome second = UpdateCheckOutcome::UpToDate{"1.1"};
    // The two outcomes differ, so the single result shows which check it came from. Both checks
    // run, but the first one's outcome is dropped.
    w.updateChecker->nextOutcomes = {first, second};
    w.command(UICommand::CheckForUpdatesManual{});
    w.command(UICommand::CheckForUpdatesManual{});
    w.manual->runUntilIdle();
    EXPECT_EQ(w.updateChecker->checks, 2);
    EXPECT_EQ(w.results, std::vector<UpdateCheckOutcome>{second});
}

TEST(CoreControllerUpdateCheck, ShutdownDuringACheckSilencesItsOutcome) {
    UpdateWorld w;
    w.start();
    w.command(UICommand::CheckForUpdatesManual{});
    // The shutdown comes before the queue is run; draining it afterwards gives a late outcome its
    // chance to appear.
    w.shutdown();
    w.manual->runUntilIdle();
    EXPECT_TRUE(w.results.empty());
    EXPECT_FALSE(w.controller->state().activeUpdateTask);
}

TEST(CoreControllerUpdateCheck, StartHandsOverTheAutomaticPreferenceAndChecksNothing) {
    for (const bool automatic : {false, true}) {
        UpdateWorld w;
        heldState(*w.controller).automaticUpdateChecksEnabled = automatic;
        w.start();
        // A long advance gives any check on a timer time to run before the count of 0 is asserted.
        w.manual->advance(60);
        // Only an enabled preference is handed over at start; for false the checker is not called.
        EXPECT_EQ(w.updateChecker->automaticSets, automatic ? 1 : 0);
        EXPECT_EQ(w.updateChecker->automatic, automatic);
        EXPECT_EQ(w.updateChecker->checks, 0);
        EXPECT_TRUE(w.results.empty());
    }
}

TEST(CoreControllerUpdateCheck, TheAutomaticPreferenceIsSavedAndHandedOverOnlyWhenItChanges) {
    UpdateWorld w;
    w.start();
    auto& c = *w.controller;
    ASSERT_FALSE(c.state().automaticUpdateChecksEnabled);
    c.handleCommand(1, UICommand::SetAutomaticUpdateChecksEnabled{{false}});
    EXPECT_EQ(w.updateChecker->automaticSets, 0);
    EXPECT_EQ(w.stateChanges, 0);

    c.handleCommand(2, UICommand::SetAutomaticUpdateChecksEnabled{{true}});
    EXPECT_EQ(w.updateChecker->automaticSets, 1);
    EXPECT_TRUE(w.updateChecker->automatic);
    EXPECT_EQ(w.stateChanges, 1);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_TRUE(w.settings.load().mixer.automaticUpdateChecksEnabled) << "saved at once";

    // With the file gone, a save by the repeated command would create it again. The advance covers
    // a delayed save as well as an immediate one.
    std::filesystem::remove(w.settings.file("mixer.json"));
    c.handleCommand(3, UICommand::SetAutomaticUpdateChecksEnabled{{true}});
    w.manual->advance(1.0);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_FALSE(w.settings.read("mixer.json"));
    EXPECT_EQ(w.updateChecker->automaticSets, 1);
    EXPECT_EQ(w.stateChanges, 1);
}

} // namespace
} // namespace tavrix::test
