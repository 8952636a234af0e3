/*
 * Checks volume-key handling in three layers. The first tests call decideVolumeKeyEvent directly,
 * with a mode and a mask that carries key state from one call to the next. The VolumeKeyHandling
 * tests apply actions to a fake core and look at its volume, mute state, sent messages and haptic
 * count. The VolumeKeyTap tests run an interceptor whose tap has a real thread: injected events
 * are answered at once, while their actions wait in a main queue that moves only when the test
 * runs or advances it.
 */
#include "FakeKeysCore.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/EventTap/SimulatedEventTap.hpp"
#include "Tavrix/Shell/VolumeKeyActions.hpp"
#include "Tavrix/Shell/VolumeKeyInterceptor.hpp"
#include "Tavrix/Shell/VolumeKeyTapDecision.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace tavrix::testing {
namespace {

using eventtap::Answer;
using eventtap::Event;
namespace Key = eventtap::MediaKey;
namespace Flag = eventtap::EventFlag;
// The decision function takes the mode as a raw integer, so the enumerator is converted once here.
constexpr uint32_t kSoftware = toRaw(VolumeKeyDecision::interceptSoftwareMaster);

TEST(VolumeKeyTapDecision, OnlyPlainAndOptionShiftVolumeKeysAreTaken) {
    struct Case {
        Event event;
        Answer answer;
        std::optional<VolumeKeyAction> action;
    };
    // A null action goes with every passed event. Option and shift count only together and with
    // nothing added: either one alone passes, and so does control with both. The last case reuses
    // the sound-up data1 with 1 in the event's second field and still passes, so data1 alone does
    // not make an event a volume key.
    const Case cases[] = {
        {Event::mediaKey(Key::soundUp, true), Answer::swallow, VolumeKeyAction::volumeUp(false)},
        {Event::mediaKey(Key::soundDown, true), Answer::swallow, VolumeKeyAction::volumeDown(false)},
        {Event::mediaKey(Key::mute, true), Answer::swallow, VolumeKeyAction::muteToggle()},
        {Event::mediaKey(Key::soundUp, true, false, Flag::option | Flag::shift), Answer::swallow,
         VolumeKeyAction::volumeUp(true)},
        {Event::mediaKey(Key::soundDown, true, false, Flag::option | Flag::shift), Answer::swallow,
         VolumeKeyAction::volumeDown(true)},
        {Event::mediaKey(Key::soundUp, true, false, Flag::option), Answer::pass, std::nullopt},
        {Event::mediaKey(Key::soundUp, true, false, Flag::shift), Answer::pass, std::nullopt},
        {Event::mediaKey(Key::soundUp, true, false, Flag::command), Answer::pass, std::nullopt},
        {Event::mediaKey(Key::soundUp, true, false, Flag::control | Flag::option | Flag::shift), Answer::pass,
         std::nullopt},
        {Event::mediaKey(Key::brightnessUp, true), Answer::pass, std::nullopt},
        {Event::mediaKey(Key::play, true), Answer::pass, std::nullopt},
        {Event{eventtap::EventType::systemDefined, 1, Event::mediaKey(Key::soundUp, true).data1, 0}, Answer::pass,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh mask for each case keeps a key-down in one row from affecting the next.
        uint32_t mask = 0;
        const auto outcome = decideVolumeKeyEvent(c.event, kSoftware, mask);
        EXPECT_EQ(outcome.answer, c.answer) << std::hex << c.event.data1 << " flags " << c.event.flags;
        EXPECT_EQ(outcome.action, c.action) << std::hex << c.event.data1 << " flags " << c.event.flags;
    }
}

TEST(VolumeKeyTapDecision, NothingIsTakenOutsideTheInterceptingModes) {
    // These raw values stand for no intercepting mode, and a plain sound-up, swallowed under
    // kSoftware, has to pass under each of them.
    for (uint32_t mode : {0u, 3u, 0xFFFFFFFFu}) {
        uint32_t mask = 0;
        EXPECT_EQ(decideVolumeKeyEvent(Event::mediaKey(Key::soundUp, true), mode, mask).answer, Answer::pass) << mode;
    }
}

TEST(VolumeKeyTapDecision, HeldMuteTogglesOnceAndItsRepeatsAndKeyUpAreSwallowed) {
    // One mask lives through the whole press, since the key-up is judged by what happened to the
    // key-down.
    uint32_t mask = 0;
    EXPECT_EQ(decideVolumeKeyEvent(Event::mediaKey(Key::mute, true), kSoftware, mask).action,
              VolumeKeyAction::muteToggle());
    for (int i = 0; i < 3; ++i) {
        const auto repeat = decideVolumeKeyEvent(Event::mediaKey(Key::mute, true, true), kSoftware, mask);
        EXPECT_EQ(repeat.answer, Answer::swallow);
        // A repeat is swallowed like the first press but carries no action; otherwise holding the
        // key would flip mute back and forth.
        EXPECT_FALSE(repeat.action);
    }
    EXPECT_EQ(decideVolumeKeyEvent(Event::mediaKey(Key::mute, false), kSoftware, mask).answer, Answer::swallow);
    // Releasing the key clears its trace, so the next press starts afresh.
    EXPECT_EQ(mask, 0u);
}

TEST(VolumeKeyTapDecision, AKeyUpFollowsItsKeyDownWhateverTheModifiersDoMeanwhile) {
    uint32_t mask = 0;
    // Command makes this key-down pass, so the plain key-up after it must pass too, although a
    // plain sound-up press would be taken. The second half is the reverse: a taken key-down keeps
    // its key-up even with command now held. Other applications thus never see half a press.
    decideVolumeKeyEvent(Event::mediaKey(Key::soundUp, true, false, Flag::command), kSoftware, mask);
    EXPECT_EQ(decideVolumeKeyEvent(Event::mediaKey(Key::soundUp, false), kSoftware, mask).answer, Answer::pass);

    decideVolumeKeyEvent(Event::mediaKey(Key::soundDown, true), kSoftware, mask);
    EXPECT_EQ(decideVolumeKeyEvent(Event::mediaKey(Key::soundDown, false, false, Flag::command), kSoftware, mask).answer,
              Answer::swallow);
}

class VolumeKeyHandling : public ::testing::Test {
protected:
    // Declared first, so it is built before the core and the detent and destroyed after them.
    dispatch::ManualDispatch manual;
    FakeKeysCore core;
    HapticDetent detent;
};

// The step starts from the stored volume and not from the silence of mute: 0.5 + 1/16 = 0.5625.
// The one message sent must equal the display built from the state after the change.
TEST_F(VolumeKeyHandling, UpFromAMutedHalfVolumeStepsTheStoredVolumeAndUnmutes) {
    core.muted = true;
    handleVolumeKeyAction(VolumeKeyAction::volumeUp(false), core, detent);
    EXPECT_FLOAT_EQ(core.volume, 0.5625f);
    EXPECT_FALSE(core.muted);
    ASSERT_EQ(core.sent.size(), 1u);
    EXPECT_EQ(core.sent[0], CoreToUIMessage(core.makeVolumeDisplay()));
}

TEST_F(VolumeKeyHandling, FineStepsAreASixtyFourthAndMuteToggles) {
    handleVolumeKeyAction(VolumeKeyAction::volumeDown(true), core, detent);
    // 0.5 - 1/64 = 0.484375.
    EXPECT_FLOAT_EQ(core.volume, 0.484375f);
    handleVolumeKeyAction(VolumeKeyAction::muteToggle(), core, detent);
    EXPECT_TRUE(core.muted);
    // One message for the step and one for the mute.
    EXPECT_EQ(core.sent.size(), 2u);
}

TEST_F(VolumeKeyHandling, AnOutputWithoutControlChangesNothingAndShowsNoDisplay) {
    core.canControl = false;
    handleVolumeKeyAction(VolumeKeyAction::volumeUp(false), core, detent);
    handleVolumeKeyAction(VolumeKeyAction::muteToggle(), core, detent);
    EXPECT_FLOAT_EQ(core.volume, 0.5f);
    EXPECT_FALSE(core.muted);
    EXPECT_TRUE(core.sent.empty());
}

TEST_F(VolumeKeyHandling, ReachingAnEndOrMutingASoundingOutputGivesTheDetent) {
    // One coarse step from here would go past the top (0.95 + 0.0625 = 1.0125), so this press
    // reaches the end and gives the first haptic.
    core.volume = 0.95f;
    handleVolumeKeyAction(VolumeKeyAction::volumeUp(false), core, detent);
    EXPECT_EQ(core.haptics, 1);
    manual.advance(1);
    handleVolumeKeyAction(VolumeKeyAction::volumeUp(false), core, detent);
    EXPECT_EQ(core.haptics, 1) << "already at the top";
    manual.advance(1);
    handleVolumeKeyAction(VolumeKeyAction::muteToggle(), core, detent);
    EXPECT_EQ(core.haptics, 2);
    manual.advance(1);
    handleVolumeKeyAction(VolumeKeyAction::muteToggle(), core, detent);
    EXPECT_EQ(core.haptics, 3) << "unmuting at full volume reaches the top from silence";
    // Set directly on the core, which is unmuted at this point, so the next toggle mutes a
    // sounding output and the one after it returns to the middle.
    core.volume = 0.5f;
    manual.advance(1);
    handleVolumeKeyAction(VolumeKeyAction::muteToggle(), core, detent);
    manual.advance(1);
    handleVolumeKeyAction(VolumeKeyAction::muteToggle(), core, detent);
    EXPECT_EQ(core.haptics, 4) << "muting rings, unmuting to the middle does not";
}

/// A real tap thread on the simulated backend, with the main queue driven by hand.
class VolumeKeyTap : public ::testing::Test {
protected:
    void SetUp() override {
        interceptor = VolumeKeyInterceptor::create({backend, [this] { return core.trusted; },
                                                    [this](std::string_view line) {
                                                        // Lines may come from the tap thread while the test
                                                        // reads the log, so both sides take logLock.
                                                        std::lock_guard guard(logLock);
                                                        log.emplace_back(line);
                                                    }});
        // No lock is needed here: actions arrive through the main queue, which the test thread
        // itself runs.
        interceptor->onAction = [this](VolumeKeyAction a, VolumeKeyDecision d) { actions.emplace_back(a, d); };
        // As the core does: a refresh re-applies the configuration.
        interceptor->onAccessibilityOrTapStateChanged = [this] {
            core.refreshAccessibilityTrust();
            applyVolumeKeyConfiguration(core, *interceptor);
        };
    }
    // The callbacks capture this fixture, and the actions and log members are destroyed before the
    // interceptor. Shutting down and waiting for the tap to go must therefore happen here, before
    // member destruction begins.
    void TearDown() override {
        interceptor->shutdown();
        waitFor([&] { return backend->liveTaps() == 0; });
    }

    // Polls in real time, as the tap thread does not follow the manual clock. The condition is
    // tested before the deadline, so one that already holds returns at once; after five seconds
    // the result is false.
    static bool waitFor(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::vector<std::string> logLines() {
        std::lock_guard guard(logLock);
        return log;
    }
    // Counts whole-line matches on a copy of the log, so the lock is not held while comparing.
    int linesEqual(std::string_view line) {
        const auto lines = logLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    dispatch::ManualDispatch manual;
    FakeKeysCore core;
    std::shared_ptr<eventtap::SimulatedEventTap> backend = std::make_shared<eventtap::SimulatedEventTap>();
    std::shared_ptr<VolumeKeyInterceptor> interceptor;
    std::vector<std::pair<VolumeKeyAction, VolumeKeyDecision>> actions;
    std::mutex logLock;
    std::vector<std::string> log;
};

// Compared as a complete line, so a change to the logged wording must be made here as well.
constexpr std::string_view kTapFailed =
    "Warn: CGEvent.tapCreate failed for VolumeKeyInterceptor (check Accessibility permission)";
constexpr std::string_view kTimeoutGuard =
    "Warn: VolumeKeyInterceptor disabled repeatedly by timeout; suspending tap cleanly";

TEST_F(VolumeKeyTap, TheTapRunsOnItsOwnThreadAndHandsKeyDownsToTheMainThread) {
    applyVolumeKeyConfiguration(core, *interceptor);
    // The pair reads as running, then failed; a tap that is merely off gives false for both.
    EXPECT_EQ(core.tapStates.back(), std::make_pair(true, false));
    const std::string label = "com.tavrix.volumekey.tap";
    // The thread carries only the last 15 characters of the label, "x.volumekey.tap".
    EXPECT_EQ(backend->creatingThreadName(), label.substr(label.size() - 15));

    EXPECT_EQ(backend->inject(Event::mediaKey(Key::soundUp, true, false, Flag::option | Flag::shift)), Answer::swallow);
    EXPECT_EQ(backend->inject(Event::mediaKey(Key::soundUp, false)), Answer::swallow);
    EXPECT_EQ(backend->inject(Event::mediaKey(Key::play, true)), Answer::pass);
    // The answers above came back without the main queue running, so no action has been delivered
    // yet. Running it yields exactly one: the swallowed key-up and the passed play key produce
    // none.
    EXPECT_TRUE(actions.empty());
    manual.runUntilIdle();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], std::make_pair(VolumeKeyAction::volumeUp(true), VolumeKeyDecision::interceptSoftwareMaster));
}

TEST_F(VolumeKeyTap, ASoftwareMasterSwitchChangesOnlyTheModeAndInterceptionOffStopsTheTap) {
    core.replaceHUD = true;
    applyVolumeKeyConfiguration(core, *interceptor);
    core.softwareMaster = false;
    applyVolumeKeyConfiguration(core, *interceptor);
    // With the software master off and replaceHUD set, interception goes on in the hardware mode,
    // and the action below carries that mode along.
    EXPECT_EQ(interceptor->currentDecision(), VolumeKeyDecision::interceptHardwareWithHUD);
    EXPECT_EQ(backend->tapsCreated(), 1) << "the same tap";
    backend->inject(Event::mediaKey(Key::mute, true));
    manual.runUntilIdle();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].second, VolumeKeyDecision::interceptHardwareWithHUD);

