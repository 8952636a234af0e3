/*
 * Checks the verification chime from its samples to the life of its audio queue. The sample tests
 * work out tone, fade and tail in frames and compare single values with the formula. The player
 * tests replace the audio output with a recorder and drive time by hand: play creates a queue,
 * fills one buffer, starts it, asks for a gentle stop and schedules the disposal for half a second
 * later. A new chime, a stop or the end of the player disposes of the queue earlier. The order of
 * the recorded calls is part of what is tested.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixUI/Store/VerificationChimePlayer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace tavrix;

namespace {

// Records every call of every queue it makes, in order; a step can be told to fail.
class RecordingOutput final : public AudioOutput {
public:
    // Shared by the output and its queues, so it can be read after a queue is gone. liveQueues
    // goes up in the queue's constructor and down in dispose, so 0 means that all were disposed
    // of.
    struct Log {
        std::vector<std::string> calls;
        std::vector<std::vector<float>> enqueued;
        int liveQueues = 0;
    };

    class Queue final : public AudioOutputQueue {
    public:
        // Takes a copy of the failing step, so a change to the output's setting does not reach a
        // queue that already exists.
        Queue(int id, std::shared_ptr<Log> log, std::string failing)
            : id_(std::to_string(id)), log_(std::move(log)), failing_(std::move(failing)) {
            ++log_->liveQueues;
        }
        ~Queue() override {
            // Makes any test fail that loses a queue without disposing of it, even if the test
            // checks nothing about disposal itself.
            if (!disposed_) ADD_FAILURE() << "queue " << id_ << " dropped without being disposed";
        }
        AudioQueueBuffer* allocateBuffer(uint32_t capacityBytes) override {
            // Recorded before the failure is decided, here and in the steps below, so a failed
            // step still appears in the log.
            record("allocate " + std::to_string(capacityBytes));
            if (failing_ == "allocate") return nullptr;
            buffer_.capacityBytes = capacityBytes;
            // Points into the queue itself, so it is valid as long as the queue lives. There is
            // one buffer, and a second allocation would return the same one.
            return &buffer_;
        }
        bool enqueueBuffer(AudioQueueBuffer& buffer) override {
            record("enqueue " + std::to_string(buffer.dataByteSize));
            // Copies the samples, as the buffer goes away with its queue and the tests read them
            // later.
            log_->enqueued.push_back(buffer.samples);
            return failing_ != "enqueue";
        }
        bool start() override {
            record("start");
            return failing_ != "start";
        }
        bool stop(bool immediate) override {
            record(immediate ? "stop immediate" : "stop");
            return true;
        }
        void dispose(bool immediate) override {
            record(immediate ? "dispose immediate" : "dispose");
            disposed_ = true;
            --log_->liveQueues;
        }

    private:
        void record(const std::string& call) { log_->calls.push_back("q" + id_ + " " + call); }
        std::string id_;
        std::shared_ptr<Log> log_;
        std::string failing_;
        AudioQueueBuffer buffer_;
        bool disposed_ = false;
    };

    // The entry has no queue number because no queue exists yet. A failed creation does not use up
    // a number, so the first real queue is q1.
    std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat& format) override {
        log->calls.push_back("create " + std::to_string(static_cast<int>(format.sampleRate)) + " " +
                             std::to_string(format.channelsPerFrame));
        if (failing == "create") return nullptr;
        return std::make_unique<Queue>(++created, log, failing);
    }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    // Names the step to fail: "create", "allocate", "enqueue" or "start". Set it before play.
    std::string failing;
    int created = 0;
};

// The weights add up to 1, so the tone stays within -1 and 1 and the gain alone bounds the peak.
double envelopeFreeTone(double t) {
    constexpr double pi = std::numbers::pi;
    return 0.72 * std::sin(2 * pi * 880 * t) + 0.28 * std::sin(2 * pi * 1318.51 * t);
}

} // namespace

TEST(VerificationChimeSamples, TheChimeIsToneThenSilenceWithSilentEndsBelowTheGainOnBothChannels) {
    // 0.18 s is 8,640 frames and the 0.04 s tail 1,920, together 10,560. With two interleaved
    // channels of 4-byte floats that makes 84,480 bytes, the size the player tests expect.
    const auto s = VerificationChimePlayer::makeChimeSamples(48000, 0.18, 0.04, 0.1);
    ASSERT_EQ(s.size(), 21'120u);
    EXPECT_EQ(s.size() / 2, 10'560u);
    EXPECT_EQ(s.size() * sizeof(float), 84'480u);
    const size_t toneFrames = 8640;
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(s[2 * (toneFrames - 1)], 0.0f);
    EXPECT_EQ(s[2 * (toneFrames - 1) + 1], 0.0f);
    float peak = 0;
    for (size_t i = 0; i < s.size() / 2; ++i) {
        ASSERT_EQ(s[2 * i], s[2 * i + 1]) << "frame " << i;
        peak = std::max(peak, std::fabs(s[2 * i]));
        if (i >= toneFrames) {
            ASSERT_EQ(s[2 * i], 0.0f) << "tail frame " << i;
        }
    }
    EXPECT_LE(peak, 0.1f);
    EXPECT_GT(peak, 0.05f) << "the tone is audible";

    // Inside the attack (0.015 s): the raised cosine times the two partials.
    const size_t i = 240;
    const double t = i / 48000.0;
    const double attack = (1 - std::cos(std::numbers::pi * t / 0.015)) / 2;
    EXPECT_FLOAT_EQ(s[2 * i], static_cast<float>(attack * 0.1 * envelopeFreeTone(t)));
}

TEST(VerificationChimeSamples, AVeryShortDurationLengthensTheToneButShapesItFromTheGivenDuration) {
    const auto s = VerificationChimePlayer::makeChimeSamples(48000, 0.001, 0, 0.1);
    // The given 0.001 s would be 48 frames. The tone is lengthened to 0.02 s, 960 frames, but its
    // fades still follow the short duration.
    ASSERT_EQ(s.size(), 960u * 2);
    // Attack 0.00025 s (12 frames), release 0.001 s after it: silent from frame 60 on.
    const double t = 6 / 48000.0;
    const double attack = (1 - std::cos(std::numbers::pi * t / 0.00025)) / 2;
    EXPECT_FLOAT_EQ(s[12], static_cast<float>(attack * 0.1 * envelopeFreeTone(t)));
    bool anyBeforeEnd = false;
    for (size_t i = 1; i < 60; ++i) anyBeforeEnd |= s[2 * i] != 0.0f;
    EXPECT_TRUE(anyBeforeEnd);
    for (size_t i = 60; i < 960; ++i) ASSERT_EQ(s[2 * i], 0.0f) << "frame " << i;
}

TEST(VerificationChimeSamples, RateLengthsAndGainAreBounded) {
    struct Case {
        double rate, duration, tail, amplitude;
        size_t frames;
        float maxPeak;
        bool silent;
    };
    const Case cases[] = {
        {48000, 0.18, 0.04, 3, 10'560, 0.25f, false},
        {48000, 0.18, 0.04, -1, 10'560, 0, true},
        {48000, 0.18, 0.04, std::nan(""), 10'560, 0.25f, false},
        {100, 0.18, 0.04, 0.1, 1440 + 320, 0.1f, false},   // the rate is at least 8,000
        {48000, 0.0001, -1, 0.1, 960, 0.1f, false},        // no tail below zero
        {8000, 0.001, 0.00001, 0.1, 160, 0.1f, false},     // 0.08 tail frames round to none
    };
    for (const Case& c : cases) {
        const auto s = VerificationChimePlayer::makeChimeSamples(c.rate, c.duration, c.tail, c.amplitude);
        EXPECT_EQ(s.size(), c.frames * 2) << c.rate << " " << c.duration;
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, c.maxPeak) << c.amplitude;
        // The upper bound alone would accept silence, so this also requires a sound wherever one
        // is expected. That is how the NaN amplitude is shown to be audible within the gain limit.
        EXPECT_EQ(peak == 0, c.silent) << c.amplitude;
    }
    // An amplitude of 3 is the gain of 0.25 exactly.
    const auto loud = VerificationChimePlayer::makeChimeSamples(48000, 0.18, 0.04, 3);
    const auto quarter = VerificationChimePlayer::makeChimeSamples(48000, 0.18, 0.04, 0.25);
    EXPECT_EQ(loud, quarter);
}

TEST(VerificationChimePlayerTest, PlayingFillsOneBufferStartsAndAsksForAGentleStop) {
    // Declared before the player and so destroyed after it: the player can still cancel its
    // disposal while it is being torn down.
    dispatch::ManualDispatch manual;
    auto output = std::make_shared<RecordingOutput>();
    VerificationChimePlayer player(output);
    EXPECT_TRUE(player.play());
    EXPECT_EQ(output->log->calls, (std::vector<std::string>{"create 48000 2", "q1 allocate 84480", "q1 enqueue 84480",
                                                            "q1 start", "q1 stop"}));
    ASSERT_EQ(output->log->enqueued.size(), 1u);
    EXPECT_EQ(output->log->enqueued[0], VerificationChimePlayer::makeChimeSamples(48000, 0.18, 0.04, 0.1));
    EXPECT_TRUE(player.hasActiveQueue());

    // The disposal is due at 0.5 s, well after the 0.22 s of sound, so the two steps check the
    // moment just before it and the moment itself.
    manual.advance(0.49);
    EXPECT_EQ(output->log->liveQueues, 1);
    manual.advance(0.01);
    EXPECT_EQ(output->log->calls.back(), "q1 dispose immediate");
    EXPECT_EQ(output->log->liveQueues, 0);
    EXPECT_FALSE(player.hasActiveQueue());
}

TEST(VerificationChimePlayerTest, ASecondChimeCutsTheFirstAndOnlyItsOwnDisposalFires) {
    dispatch::ManualDispatch manual;
    auto output = std::make_shared<RecordingOutput>();
    VerificationChimePlayer player(output);
    player.play();
    manual.advance(0.1);
    output->log->calls.clear();
    player.play();
    ASSERT_FALSE(output->log->calls.empty());
    // The old queue goes before the new one is created, so two chimes never sound together here.
    EXPECT_EQ(output->log->calls.front(), "q1 dispose immediate");
    EXPECT_EQ(output->log->liveQueues, 1);

    output->log->calls.clear();
    // This reaches 0.59 s from the start, past the 0.5 s at which the first chime's disposal was
    // due. Had it not been cancelled, the cleared log would show it.
    manual.advance(0.49);
    EXPECT_TRUE(output->log->calls.empty()) << "the first chime's disposal was cancelled";
    manual.advance(0.01);
    EXPECT_EQ(output->log->calls, std::vector<std::string>{"q2 dispose immediate"});
    // Nothing is left to fire twice.
    manual.advance(2);
    EXPECT_EQ(output->log->calls.size(), 1u);
}

TEST(VerificationChimePlayerTest, AFailingStepReturnsFalseAndLeavesNoQueue) {
    struct Case {
        std::string failing;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"create", {"create 48000 2"}},
        {"allocate", {"create 48000 2", "q1 allocate 84480", "q1 dispose immediate"}},
        {"enqueue", {"create 48000 2", "q1 allocate 84480", "q1 enqueue 84480", "q1 dispose immediate"}},
        {"start", {"create 48000 2", "q1 allocate 84480", "q1 enqueue 84480", "q1 start", "q1 dispose immediate"}},
    };
    // A failure ends the sequence at once: no later step is tried, and a queue that was already
    // created is disposed of immediately. When creation itself fails there is nothing to dispose
    // of.
    for (const Case& c : cases) {
        dispatch::ManualDispatch manual;
        auto output = std::make_shared<RecordingOutput>();
        output->failing = c.failing;
        VerificationChimePlayer player(output);
        EXPECT_FALSE(player.play()) << c.failing;
        EXPECT_EQ(output->log->calls, c.calls) << c.failing;
        EXPECT_FALSE(player.hasActiveQueue()) << c.failing;
        EXPECT_EQ(output->log->liveQueues, 0) << c.failing;
        EXPECT_EQ(manual.runUntilIdle(), 0) << c.failing << ": no disposal is scheduled";
    }
}

TEST(VerificationChimePlayerTest, StopAndAGonePlayerCutThePlayingChimeAtOnce) {
    dispatch::ManualDispatch manual;
    auto output = std::make_shared<RecordingOutput>();
    {
        VerificationChimePlayer player(output);
        player.play();
        player.stop();
        EXPECT_EQ(output->log->calls.back(), "q1 dispose immediate");
        // Left playing on purpose: the end of the scope destroys the player, which must then
        // dispose of q2.
        player.play();
    }
    EXPECT_EQ(output->log->calls.back(), "q2 dispose immediate");
    EXPECT_EQ(output->log->liveQueues, 0);
    // Passes the half second at which a leftover disposal would have run.
    manual.advance(1);
    EXPECT_EQ(output->log->calls.back(), "q2 dispose immediate");
}
