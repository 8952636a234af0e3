/*
 * Runs the signal player on a clock that moves only when a test advances it, with a fake output
 * that logs when buffers are queued, stopped and disposed and which samples were heard. This makes
 * delayed disposal, completion notices and timer ticks repeatable, so tests can place a toggle
 * just before or after them. Two kinds of state are checked apart: what the player publishes,
 * which goes idle at once on a stop, and the queue, which may live on until its fade has played.
 * The session generation shows whether a late callback of an old playback still had an effect.
 */
#include "TavrixUI/Editor/Model/AcousticTestBenchPlayer.hpp"

#include "FakeStreamingOutput.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using test::FakeStreamingOutput;
using AcousticTestBenchSynthesizer::GeneratorState;

namespace {

// The length of one buffer: 2048 frames at 48000 Hz, about 42.7 ms.
constexpr double bufferSeconds = 2048.0 / 48000.0;

// The manual clock comes first, so it exists before the player is built and is destroyed after it.
struct Bench {
    dispatch::ManualDispatch dispatch;
    std::shared_ptr<FakeStreamingOutput> output = std::make_shared<FakeStreamingOutput>();
    AcousticTestBenchPlayer player{output};

    FakeStreamingOutput::QueueLog& queue(size_t i) { return *output->queues.at(i); }
    // Covers only the published state. During a fade this is already true while the queue is still
    // live.
    bool idle() const {
        return !player.activeSignal() && !player.sweepFrequencyHz() && player.sweepProgress() == 0.0;
    }
};

// What the synthesizer renders when a stop fade is asked for at frame S.
std::vector<float> expectedWithFadeAt(AcousticTestSignal signal, int64_t S, int64_t frames) {
    // One state renders both parts, so the signal runs on unbroken across S. Samples are
    // interleaved in pairs, hence two floats per frame. S must not exceed frames; if they are
    // equal, the second call renders nothing and the result is the plain signal.
    GeneratorState state = *GeneratorState::make(signal, 48000);
    std::vector<float> out(size_t(2 * frames));
    state.render(out.data(), S);
    state.fadeOutStartFrame = S;
    state.render(out.data() + 2 * S, frames - S);
    return out;
}

} // namespace

TEST(AcousticTestBenchPlayer, TogglingThePlayingSignalClearsAtOnceAndDisposesOnlyAfterTheWholeFadeHasPlayed) {
    // The stop lands 30 ms or 0.5 ms before the next buffer is rendered: in the first case the
    // delayed dispose comes first and the completion notice of the finished fade finds nothing
    // to dispose; in the second the notice comes first and the delayed dispose is cancelled.
    struct Case {
        double toggleAfter;
        bool delayedDisposeWins;
    };
    for (const Case c : {Case{12 * bufferSeconds - 0.03, true}, Case{12 * bufferSeconds - 0.0005, false}}) {
        Bench b;
        const double t0 = b.dispatch.now();
        ASSERT_TRUE(b.player.start(AcousticTestSignal::leftCheck));
        b.dispatch.advance(c.toggleAfter);
        const uint64_t generation = b.player.sessionGeneration();
        // Buffers already queued can't be changed, so the fade begins at the first frame not yet
        // rendered. With n buffers queued that is frame n * 2048.
        const int64_t S = int64_t(b.queue(0).enqueueTimes.size()) * 2048;
        const double toggledAt = b.dispatch.now();

        b.player.toggle(AcousticTestSignal::leftCheck);
        EXPECT_TRUE(b.idle());
        // A gentle stop of a playing signal leaves the generation alone, so the callbacks of the
        // fading session still count as current.
        EXPECT_EQ(b.player.sessionGeneration(), generation);
        EXPECT_TRUE(b.queue(0).isLive());

        b.dispatch.advance(1.0);
        const FakeStreamingOutput::QueueLog& q = b.queue(0);
        ASSERT_EQ(q.disposeCount, 1);
        EXPECT_FALSE(b.player.hasActiveQueue());
        const double disposedAfter = *q.disposedAt - toggledAt;
        if (c.delayedDisposeWins) EXPECT_NEAR(disposedAfter, AcousticTestBenchPlayer::fadeDisposeDelay, 1e-9);
        else EXPECT_LT(disposedAfter, AcousticTestBenchPlayer::fadeDisposeDelay);
        // The completion notice's immediate stop, in either order, is the only generation step.
        EXPECT_EQ(b.player.sessionGeneration(), generation + 1);

        const std::vector<float> heard = q.heard();
        // The fade takes 960 frames, which is 20 ms at 48000 Hz. Disposal before its end would
        // leave fewer samples than this.
        ASSERT_GE(heard.size(), size_t(2 * (S + 960)));
        const std::vector<float> expected = expectedWithFadeAt(AcousticTestSignal::leftCheck, S, S + 960);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
        // Frame S + 900 lies near the end of the fade and must still sound. From frame S + 959,
        // the last of the fade, all is silence.
        EXPECT_NE(heard[size_t(2 * (S + 900))], 0.0f);
        for (size_t i = size_t(2 * (S + 959)); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0.0f) << i;
        EXPECT_EQ(b.output->queues.size(), 1u);
        EXPECT_GT(toggledAt, t0);
    }
}

