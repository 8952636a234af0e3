/*
 * Simulates playback without sound or real waiting. The output hands out queues and keeps a shared
 * log for each, which stays readable after the queue is gone. Once started, a queue takes its
 * oldest pending buffer, logs a copy, and schedules the end on the main queue; at the end it
 * starts the next buffer and returns the finished one to the callback, which may fill and enqueue
 * it again. Time moves only with ManualDispatch, so one must be current whenever a queue is used.
 */
#pragma once
// An audio output whose queues play their buffers on the main queue's fake clock: a buffer
// plays for its frame count at 48 kHz, then goes back to the queue's callback. Each queue's log
// keeps what it played and when, and when it was stopped and disposed of; a step can fail.

#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixUI/Store/AudioOutputQueue.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <list>
#include <optional>
#include <string>

namespace tavrix::test {

class FakeStreamingOutput final : public AudioOutput {
public:
    // The start time is in seconds of the fake clock. Samples are interleaved, two floats to a
    // frame.
    struct PlayedBuffer {
        double startTime;
        std::vector<float> samples;
    };
    // stoppedAt and disposedAt keep the first call only, while disposeCount counts every call, so
    // a double disposal shows up. drained becomes true once a stopped queue has nothing left to
    // play.
    struct QueueLog {
        std::vector<PlayedBuffer> played;
        std::vector<double> enqueueTimes;
        std::optional<double> stoppedAt;
        std::optional<double> disposedAt;
        int disposeCount = 0;
        bool drained = false;

        /// The frames heard: everything played, cut where the queue was disposed of.
        std::vector<float> heard(double rate = 48000) const {
            std::vector<float> out;
            for (const PlayedBuffer& b : played) {
                size_t frames = b.samples.size() / 2;
                if (disposedAt) {
                    // A buffer started at 1.0 s and cut at 1.01 s gives 0.01 * 48000 = 480 frames.
                    // The small addition keeps a product such as 479.9999999 from being truncated
                    // to 479.
                    const double playable = (*disposedAt - b.startTime) * rate + 1e-6;
                    // Zero or less is handled before the cast, because converting a negative
                    // double to size_t is undefined.
                    frames = playable <= 0 ? 0 : std::min(frames, static_cast<size_t>(playable));
                }
                out.insert(out.end(), b.samples.begin(), b.samples.begin() + std::ptrdiff_t(2 * frames));
            }
            return out;
        }
        bool isLive() const { return disposeCount == 0; }
    };

    class Queue final : public AudioOutputQueue {
    public:
        Queue(std::shared_ptr<QueueLog> log, AudioQueueOutputCallback callback, std::string failing)
            : log_(std::move(log)), callback_(std::move(callback)), failing_(std::move(failing)) {}
        // The scheduled end holds a bare this, so it must be cancelled before the queue goes away.
        ~Queue() override {
            if (!disposed_) ADD_FAILURE() << "queue dropped without being disposed";
            if (endItem_) endItem_.cancel();
        }
        AudioQueueBuffer* allocateBuffer(uint32_t capacityBytes) override {
            // The first buffer still succeeds and the second fails, which puts the caller in the
            // state of a half-finished allocation.
            if (failing_ == "allocate" && !buffers_.empty()) return nullptr;
            AudioQueueBuffer& b = buffers_.emplace_back();
            b.capacityBytes = capacityBytes;
            return &b;
        }
        bool enqueueBuffer(AudioQueueBuffer& buffer) override {
            if (disposed_) return false;
            log_->enqueueTimes.push_back(now());
            pending_.push_back(&buffer);
            // A running queue that has run dry starts again with the next buffer it is given.
            if (started_ && !current_) playNext();
            return true;
        }
        bool start() override {
            if (failing_ == "start") return false;
            started_ = true;
            playNext();
            return true;
        }
        // An immediate stop drops the current and the pending buffers, so the queue is drained at
        // once. Otherwise they play to their end, and playNext sets drained when it finds nothing
        // more.
        bool stop(bool immediate) override {
            if (immediate) {
                pending_.clear();
                if (endItem_) endItem_.cancel();
                current_ = nullptr;
            }
            stopping_ = true;
            if (!log_->stoppedAt) log_->stoppedAt = now();
            if (!current_ && pending_.empty()) log_->drained = true;
            return true;
        }
        void dispose(bool immediate) override {
            EXPECT_TRUE(immediate);
            ++log_->disposeCount;
            if (!log_->disposedAt) log_->disposedAt = now();
            disposed_ = true;
            if (endItem_) endItem_.cancel();
            pending_.clear();
            current_ = nullptr;
        }

    private:
        static double now() { return dispatch::ManualDispatch::current()->now(); }
        void playNext() {
            if (disposed_ || pending_.empty()) {
                // Running dry counts as drained only after a stop; before that it is just a gap.
                if (stopping_) log_->drained = true;
                return;
            }
            current_ = pending_.front();
            pending_.pop_front();
            // A frame is two 4-byte floats, 8 bytes.
            const size_t frames = current_->dataByteSize / 8;
            // Copied, because the callback may refill the same buffer later.
            log_->played.push_back({now(), std::vector<float>(current_->samples.begin(),
                                                              current_->samples.begin() + std::ptrdiff_t(2 * frames))});
            endItem_ = dispatch::WorkItem([this] { finishCurrent(); });
            dispatch::Queue::main().asyncAfter(static_cast<double>(frames) / 48000.0, endItem_);
        }
        // The next buffer starts before the callback runs, so buffers follow each other without a
        // gap on the clock. After a stop, finished buffers are no longer handed back.
        void finishCurrent() {
            AudioQueueBuffer* done = current_;
            current_ = nullptr;
            playNext();
            if (!stopping_ && done) callback_(*this, *done);
        }

        std::shared_ptr<QueueLog> log_;
        AudioQueueOutputCallback callback_;
        std::string failing_;
        // A list, because callers and pending_ hold pointers to its elements, and these must stay
        // valid as more are added.
        std::list<AudioQueueBuffer> buffers_;
        std::deque<AudioQueueBuffer*> pending_;
        AudioQueueBuffer* current_ = nullptr;
        dispatch::WorkItem endItem_;
        bool started_ = false, stopping_ = false, disposed_ = false;
    };

    using AudioOutput::createOutputQueue;
    std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat&) override { return nullptr; }
    std::unique_ptr<AudioOutputQueue> createOutputQueue(const AudioQueueFormat& format,
                                                        AudioQueueOutputCallback callback) override {
        EXPECT_EQ(format, (AudioQueueFormat{48000, 2}));
        if (failing == "create") return nullptr;
        queues.push_back(std::make_shared<QueueLog>());
        return std::make_unique<Queue>(queues.back(), std::move(callback), failing);
    }

    // Names the step that fails: "create", "allocate" or "start". A queue copies it when it is
    // created, so a later change affects only later queues. A failed creation adds no log.
    std::string failing;
    std::vector<std::shared_ptr<QueueLog>> queues;
};

} // namespace tavrix::test
