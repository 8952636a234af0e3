/*
 * Follows the settings view model through its one-shot and timed states: a scroll anchor handed
 * out once, a confirmed reset with its status text, an uninstall in two steps and a copied mark
 * that expires. The tests set the confirmation flags themselves and call the resolve methods in
 * place of a view. Time moves only through the fixture's dispatch, so limits can be checked just
 * before and exactly when they are reached.
 */
#include "tests/TavrixUI/Settings/Model/SettingsModelFixture.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Settings/Model/SettingsViewModel.hpp"

#include <cmath>

using namespace tavrix;
using tavrix::test::SettingsModelFixture;

namespace {

struct ViewModelFixture : SettingsModelFixture {
    // Built after the base fixture and destroyed before it, so the fake clock and the store exist
    // for the model's whole life.
    SettingsViewModel vm{SettingsTab::general, std::nullopt};
};

} // namespace

TEST_F(ViewModelFixture, AnAnchorIsServedOnceAndTheSameRequestAgainIsServedAgain) {
    vm.open(SettingsTab::audio, std::string(SettingsViewModel::autoScenesAnchor));
    EXPECT_EQ(vm.selectedTab(), SettingsTab::audio);
    // Taking the anchor also clears it, which is why the second take below returns nothing.
    EXPECT_EQ(vm.takePendingScrollAnchor(), std::string("audio_auto_scenes"));
    EXPECT_EQ(vm.pendingScrollAnchor(), std::nullopt);
    EXPECT_EQ(vm.takePendingScrollAnchor(), std::nullopt);

    // The tab is already audio and the anchor has been taken, so the notice counted below can't
    // come from a change of tab.
    const uint64_t before = vm.notifier.noticeCount();
    vm.open(SettingsTab::audio, std::string(SettingsViewModel::autoScenesAnchor));
    EXPECT_GT(vm.notifier.noticeCount(), before) << "the view hears of the repeated request";
    EXPECT_EQ(vm.takePendingScrollAnchor(), std::string("audio_auto_scenes"));

    vm.open(SettingsTab::controls, std::nullopt);
    EXPECT_EQ(vm.selectedTab(), SettingsTab::controls);
    EXPECT_EQ(vm.pendingScrollAnchor(), std::nullopt);
}

TEST_F(ViewModelFixture, ResetAppliesTheNextSnapshotInFullSendsOnceAndSaysSoForFiveSeconds) {
    store.setAutoAppScenesEnabled(true); // a fresh protected edit
    ASSERT_GT(store.clientSeqState().pendingLocalEditDeadline(), dispatch.now());
    // The scene edit sent a command of its own, which must not count towards the single reset
    // command.
    sent.clear();

    vm.showResetConfirm.set(true);
    vm.resolveResetConfirm(true, store);
    EXPECT_FALSE(vm.showResetConfirm());
    // Minus infinity lies before every clock reading, so no local edit is protected any longer
    // when the next snapshot arrives.
    EXPECT_EQ(store.clientSeqState().pendingLocalEditDeadline(), -INFINITY);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::ResetAllSettingsToDefaults>(0), nullptr);
    EXPECT_EQ(store.backupStatusMessage(), text(L10nKey::settingsResetSuccess));
    EXPECT_FALSE(store.backupStatusIsError());

    // The text still stands at 4.9 seconds and is gone at 5.0.
    dispatch.advance(4.9);
    EXPECT_TRUE(store.backupStatusMessage().has_value());
    dispatch.advance(0.1);
    EXPECT_EQ(store.backupStatusMessage(), std::nullopt);
}

TEST_F(ViewModelFixture, AStatusWithinTheFiveSecondsReplacesTheResetTextAndLivesItsOwnFive) {
    vm.resolveResetConfirm(true, store);
    // The reset text starts at 0 and the new one at 3. At 7.9 the first text's five seconds are
    // long over, yet its expiry must not have removed the newer text; that one ends at 8.0.
    dispatch.advance(3);
    store.showBackupStatus("later", true);
    dispatch.advance(4.9);
    EXPECT_EQ(store.backupStatusMessage(), std::string("later"));
    EXPECT_TRUE(store.backupStatusIsError());
    dispatch.advance(0.1);
    EXPECT_EQ(store.backupStatusMessage(), std::nullopt);
}

TEST_F(ViewModelFixture, CancellingAResetSendsAndShowsNothing) {
    vm.showResetConfirm.set(true);
    // Cancelling closes the question just as confirming does; only the command and the status text
    // are left out.
    vm.resolveResetConfirm(false, store);
    EXPECT_FALSE(vm.showResetConfirm());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(store.backupStatusMessage(), std::nullopt);
}

TEST_F(ViewModelFixture, UninstallNeedsBothConfirmationsAndThenSendsOneRevealingRequest) {
    vm.showUninstallStep1.set(true);
    vm.resolveUninstallStep1(false);
    EXPECT_FALSE(vm.showUninstallStep1());
    EXPECT_FALSE(vm.showUninstallStep2()) << "cancelling step 1 shows no step 2";
    EXPECT_TRUE(sent.empty());

    vm.showUninstallStep1.set(true);
    vm.resolveUninstallStep1(true);
    EXPECT_FALSE(vm.showUninstallStep1());
    EXPECT_TRUE(vm.showUninstallStep2());
    EXPECT_TRUE(sent.empty()) << "nothing before the final confirmation";
    // Cancelling the second step leaves nothing half confirmed: the run below begins with step 1
    // again.
    vm.resolveUninstallStep2(false, store);
    EXPECT_FALSE(vm.showUninstallStep2());
    EXPECT_TRUE(sent.empty());

    vm.showUninstallStep1.set(true);
    vm.resolveUninstallStep1(true);
    vm.resolveUninstallStep2(true, store);
    ASSERT_EQ(sent.size(), 1u);
    const auto* uninstall = sentAs<UICommand::PrepareForCleanUninstall>(0);
    ASSERT_NE(uninstall, nullptr);
    EXPECT_TRUE(uninstall->revealInFinder);
    EXPECT_FALSE(lastWasMarked());
}

TEST_F(ViewModelFixture, CopyingTheUpdateCommandTwiceEndsTwoSecondsAfterTheFirst) {
    std::vector<std::string> clipboard;
    auto setClipboard = [&](const std::string& t) { clipboard.push_back(t); };
    vm.copyUpdateCommand(setClipboard);
    EXPECT_TRUE(vm.copiedUpdateCommand());
    // The copies happen at 0 and 1 seconds. The mark is still set at 1.99 and gone at 2.00, so the
    // second copy writes to the clipboard again but does not extend the mark.
    dispatch.advance(1);
    vm.copyUpdateCommand(setClipboard);
    dispatch.advance(0.99);
    EXPECT_TRUE(vm.copiedUpdateCommand());
    dispatch.advance(0.01);
    EXPECT_FALSE(vm.copiedUpdateCommand());
    ASSERT_EQ(clipboard.size(), 2u);
    EXPECT_EQ(clipboard[0], std::string(AppIdentity::oneLineUpdateCommand));
}

TEST_F(ViewModelFixture, ACopyTaskOfAModelThatIsGoneDoesNothing) {
    auto gone = std::make_unique<SettingsViewModel>(SettingsTab::general, std::nullopt);
    gone->copyUpdateCommand(nullptr);
    // The model goes before the clock moves, so its delayed task outlives it and must cope without
    // it. The advance returning 1 shows that the task did run.
    gone.reset();
    EXPECT_EQ(dispatch.advance(3), 1) << "the task ran and found nothing to change";
}