TEST(AcousticTestBenchPlayer, SwitchingSignalsCutsTheFirstAndNothingLateOfItTouchesTheSecond) {
    Bench b;
    ASSERT_TRUE(b.player.start(AcousticTestSignal::logSweep));
    // Just past the callback that rendered the sweep's last frame: its notice is on its way.
    while (!b.queue(0).stoppedAt) b.dispatch.advance(0.01);
    EXPECT_EQ(b.player.activeSignal(), AcousticTestSignal::logSweep);

    const double switchedAt = b.dispatch.now();
    b.player.toggle(AcousticTestSignal::pinkNoise);
    // Equal to the clock value of the switch: the old queue goes within the call, not after a
    // delay.
    EXPECT_EQ(b.queue(0).disposedAt, switchedAt);
    EXPECT_EQ(b.player.activeSignal(), AcousticTestSignal::pinkNoise);
    EXPECT_FALSE(b.player.sweepFrequencyHz());
    EXPECT_FALSE(b.player.isSweepTimerRunning());
    // Taken after the switch. If the sweep's late notice still counted, it would stop the noise or
    // raise this number during the next second.
    const uint64_t generation = b.player.sessionGeneration();

    b.dispatch.advance(1.0);
    EXPECT_EQ(b.player.activeSignal(), AcousticTestSignal::pinkNoise);
    EXPECT_EQ(b.player.sessionGeneration(), generation);
    EXPECT_TRUE(b.queue(1).isLive());
    EXPECT_EQ(b.queue(0).disposeCount, 1);

    // A switch while a signal plays: no fade, cut where it stands.
    b.player.toggle(AcousticTestSignal::rightCheck);
    const std::vector<float> heard = b.queue(1).heard();
    double tail = 0;
    // The last 200 floats are 100 frames, about 2 ms. A peak above 0.01 there shows that the sound
    // had not been faded out. The subtraction needs at least 200 floats, or it would wrap around.
    for (size_t i = heard.size() - 200; i < heard.size(); ++i) tail = std::max(tail, double(std::abs(heard[i])));
    EXPECT_GT(tail, 0.01);
    EXPECT_EQ(b.queue(1).disposeCount, 1);
    EXPECT_EQ(b.player.activeSignal(), AcousticTestSignal::rightCheck);
}

TEST(AcousticTestBenchPlayer, TogglingAgainDuringTheFadeDisposesAtOnceAndPlaysAnew) {
    Bench b;
    ASSERT_TRUE(b.player.start(AcousticTestSignal::pinkNoise));
    b.dispatch.advance(0.3);
    b.player.toggle(AcousticTestSignal::pinkNoise);
    // Short enough that the first queue is still fading, so the next toggle has to deal with both
    // the old queue and a new start.
    b.dispatch.advance(0.05);
    const double againAt = b.dispatch.now();
    b.player.toggle(AcousticTestSignal::pinkNoise);
    EXPECT_EQ(b.queue(0).disposedAt, againAt);
    EXPECT_EQ(b.player.activeSignal(), AcousticTestSignal::pinkNoise);
    b.dispatch.advance(0.5);
    EXPECT_EQ(b.queue(0).disposeCount, 1);
    EXPECT_TRUE(b.queue(1).isLive());
    EXPECT_EQ(b.player.activeSignal(), AcousticTestSignal::pinkNoise);
    // The new playback starts from the first frame of the noise again.
    const std::vector<float> heard = b.queue(1).heard();
    // The fade point equals the length, so this is 4096 frames of plain noise from a new
    // generator. A playback that carried on from the old state would differ.
    const std::vector<float> expected = expectedWithFadeAt(AcousticTestSignal::pinkNoise, 4096, 4096);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
}

