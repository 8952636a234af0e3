/*
 * Runs a scripted fake child under the supervisor and follows it from its ready message to its
 * end. The script's steps decide what the child sends and when it exits, and signalChild releases
 * a step that waits. Two kinds of progress are mixed: pumpUntil and the waitFor calls let real
 * process and socket events arrive, while the manual clock fires the supervisor's timers, so
 * delays can be checked to the millisecond. The counters for exits, snapshots and spawns live in
 * the fixture, and loops that reuse it either reset them or compare with a value saved before.
 */
#include "FakeUIHarness.hpp"

namespace tavrix::testing {
namespace {

using Supervision = FakeUIHarness;
using M = CoreToUIMessage;
using UM = UIToCoreMessage;

// Raw JSON as a child would write it to the socket, so the tests go through the supervisor's own
// decoding.
const std::string kCommandFrame = R"({"command":{"clientSeq":1,"command":{"setEnabled":{"_0":false}}}})";
const std::string kShowMixerFrame = R"({"requestShowMixer":{}})";
const std::string kPopoverOpenFrame =
    R"({"visibilityChanged":{"popoverOpen":true,"editorVisible":false,"editorOccluded":false}})";

// Makes a script step: idleRequest(7) yields send {"requestIdleShutdown":{"generation":7}}. The
// supervisor's answer carries the same generation, which lets a test match an answer to its
// request.
std::string idleRequest(uint64_t generation) {
    return R"(send {"requestIdleShutdown":{"generation":)" + std::to_string(generation) + "}}";
}

M toast() {
    return M::ShowHUDMessage{"mic.fill", "Muted", HUDTintName::green};
}

// Reduces frames to their case names, for checks of order where the payloads don't matter.
std::vector<std::string_view> caseNames(const std::vector<M>& frames) {
    std::vector<std::string_view> names;
    for (const auto& f : frames)
        names.push_back(f.caseName());
    return names;
}

TEST_F(Supervision, NothingReachesTheChildBeforeItsReadyThenOneSnapshotAndTheQueueInOrder) {
    installHelper();
    script({"pause", "ready"});
    makeSupervisor();
    // No child exists yet, so this message is lost rather than queued: the list received further
    // down holds one closeMixer, the one sent after sendOpen.
    supervisor->send(M::CloseMixer{false});
    supervisor->scheduleSnapshotSend();
    manual.runUntilIdle();
    EXPECT_EQ(beforeSnapshotCount, 0) << "a plain send never starts the UI";

    supervisor->sendOpen(M::ShowEQ{false});
    const pid_t pid = supervisor->childPID();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(beforeSnapshotCount, 1);
    supervisor->sendOpen(toast());
    supervisor->send(M::CloseMixer{false});
    // Both requests come while the child isn't ready, so no snapshot is built yet. The one sent on
    // ready covers them, and it goes ahead of the queued messages although showEQ was requested
    // earlier.
    supervisor->scheduleSnapshotSend();
    supervisor->scheduleSnapshotSend();
    manual.runUntilIdle();
    EXPECT_EQ(snapshotCount, 0);

    signalChild(pid);
    ASSERT_TRUE(waitForEvent(pid, "pending"));
    // The child's own count of input waiting before it says ready; 0 proves that the supervisor
    // held the queue back instead of writing early.
    EXPECT_EQ(firstEvent(pid, "pending"), "0");

    ASSERT_TRUE(waitForFrames(pid, 4));
    EXPECT_TRUE(supervisor->isHelperReady());
    EXPECT_EQ(caseNames(framesReceived(pid)),
              (std::vector<std::string_view>{"snapshot", "showEQ", "showHUDMessage", "closeMixer"}));
    EXPECT_EQ(snapshotCount, 1);
    EXPECT_EQ(beforeSnapshotCount, 1);
    // Both entries belong to the showEQ request. The toast also went through sendOpen but adds
    // none.
    EXPECT_EQ(yields, (std::vector<pid_t>{pid, pid})) << "at the request and when it is delivered";

    // Changes within one turn make one snapshot.
    supervisor->scheduleSnapshotSend();
    supervisor->scheduleSnapshotSend();
    supervisor->scheduleSnapshotSend();
    ASSERT_TRUE(waitForFrames(pid, 5));
    EXPECT_EQ(snapshotCount, 2);
    EXPECT_TRUE(forwarded.empty());
}

TEST_F(Supervision, OnlyFramesOfTheReadyCurrentChildAreActedOn) {
    installHelper();
    // The first two frames are well formed but come before ready, so they are ignored. The third,
    // {"ready":, is cut off and 9 bytes long, which is the size in the expected warning; it
    // neither ends the connection nor counts as ready.
    script({"send " + kCommandFrame, "send " + kShowMixerFrame, "send {\"ready\":", "ready",
            "send " + kPopoverOpenFrame});
    makeSupervisor();
    supervisor->prewarm();
    const pid_t pid = supervisor->childPID();
    ASSERT_TRUE(pumpUntil([&] { return !forwarded.empty(); }));
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_TRUE(forwarded[0].is<UM::VisibilityChanged>());
    EXPECT_TRUE(logged("Warn: failed to decode UIToCoreMessage frame (9 B)"));

    // Any process id but the current child's will do here. A late frame from a replaced child must
    // not be taken for one from its successor, and the same frame with the right id is then
    // forwarded.
    supervisor->handleFrame(kShowMixerFrame, pid + 100000);
    EXPECT_EQ(forwarded.size(), 1u);
    supervisor->handleFrame(kShowMixerFrame, pid);
    ASSERT_EQ(forwarded.size(), 2u);
    EXPECT_TRUE(forwarded[1].is<UM::RequestShowMixer>());
}

TEST_F(Supervision, AChildThatIsNoLongerTheVerifiedCodeIsKilledOnReady) {
    struct Case {
        const char* what;
        std::optional<std::string> impostorTeam;
        std::string_view extraBytes;
        bool signImpostor;
        std::string mismatchLine; // with "<pid>" for the child's identifier
    };
    // Each impostor differs from the installed helper in one respect: an extra byte gives another
    // code hash, the second has another team but no extra bytes, and the third loses its signature
    // after being installed.
    const Case cases[] = {
        {"another build", "TEAMA12345", "x", true, "Security: live helper CDHash mismatch for pid=<pid>"},
        {"another team", "TEAMB12345", "", true, "Security: live helper TeamID mismatch for pid=<pid>"},
        {"unsigned", "TEAMA12345", "", false,
         "Security: SecCodeCopyGuestWithAttributes failed for helper pid=<pid> (status=3)"},
    };
    // The installed helper matches the core's team and stays untouched in all cases, so the check
    // before the launch passes and the live check on ready is what fails.
    ownTeam = "TEAMA12345";
    installHelper("TEAMA12345");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path impostor = root / "Impostor.app/Contents/MacOS/TavrixUI";
        std::error_code ec;
        fs::remove_all(root / "Impostor.app", ec);
        installFake(impostor, c.impostorTeam, kUIIdentifier, c.extraBytes);
        if (!c.signImpostor) fs::remove(root / "Impostor.app/Contents/_CodeSignature/manifest.json");
        // With exec the process keeps its id while its code is replaced, so the supervisor sees
        // the child it started say ready from a different executable.
        script({"exec " + impostor.string(), "ready"});
        logLines.clear();
        exitCount = 0;
        makeSupervisor();

        supervisor->sendOpen(toast());
        supervisor->send(M::CloseMixer{false});
        const pid_t pid = supervisor->childPID();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(pumpUntil([&] { return exitCount > 0 && isGone(pid); }));

        std::string line = c.mismatchLine;
        // The 5 is the length of "<pid>". Each expected line must contain this placeholder, as
        // replace throws when find returns npos.
        line.replace(line.find("<pid>"), 5, std::to_string(pid));
        EXPECT_EQ(logLines,
                  (std::vector<std::string>{line, "Security: terminating helper pid=" + std::to_string(pid) +
                                                      " due to live code-signing mismatch"}));
        EXPECT_EQ(exitCount, 1);
        // The queued toast and closeMixer must never reach the impostor, nor may a snapshot be
        // built for it: the identity check comes before anything is written.
        EXPECT_TRUE(framesReceived(pid).empty());
        EXPECT_FALSE(supervisor->isHelperReady());
        EXPECT_EQ(supervisor->childPID(), 0);
        EXPECT_EQ(snapshotCount, 0);
        supervisor.reset();
    }
}

TEST_F(Supervision, IdleShutdownIsRefusedRightAfterAUICommandAndADrainedChildIsEnded) {
    installHelper();
    script({"ignore-term", "ready", "wait", idleRequest(7), "wait", idleRequest(8), "stay"});
    makeSupervisor();
    supervisor->prewarm();
    const pid_t pid = supervisor->childPID();
    ASSERT_TRUE(pumpUntil([&] { return supervisor->isHelperReady(); }));
    supervisor->sendOpen(M::ShowHUDVolume{0.5f, false, false, "Speakers", "speaker", true, "SW", "EQ"});

    // Request 7 comes 0.4 s after the UI command and is denied; request 8, at 0.6 s, is approved.
    // The quiet time the supervisor asks for therefore lies between these two values.
    manual.advance(0.4);
    signalChild(pid);
    ASSERT_TRUE(waitForFrames(pid, 3)); // snapshot, showHUDVolume, the answer
    EXPECT_EQ(framesReceived(pid)[2], M(M::DenyShutdown{7}));
    EXPECT_FALSE(supervisor->lifecycle().isDrainingForShutdown);

    manual.advance(0.2);
    ::kill(pid, SIGUSR1);
    ASSERT_TRUE(waitForFrames(pid, 4));
    EXPECT_EQ(framesReceived(pid)[3], M(M::ApproveShutdown{8}));
    EXPECT_TRUE(supervisor->lifecycle().isDrainingForShutdown);

    // Messages for a draining child are dropped, and nothing starts a new one but sendOpen.
    supervisor->send(M::CloseMixer{false});
    supervisor->scheduleSnapshotSend();
    supervisor->prewarm();
    // From here childPID no longer names the draining child, though its process still runs and its
    // timers still apply to it.
    const pid_t beside = supervisor->childPID();
    ASSERT_NE(beside, pid);

    // The drain has two deadlines, counted from the approval: SIGTERM at 2.0 s and, because this
    // child ignores it, a forced end 0.5 s later. Each is tested 1 ms before and exactly on time.
    manual.advance(1.999);
    EXPECT_FALSE(firstEvent(pid, "term"));
    manual.advance(0.001);
    ASSERT_TRUE(waitForEvent(pid, "term"));
    manual.advance(0.499);
    EXPECT_FALSE(isGone(pid));
    manual.advance(0.001);
    ASSERT_TRUE(pumpUntil([&] { return isGone(pid); }));
    // Still the four frames from before the drain, so the closeMixer and the snapshot requested
    // during it were dropped.
    EXPECT_EQ(framesReceived(pid).size(), 4u);
    EXPECT_EQ(exitCount, 0) << "a child replaced by a prewarm is not reported";
    EXPECT_EQ(supervisor->childPID(), beside);
}

TEST_F(Supervision, ADrainedChildThatClosesItsSocketButStaysIsReportedOnceAndEnded) {
    installHelper();
    // No window or toast was requested before this idle request, so it is approved without any
    // move of the clock; the prewarm doesn't count as a UI command.
    script({"ignore-term", "ready", "wait", idleRequest(1), "close-ipc", "stay"});
    makeSupervisor();
    supervisor->prewarm();
    const pid_t pid = supervisor->childPID();
    ASSERT_TRUE(pumpUntil([&] { return supervisor->isHelperReady(); }));
    signalChild(pid);
    // The end of the socket is enough to report the exit and clear childPID, although the process
    // lives on.
    ASSERT_TRUE(pumpUntil([&] { return exitCount == 1; }));
    EXPECT_EQ(supervisor->childPID(), 0);

    // The deadlines of the drain outlast the report: the process still gets SIGTERM after 2.0 s
    // and is killed 0.5 s later. Without them a child that has closed its socket could stay behind
    // for good.
    manual.advance(2.0);
    ASSERT_TRUE(waitForEvent(pid, "term"));
    manual.advance(0.5);
    ASSERT_TRUE(pumpUntil([&] { return isGone(pid); }));
    // Time for a second report to show up, now that the process itself has ended too.
    manual.advance(5.0);
    EXPECT_EQ(exitCount, 1);
    EXPECT_EQ(beforeSnapshotCount, 1) << "an allowed exit is not respawned";
    EXPECT_EQ(logLines, std::vector<std::string>{});
}

TEST_F(Supervision, SendOpenDuringADrainStartsANewChildAtOnceAndTheOldEndIsNeverReported) {
    installHelper();
    script({"ready", "wait", idleRequest(3)});
    makeSupervisor();
    supervisor->prewarm();
    const pid_t old = supervisor->childPID();
    ASSERT_TRUE(pumpUntil([&] { return supervisor->isHelperReady(); }));
    // Moves well past the quiet time, so the idle request is approved.
    manual.advance(1.0);
    signalChild(old);
    ASSERT_TRUE(pumpUntil([&] { return supervisor->lifecycle().isDrainingForShutdown; }));

    supervisor->sendOpen(M::ShowEQ{false});
    const pid_t fresh = supervisor->childPID();
    ASSERT_GT(fresh, 0);
    EXPECT_NE(fresh, old);
    // The lifecycle state now describes the new child, so the old child's drain must not hold back
    // its messages.
    EXPECT_FALSE(supervisor->lifecycle().isDrainingForShutdown);
    ASSERT_TRUE(waitForFrames(fresh, 2));
    EXPECT_EQ(caseNames(framesReceived(fresh)), (std::vector<std::string_view>{"snapshot", "showEQ"}));

    // The old child goes before the clock has moved at all since the approval, so its 2 s deadline
    // isn't what ends it. Moving on by 3 s afterwards shows that its leftover timers don't touch
    // the new child.
    ASSERT_TRUE(pumpUntil([&] { return isGone(old); }));
    manual.advance(3.0);
    EXPECT_EQ(exitCount, 0);
    EXPECT_EQ(supervisor->childPID(), fresh);
}

TEST_F(Supervision, CrashesWithAWindowRequestRespawnWithBackOffUntilTheCrashLoopLimit) {
    installHelper();
    script({"crash"});
    makeSupervisor();
    // The wait is 0 for the first counted crash, then 0.125 s, doubling up to 1.0 s. The log
    // rounds to two decimals, and 0.125 is printed as "0.12" because it is an exact tie that goes
    // to the even digit.
    const double delays[] = {0, 0.125, 0.25, 0.5, 1.0};
    const char* texts[] = {"0.00", "0.12", "0.25", "0.50", "1.00"};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const int spawnsBefore = beforeSnapshotCount;
        const int exitsBefore = exitCount;
        // Each round makes two spawns and two crashes, but counts once: the crash of the replayed
        // child changes neither the next delay nor the limit. Otherwise the second round would
        // already wait longer than 0.125 s.
        supervisor->sendOpen(M::ShowEQ{false});
        ASSERT_EQ(beforeSnapshotCount, spawnsBefore + 1);
        const std::string warn =
            std::string("Warn: TavrixUI exited unexpectedly with pending UI command; respawning in ") +
            texts[k] + "s";
        ASSERT_TRUE(pumpUntil([&] { return logged(warn); }));
        if (delays[k] > 0) {
            manual.advance(delays[k] - 0.001);
            EXPECT_EQ(beforeSnapshotCount, spawnsBefore + 1);
            manual.advance(0.001);
        }
        ASSERT_TRUE(pumpUntil([&] { return beforeSnapshotCount == spawnsBefore + 2; })) << "respawned";
        // The replayed child crashes too: its request is not replayed again.
        ASSERT_TRUE(pumpUntil([&] { return exitCount == exitsBefore + 2; }));
        manual.advance(2.0);
        EXPECT_EQ(beforeSnapshotCount, spawnsBefore + 2);
    }
    // The five rounds took 1.875 s of delays and 10 s of pauses, 11.875 s in all, so the five
    // counted crashes are still inside the 30 s window when the sixth request crashes. That one
    // gets its own spawn and no respawn.
    const int spawnsBefore = beforeSnapshotCount;
    const std::string limit =
        "Error: TavrixUI exceeded crash-loop limit (5 crashes / 30s); suppressing auto-respawn";
    supervisor->sendOpen(M::ShowEQ{false});
    ASSERT_TRUE(pumpUntil([&] { return logged(limit); }));
    manual.advance(5.0);
    EXPECT_EQ(beforeSnapshotCount, spawnsBefore + 1);