    core.interceptEnabled = false;
    applyVolumeKeyConfiguration(core, *interceptor);
    EXPECT_EQ(core.tapStates.back(), std::make_pair(false, false));
    EXPECT_FALSE(interceptor->isTapRunning());
    // The interceptor reports stopped at once, but its thread releases the tap a little later.
    EXPECT_TRUE(waitFor([&] { return backend->liveTaps() == 0; }));
    // No value means that no tap was there to answer, which differs from a tap answering pass.
    EXPECT_EQ(backend->inject(Event::mediaKey(Key::mute, true)), std::nullopt);
}

TEST_F(VolumeKeyTap, FiveTimeoutsAreReenabledAndTheSixthRebuildsTheTapWithOneLine) {
    applyVolumeKeyConfiguration(core, *interceptor);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(backend->disableByTimeout());
        EXPECT_TRUE(backend->isTapEnabled()) << "time-out " << i + 1;
    }
    ASSERT_TRUE(backend->disableByTimeout());
    EXPECT_FALSE(backend->isTapEnabled());
    EXPECT_EQ(linesEqual(kTimeoutGuard), 1);
    // The sixth time-out left the tap disabled and queued a state change. Running it calls the
    // fixture's callback, which refreshes trust and configures again, and that creates the second
    // tap.
    manual.runUntilIdle();
    EXPECT_EQ(core.trustRefreshes, 1);
    EXPECT_EQ(backend->tapsCreated(), 2);
    EXPECT_TRUE(interceptor->isTapRunning());
    // The old tap may outlive the creation of the new one for a moment, so wait until one remains.
    EXPECT_TRUE(waitFor([&] { return backend->liveTaps() == 1; }));
    EXPECT_EQ(backend->inject(Event::mediaKey(Key::soundDown, true)), Answer::swallow) << "fresh counters";
}

