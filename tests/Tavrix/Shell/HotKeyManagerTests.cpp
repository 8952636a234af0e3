/*
 * Runs HotKeyManager against a simulated registrar and a hand-driven main queue. registerHotKeys
 * turns bindings into registrar entries and returns a status per enabled action; a press then
 * enters through the registrar, is answered at once, and reaches `actions` only when the queue is
 * drained. The teardown tests compare what unregisterAll, invalidate and dropping the manager each
 * leave installed, and when it goes.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/HotKeys/SimulatedHotKeyRegistrar.hpp"
#include "Tavrix/Shell/HotKeyManager.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrix::testing {
namespace {

namespace HotKeyStatus = hotkeys::HotKeyStatus;
using Registered = hotkeys::SimulatedHotKeyRegistrar::Registered;
// Log lines print this pair as "Meta+Alt" and the command modifier as "Ctrl", which is why the
// expected texts below look different from the constants.
constexpr uint32_t kControlOption = CarbonModifier::control | CarbonModifier::option;

class HotKeys : public ::testing::Test {
protected:
    // Each test calls this itself, so it can first set the registrar to refuse a shortcut or the
    // handler.
    void makeManager() {
        manager = HotKeyManager::create(registrar, [this](std::string_view line) { log.emplace_back(line); });
        manager->onAction = [this](HotKeyAction a) { actions.push_back(a); };
        manager->onKeyboardInputSourceChanged = [this] { ++layoutChanges; };
    }
    bool logged(std::string_view line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // Returns the handler's immediate answer: 0 for a press it took, eventNotHandled for one it
    // left alone. A 0 does not mean that the action has run.
    int32_t press(uint32_t id) { return registrar->press(AppIdentity::hotKeySignature, id); }

    // Constructed before the manager and destroyed after it, so the queue exists for the manager's
    // whole life.
    dispatch::ManualDispatch manual;
    // The fixture keeps its own reference, so the registrar can still be inspected after the
    // manager is gone.
    std::shared_ptr<hotkeys::SimulatedHotKeyRegistrar> registrar = std::make_shared<hotkeys::SimulatedHotKeyRegistrar>();
    std::shared_ptr<HotKeyManager> manager;
    std::vector<std::string> log;
    std::vector<HotKeyAction> actions;
    int layoutChanges = 0;
};

TEST_F(HotKeys, DefaultBindingsRegisterAllFiveWithTheSignatureAndTheirPositions) {
    makeManager();
    const auto result = manager->registerHotKeys(true, {});
    ASSERT_EQ(result.size(), 5u);
    for (const auto& [action, status] : result)
        EXPECT_EQ(status, 0) << json::toRaw(action);
    // The last number is the action's one-based position: toggleMixer on key 46 gets 1, toggleEQ
    // on key 14 gets 2, toggleAB on key 0 gets 4. Comparing the whole vector fixes the order of
    // registration too.
    EXPECT_EQ(registrar->registered(),
              (std::vector<Registered>{{46, kControlOption, {AppIdentity::hotKeySignature, 1}},
                                       {14, kControlOption, {AppIdentity::hotKeySignature, 2}},
                                       {40, kControlOption, {AppIdentity::hotKeySignature, 3}},
                                       {0, kControlOption, {AppIdentity::hotKeySignature, 4}},
                                       {3, kControlOption, {AppIdentity::hotKeySignature, 5}}}));
}

TEST_F(HotKeys, TheLaterActionOnAContestedShortcutIsSkippedAndBitsOutsideTheMaskDoNotTell) {
    makeManager();
    // toggleMixer is not overridden, so it keeps key 46 by default and comes first. The extra bit
    // of toggleEQ is masked off before the comparison, so it collides just as toggleFocusBubble
    // does. Both are skipped, and 5 - 2 leaves 3 registered.
    const auto result = manager->registerHotKeys(
        true, {{HotKeyAction::toggleEQ, {46, kControlOption | 0x0001, true}}, // caps-lock bit outside the mask
               {HotKeyAction::toggleFocusBubble, {46, kControlOption, true}}});
    EXPECT_EQ(result.at(HotKeyAction::toggleMixer), 0);
    EXPECT_EQ(result.at(HotKeyAction::toggleEQ), HotKeyStatus::alreadyTaken);
    EXPECT_EQ(result.at(HotKeyAction::toggleFocusBubble), HotKeyStatus::alreadyTaken);
    EXPECT_TRUE(logged("Warn: skipping duplicate global hotkey Meta+Alt+M for toggleEQ"));
    EXPECT_TRUE(logged("Warn: skipping duplicate global hotkey Meta+Alt+M for toggleFocusBubble"));
    EXPECT_EQ(registrar->registered().size(), 3u);
}

TEST_F(HotKeys, UnsafeBindingsGetParameterErrorAndNeverReachTheSystem) {
    makeManager();
    // Three overrides are refused for different reasons: no modifier at all, a key code of 128,
    // and a combination the system reserves. toggleAB is only disabled, which is no error. That
    // leaves toggleFocusBubble with its default as the single call to the registrar.
    const auto result = manager->registerHotKeys(true, {{HotKeyAction::toggleMixer, {46, 0, true}},
                                                        {HotKeyAction::toggleEQ, {128, kControlOption, true}},
                                                        {HotKeyAction::toggleMicLock, {12, CarbonModifier::command, true}},
                                                        {HotKeyAction::toggleAB, {0, kControlOption, false}}});
    EXPECT_EQ(result.at(HotKeyAction::toggleMixer), HotKeyStatus::parameterError);
    EXPECT_EQ(result.at(HotKeyAction::toggleEQ), HotKeyStatus::parameterError);
    EXPECT_EQ(result.at(HotKeyAction::toggleMicLock), HotKeyStatus::parameterError) << "Command-Q is the system's";
    EXPECT_FALSE(result.contains(HotKeyAction::toggleAB)) << "a disabled binding has no entry";
    EXPECT_EQ(result.at(HotKeyAction::toggleFocusBubble), 0);
    EXPECT_EQ(registrar->registerCalls(), 1);
    EXPECT_TRUE(logged("Warn: rejected unsafe/reserved global hotkey M for toggleMixer"));
    EXPECT_TRUE(logged("Warn: rejected unsafe/reserved global hotkey Ctrl+Q for toggleMicLock"));
}

TEST_F(HotKeys, ASystemRefusalIsReportedWithItsStatusAndTheRestStillRegister) {
    // The status set here must come back unchanged in both the result and the log line, not
    // replaced by a general error code.
    registrar->failRegistration(14, kControlOption, -9990);
    makeManager();
    const auto result = manager->registerHotKeys(true, {});
    EXPECT_EQ(result.at(HotKeyAction::toggleEQ), -9990);
    EXPECT_TRUE(logged("Warn: could not register global hotkey Meta+Alt+E for toggleEQ (err=-9990)"));
    EXPECT_EQ(registrar->registered().size(), 4u);
}

TEST_F(HotKeys, DisablingRemovesEarlierShortcutsAndReturnsNothing) {
    makeManager();
    manager->registerHotKeys(true, {});
    // Passing false is not a no-op: it first drops the five shortcuts registered above, then
    // returns an empty map.
    EXPECT_TRUE(manager->registerHotKeys(false, {}).empty());
    EXPECT_TRUE(registrar->registered().empty());
}

TEST_F(HotKeys, UnregisteringAndRegisteringAgainTakesTheBindingsChangedMeanwhile) {
    makeManager();
    manager->registerHotKeys(true, {});
    manager->unregisterAll();
    EXPECT_TRUE(registrar->registered().empty());
    EXPECT_TRUE(registrar->isHandlerInstalled()) << "the handler outlives suspension";

    const auto result = manager->registerHotKeys(true, {{HotKeyAction::toggleMixer, {2, kControlOption, true}}});
    EXPECT_EQ(result.at(HotKeyAction::toggleMixer), 0);
    // The key changed from 46 to 2 but the id stays 1, because the id follows the action and not
    // the shortcut.
    EXPECT_EQ(registrar->registered().front(), (Registered{2, kControlOption, {AppIdentity::hotKeySignature, 1}}));
}

TEST_F(HotKeys, PressesHopToTheMainQueueAndOnlyOurSignatureAndIdsCount) {
    makeManager();
    manager->registerHotKeys(true, {});
    EXPECT_EQ(press(4), 0);
    EXPECT_TRUE(actions.empty()) << "the action runs after the handler returned";
    manual.runUntilIdle();
    EXPECT_EQ(actions, std::vector<HotKeyAction>{HotKeyAction::toggleAB});

    // A foreign signature with a valid id, the ids 0 and 6 just outside 1 to 5, and an event that
    // cannot be read. The queue is drained afterwards because a wrongly accepted press would show
    // up only then.
    EXPECT_EQ(registrar->press(0x41424344, 1), HotKeyStatus::eventNotHandled);
    EXPECT_EQ(press(0), HotKeyStatus::eventNotHandled);
    EXPECT_EQ(press(6), HotKeyStatus::eventNotHandled);
    EXPECT_EQ(registrar->pressUnreadable(), HotKeyStatus::eventNotHandled);
    manual.runUntilIdle();
    EXPECT_EQ(actions.size(), 1u);
}

TEST_F(HotKeys, AfterInvalidationRegistrationIsEmptyAndNothingStaysInstalled) {
    makeManager();
    manager->registerHotKeys(true, {});
    manager->invalidate();
    EXPECT_TRUE(registrar->registered().empty());
    EXPECT_FALSE(registrar->isHandlerInstalled());
    EXPECT_TRUE(manager->registerHotKeys(true, {}).empty());
    EXPECT_TRUE(registrar->registered().empty());
    // Layout callbacks arrive through the queue, so the count proves something only after posting
    // and draining.
    registrar->postLayoutChange();
    manual.runUntilIdle();
    EXPECT_EQ(layoutChanges, 0);
}

TEST_F(HotKeys, APressThatRacesInvalidationIsAnsweredAndDropped) {
    makeManager();
    manager->registerHotKeys(true, {});
    // Joining the thread fixes the order: the manager is already invalidated, while its release is
    // queued but has not run. On the test thread invalidate would release at once, and the press
    // would find no handler.
    std::thread([this] { manager->invalidate(); }).join();
    ASSERT_TRUE(registrar->isHandlerInstalled()) << "the release waits for the main queue";
    EXPECT_EQ(press(1), 0);
    manual.runUntilIdle();
    EXPECT_TRUE(actions.empty());
    EXPECT_FALSE(registrar->isHandlerInstalled());
}

TEST_F(HotKeys, InvalidatingOffTheMainThreadReleasesOnTheMainQueue) {
    makeManager();
    manager->registerHotKeys(true, {});
    std::thread([this] { manager->invalidate(); }).join();
    // All five shortcuts stay registered until the queue runs, so a caller on another thread must
    // not expect them to be gone when invalidate returns.
    EXPECT_EQ(registrar->registered().size(), 5u);
    manual.runUntilIdle();
    EXPECT_TRUE(registrar->registered().empty());
    EXPECT_FALSE(registrar->isHandlerInstalled());
}

TEST_F(HotKeys, WithoutAnInstalledHandlerEveryEnabledActionIsUnavailableAndNothingRegisters) {
    registrar->failHandlerInstall(true);
    makeManager();
    // Of the five actions one is disabled and gets no entry, so 4 are reported as unavailable.
    const auto result = manager->registerHotKeys(true, {{HotKeyAction::toggleAB, {0, kControlOption, false}}});
    EXPECT_EQ(result.size(), 4u);
    for (const auto& [action, status] : result)
        EXPECT_EQ(status, HotKeyStatus::unavailable) << json::toRaw(action);
    EXPECT_EQ(registrar->registerCalls(), 0);
}

TEST_F(HotKeys, ALayoutChangeCallsBackOnceOnTheMainQueue) {
    makeManager();
    // No shortcut has been registered here: the layout callback works from the manager's creation
    // on.
    registrar->postLayoutChange();
    EXPECT_EQ(layoutChanges, 0);
    manual.runUntilIdle();
    EXPECT_EQ(layoutChanges, 1);
}

TEST_F(HotKeys, ReleasingTheManagerReleasesItsShortcutsAndHandler) {
    makeManager();
    manager->registerHotKeys(true, {});
    // The callbacks capture the fixture and not the manager, so they do not keep it alive. The
    // checks follow without draining the queue, since a release on the main thread has to be
    // immediate.
    manager.reset();
    EXPECT_TRUE(registrar->registered().empty());
    EXPECT_FALSE(registrar->isHandlerInstalled());
}

} // namespace
} // namespace tavrix::testing