    // All earlier crashes are now older than 30 s, so the delay starts again at 0. The total of 3
    // is the suppressed round's single spawn plus this request and its replay.
    manual.advance(30.0);
    supervisor->sendOpen(M::ShowEQ{false});
    ASSERT_TRUE(pumpUntil([&] { return beforeSnapshotCount == spawnsBefore + 3; }));
    EXPECT_EQ(logLines.back(),
              "Warn: TavrixUI exited unexpectedly with pending UI command; respawning in 0.00s");
}

TEST_F(Supervision, OnlyALostWindowRequestBringsTheUIBack) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        std::function<void(FakeUIHarness&)> open;  // starts the child
        std::function<void(FakeUIHarness&)> later; // before a "wait" step lets it crash
        bool respawns;
    };
    const auto mixer = [](FakeUIHarness& h) {
        h.supervisor->sendOpen(M::ShowMixer{IPCAnchorRect{1240, 1050, 28, 22}, false});
    };
    // Makes a step that waits for two frames, the snapshot and showMixer, and then lets the given
    // time pass, so the crash comes that long after delivery.
    const auto delivered = [](double after) {
        return [after](FakeUIHarness& h) {
            ASSERT_TRUE(h.waitForFrames(h.supervisor->childPID(), 2));
            h.manual.advance(after);
        };
    };
    // A window request is worth a respawn while it waits for ready and for less than 2 s after
    // delivery: 1.9 s still counts, 2.0 s doesn't. A report that the popover is open settles it
    // sooner, since the request has then been seen to work. A toast never brings the UI back.
    const Case cases[] = {
        {"a window request waiting for ready", {"crash"}, mixer, {}, true},
        {"only a toast waiting for ready",
         {"crash"},
         [](FakeUIHarness& h) { h.supervisor->sendOpen(toast()); },
         {},
         false},
        {"a window request delivered 1.9 s ago", {"ready", "wait", "crash"}, mixer, delivered(1.9), true},
        {"a window request delivered 2 s ago", {"ready", "wait", "crash"}, mixer, delivered(2.0), false},
        {"a window request, then the exit seen before the socket's end",
         {"ready", "wait", "hold-ipc 300", "crash"},
         mixer,
         delivered(1.0),
         true},
        {"a window request, then the popover reported open",
         {"ready", "send " + kPopoverOpenFrame, "wait", "crash"},
         mixer,
         [](FakeUIHarness& h) { ASSERT_TRUE(h.pumpUntil([&] { return !h.forwarded.empty(); })); },
         false},
    };
    installHelper();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script(c.steps);
        logLines.clear();
        forwarded.clear();
        exitCount = 0;
        beforeSnapshotCount = 0;
        makeSupervisor();
        c.open(*this);
        const pid_t pid = supervisor->childPID();
        ASSERT_GT(pid, 0);
        // Cases without this step crash on their own before saying ready, so there is nothing to
        // release.
        if (c.later) {
            c.later(*this);
            signalChild(pid);
        }
        ASSERT_TRUE(pumpUntil([&] { return exitCount >= 1; }));
        // The first respawn has a delay of 0, so it runs here without the clock being moved.
        manual.runUntilIdle();
        EXPECT_EQ(beforeSnapshotCount, c.respawns ? 2 : 1);
        // A crash that loses no window request isn't recorded either, and so doesn't bring the
        // crash-loop limit closer.
        EXPECT_EQ(supervisor->lifecycle().recentUnexpectedCrashUptimes.size(), c.respawns ? 1u : 0u);
        if (!c.respawns) {
            EXPECT_EQ(logLines, std::vector<std::string>{});
        } else if (c.steps.front() == "ready") {  // the new child lives to read it
            // Can be checked just for scripts that start with "ready"; where the script is a plain
            // "crash", the replacement dies before it reads anything.
            const pid_t next = supervisor->childPID();
            ASSERT_GT(next, 0);
            EXPECT_TRUE(pumpUntil([&] {
                const auto frames = framesReceived(next);
                return std::any_of(frames.begin(), frames.end(),
                                   [](const CoreToUIMessage& m) { return std::holds_alternative<M::ShowMixer>(m.value); });
            })) << "the request is replayed to the new child";
        }
        supervisor->terminate();
        supervisor.reset();
    }
}