TEST_F(VolumeKeyTap, TimeoutsOlderThanTenSecondsNoLongerCount) {
    applyVolumeKeyConfiguration(core, *interceptor);
    for (int i = 0; i < 5; ++i)
        backend->disableByTimeout();
    // Without this gap the ten time-outs would pass the limit of five; moving 10.5 seconds on lets
    // the first five expire.
    manual.advance(10.5);
    for (int i = 0; i < 5; ++i)
        backend->disableByTimeout();
    EXPECT_TRUE(backend->isTapEnabled());
    EXPECT_EQ(linesEqual(kTimeoutGuard), 0);
}

TEST_F(VolumeKeyTap, TwoUserInputDisablesAreReenabledAndTheThirdGivesUp) {
    applyVolumeKeyConfiguration(core, *interceptor);
    backend->disableByUserInput();
    backend->disableByUserInput();
    EXPECT_TRUE(backend->isTapEnabled());
    backend->disableByUserInput();
    EXPECT_FALSE(backend->isTapEnabled());
    EXPECT_EQ(linesEqual("Warn: VolumeKeyInterceptor disabled by system/user input; halting re-enable loop"), 1);
}

TEST_F(VolumeKeyTap, SecureInputStopsTheTapSilentlyAndTheRetryBringsItBackAfterwards) {
    applyVolumeKeyConfiguration(core, *interceptor);
    backend->setSecureEventInput(true);
    // A single disable is enough to stop the tap while secure input is on, whereas two are
    // tolerated otherwise, and nothing is logged.
    backend->disableByUserInput();
    manual.runUntilIdle();
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(core.trustRefreshes, 1);
    // The configuration path runs at once but the tap stays deaf until secure input ends.
    const int created = backend->tapsCreated();

    manual.advance(3);
    EXPECT_EQ(core.trustRefreshes, 1) << "still secure: the retry waits";
    backend->setSecureEventInput(false);
    manual.advance(1);
    EXPECT_EQ(core.trustRefreshes, 2);
    EXPECT_EQ(backend->tapsCreated(), created) << "a running tap that re-enables itself is kept";
    EXPECT_TRUE(interceptor->isTapRunning());
    manual.advance(5);
    EXPECT_EQ(core.trustRefreshes, 2) << "the retry timer is gone";
}