TEST(AcousticTestBenchPlayer, ASweepEndsByItselfAndTheTimerStops) {
    Bench b;
    std::vector<double> published;
    b.player.notifier.subscribe([&](const PublishedField& f) {
        // Fields are told apart by address. The empty value that clears the frequency is skipped,
        // so the list holds real frequencies only.
        if (&f == &b.player.sweepFrequencyHz && b.player.sweepFrequencyHz()) published.push_back(*b.player.sweepFrequencyHz());
    });
    ASSERT_TRUE(b.player.start(AcousticTestSignal::logSweep));
    EXPECT_EQ(b.player.sweepFrequencyHz(), 20.0);
    EXPECT_TRUE(b.player.isSweepTimerRunning());
    double idleAt = 0, lastProgress = 0;
    // The bound is a reading of the clock, not a duration. The sweep itself lasts 288000 / 48000 =
    // 6 s.
    while (b.dispatch.now() < 1000 + 7) {
        b.dispatch.advance(0.001);
        // Sampled only while a signal is active, because going idle sets the progress back to 0
        // and would hide the final 1.0.
        if (b.player.activeSignal()) lastProgress = b.player.sweepProgress();
        else if (idleAt == 0) idleAt = b.dispatch.now();
    }
    ASSERT_GT(idleAt, 0);
    EXPECT_TRUE(b.idle());
    EXPECT_FALSE(b.player.isSweepTimerRunning());
    EXPECT_FALSE(b.player.hasActiveQueue());
    EXPECT_EQ(lastProgress, 1.0);
    ASSERT_GT(published.size(), 100u);
    EXPECT_TRUE(std::is_sorted(published.begin(), published.end()));
    EXPECT_GT(published.back(), 19999.0);

    const FakeStreamingOutput::QueueLog& q = b.queue(0);
    // The tolerance allows for the loop's steps of 1 ms, which can notice the idle state up to one
    // step late.
    EXPECT_NEAR(idleAt - q.enqueueTimes.back(), AcousticTestBenchPlayer::naturalCompletionDelay, 0.0015);
    EXPECT_EQ(q.stoppedAt, q.enqueueTimes.back());
    EXPECT_TRUE(q.drained);
    EXPECT_EQ(q.disposeCount, 1);
    // 288000 / 2048 = 140.625, so 141 buffers are queued and the last is only partly filled by the
    // sweep.
    EXPECT_EQ(q.enqueueTimes.size(), size_t(std::ceil(288000.0 / 2048)));
}

TEST(AcousticTestBenchPlayer, ClosingTheEditorSilencesAtOnce) {
    Bench b;
    // A second player on the same output. The bench's own player never starts, so queue 0 belongs
    // to this one.
    auto player = std::make_shared<AcousticTestBenchPlayer>(b.output);
    EQStore store;
    attachTestBench(store, player);
    store.setEditorOpen(true);
    ASSERT_TRUE(player->start(AcousticTestSignal::rightCheck));
    b.dispatch.advance(0.2);
    store.setEditorOpen(false);
    EXPECT_EQ(b.queue(0).disposedAt, b.dispatch.now());
    EXPECT_FALSE(player->activeSignal());
    player.reset();
    store.teardown(); // the hook outlived the player and does nothing
}

TEST(AcousticTestBenchPlayer, AFailingQueueLeavesItIdle) {
    // The three steps at which the output can be told to fail; the player must end in the same
    // idle state after each.
    for (const char* failing : {"create", "allocate", "start"}) {
        Bench b;
        b.output->failing = failing;
        EXPECT_FALSE(b.player.start(AcousticTestSignal::pinkNoise)) << failing;
        EXPECT_TRUE(b.idle()) << failing;
        EXPECT_FALSE(b.player.hasActiveQueue()) << failing;
        // A queue that was made before the failure must be disposed exactly once. If none was
        // made, the loop has nothing to check.
        for (const auto& q : b.output->queues) EXPECT_EQ(q->disposeCount, 1) << failing;
        b.player.toggle(AcousticTestSignal::pinkNoise);
        EXPECT_TRUE(b.idle()) << failing;
        b.output->failing.clear();
        // The same player is used again, so a failed start must not leave anything behind that
        // blocks a later one.
        b.player.toggle(AcousticTestSignal::pinkNoise);
        EXPECT_EQ(b.player.activeSignal(), AcousticTestSignal::pinkNoise) << failing;
    }
}

TEST(AcousticTestBenchPlayer, AGentleStopWhileIdleActsAsAnImmediateOne) {
    Bench b;
    b.player.stop(false);
    // With nothing to fade, the stop takes the immediate path, which steps the generation from 0
    // to 1, unlike a gentle stop during playback.
    EXPECT_EQ(b.player.sessionGeneration(), 1u);
    EXPECT_TRUE(b.idle());
    b.dispatch.advance(1.0);
    EXPECT_TRUE(b.output->queues.empty());
}