TEST_F(Supervision, ChannelEndAndProcessExitInEitherOrderReportTheChildOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;
    };
    // A child's end is seen through two signals, the socket closing and the process exiting. The
    // cases force one order, then the other, then leave it open.
    const Case cases[] = {
        {"socket closed, then exit", {"ready", "close-ipc", "wait", "exit 0"}},
        {"exit while a grandchild holds the socket", {"ready", "hold-ipc 300", "exit 0"}},
        {"both at once", {"ready", "exit 0"}},
    };
    installHelper();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script(c.steps);
        exitCount = 0;
        makeSupervisor();
        supervisor->prewarm();
        const pid_t pid = supervisor->childPID();
        ASSERT_TRUE(pumpUntil([&] { return exitCount == 1; }));
        EXPECT_EQ(supervisor->childPID(), 0);
        // In this script the child is parked in its wait step after closing the socket, so it must
        // still be alive when the exit is reported. It is released afterwards to finish.
        if (std::find(c.steps.begin(), c.steps.end(), "wait") != c.steps.end()) {
            EXPECT_FALSE(isGone(pid)) << "the socket's end came first";
            signalChild(pid);
        }
        ASSERT_TRUE(pumpUntil([&] { return isGone(pid); }));
        // Longer than the 2.0 s and 0.5 s deadlines together, so a timer that outlived the child
        // would fire here and could report it again.
        manual.advance(3.0);
        EXPECT_EQ(exitCount, 1);
        supervisor.reset();
    }
}