TEST_F(VolumeKeyTap, WithoutTrustNoTapStartsAndNoFailureIsReported) {
    core.trusted = false;
    applyVolumeKeyConfiguration(core, *interceptor);
    // Missing trust counts as off and not as failed, so the second value stays false.
    EXPECT_EQ(core.tapStates.back(), std::make_pair(false, false));
    EXPECT_EQ(backend->tapsCreated(), 0);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(VolumeKeyTap, AFailedStartWithTrustIsLoggedAndReportedFailed) {
    backend->failCreation(true);
    applyVolumeKeyConfiguration(core, *interceptor);
    EXPECT_EQ(core.tapStates.back(), std::make_pair(false, true));
    EXPECT_EQ(linesEqual(kTapFailed), 1);

    backend->failCreation(false);
    // Now the tap itself is created but its source is not, which must end in the same log line and
    // leave no live tap behind.
    backend->failSource(true);
    applyVolumeKeyConfiguration(core, *interceptor);
    EXPECT_EQ(linesEqual(kTapFailed), 2);
    EXPECT_EQ(backend->liveTaps(), 0) << "a tap without its source is released";
}

TEST_F(VolumeKeyTap, WithoutABackendTheTapFailsToStart) {
    // Trust is granted here, so the missing backend is the only reason to fail.
    auto bare = VolumeKeyInterceptor::create({nullptr, [] { return true; }, [this](std::string_view line) {
                                                  std::lock_guard guard(logLock);
                                                  log.emplace_back(line);
                                              }});
    EXPECT_FALSE(bare->configure(true, true, false, false));
    EXPECT_EQ(linesEqual(kTapFailed), 1);
}

TEST_F(VolumeKeyTap, AThreadThatReportsTooLateGivesUpWithoutInstallingATap) {
    backend->holdCreation();
    // Creation is held, so configure stops waiting for the thread and returns false.
    EXPECT_FALSE(interceptor->configure(true, true, false, false));
    EXPECT_EQ(linesEqual(kTapFailed), 1);
    backend->releaseCreation();
    // Wait for the creation first: the live count is also zero before the late thread makes its
    // tap, and checking it alone would prove nothing.
    EXPECT_TRUE(waitFor([&] { return backend->tapsCreated() == 1; }));
    EXPECT_TRUE(waitFor([&] { return backend->liveTaps() == 0; }));
    EXPECT_EQ(backend->inject(Event::mediaKey(Key::soundUp, true)), std::nullopt);
}

TEST_F(VolumeKeyTap, TrustRefreshesFollowTheNotificationAndActivationDelays) {
    // Replaces the fixture's callback so that a refresh is only counted and no tap is configured.
    interceptor->onAccessibilityOrTapStateChanged = [this] { core.refreshAccessibilityTrust(); };
    interceptor->accessibilityNotificationReceived();
    manual.advance(0.17);
    EXPECT_EQ(core.trustRefreshes, 0);
    // The notification's refresh is still pending at 0.17 seconds. Activation takes its place and
    // fires within 0.05, and the further second shows that the first request does not fire as
    // well.
    interceptor->applicationDidBecomeActive();
    manual.advance(0.05);
    EXPECT_EQ(core.trustRefreshes, 1) << "the newer request replaced the pending one";
    manual.advance(1);
    EXPECT_EQ(core.trustRefreshes, 1);
}

TEST_F(VolumeKeyTap, ShutdownStopsTheTapAndSilencesEveryCallback) {
    applyVolumeKeyConfiguration(core, *interceptor);
    backend->inject(Event::mediaKey(Key::soundUp, true));
    interceptor->accessibilityNotificationReceived();
    // At this point an action is queued and a refresh is pending; shutdown has to drop both, so
    // advancing the clock delivers neither.
    interceptor->shutdown();
    manual.advance(1);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(core.trustRefreshes, 0);
    EXPECT_TRUE(waitFor([&] { return backend->liveTaps() == 0; }));
}

} // namespace
} // namespace tavrix::testing