TEST_F(Supervision, TerminateEndsAChildThatIgnoresSIGTERMAndReapsIt) {
    installHelper();
    script({"ignore-term", "ready", "stay"});
    makeSupervisor();
    supervisor->sendOpen(M::ShowEQ{false});
    const pid_t pid = supervisor->childPID();
    // Two frames prove that the child is past its ignore-term step and connected; ending it sooner
    // wouldn't test the stubborn case.
    ASSERT_TRUE(waitForFrames(pid, 2));

    supervisor->terminate();
    // Checked with no pumping in between, so terminate itself must have waited for the process.
    EXPECT_TRUE(isGone(pid)) << "killed and reaped before terminate returned";
    EXPECT_EQ(supervisor->childPID(), 0);
    EXPECT_EQ(exitCount, 0);
    // After terminate the supervisor starts nothing more, not even for a window request; the other
    // tests make a new supervisor instead.
    supervisor->sendOpen(M::ShowEQ{false});
    supervisor->prewarm();
    EXPECT_EQ(supervisor->childPID(), 0);
}

TEST_F(Supervision, AnOversizedSnapshotIsNotSentAndLogsOnce) {
    installHelper();
    script({"ready"});
    // The name alone is as long as the largest payload, so the JSON around it is certain to push
    // the frame over the limit.
    snapshot.presets.push_back(
        NamedPreset{"user_1", std::string(kMaxFramePayloadBytes, 'x'), false, EQPreset{}});
    makeSupervisor();
    supervisor->sendOpen(M::ShowEQ{false});
    const pid_t pid = supervisor->childPID();
    // The first frame to arrive is showEQ: a snapshot that can't be sent is skipped and doesn't
    // block the queue behind it.
    ASSERT_TRUE(waitForFrames(pid, 1));
    supervisor->scheduleSnapshotSend();
    manual.runUntilIdle();
    // The snapshot was built twice and was too large both times, but just the first attempt writes
    // a line.
    EXPECT_EQ(snapshotCount, 2);
    const auto notice = std::count_if(logLines.begin(), logLines.end(),
                                      [](const auto& l) { return l.starts_with("Error: Snapshot of "); });
    EXPECT_EQ(notice, 1);

    snapshot = CoreStateSnapshot{};
    snapshot.isOn = true;
    // Once the state fits again the next snapshot goes out normally, so the oversized ones have
    // left no lasting block.
    supervisor->scheduleSnapshotSend();
    ASSERT_TRUE(waitForFrames(pid, 2));
    const auto frames = framesReceived(pid);
    EXPECT_EQ(caseNames(frames), (std::vector<std::string_view>{"showEQ", "snapshot"}));
    EXPECT_EQ(frames[1], M(M::Snapshot{snapshot}));
}

} // namespace
} // namespace tavrix::testing
