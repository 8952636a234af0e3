/*
 * Carries a test signal from start to disposal across two threads. `start` builds a render box and
 * a queue, fills the buffers through the callback the queue uses later, and hands both to
 * `Resources`. From then on `refill` renders on the queue's thread, while stops, sweep ticks and
 * the completion notice run on the main thread; the two sides meet in the render box, under its
 * lock. Delayed work holds the player weakly and compares generations before it acts.
 */
#include "TavrixUI/Editor/Model/AcousticTestBenchPlayer.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <functional>
#include <mutex>

namespace tavrix {

using AcousticTestBenchSynthesizer::GeneratorState;

// The lock guards `generator` and `stopEnqueuing`, which change during playback. The other fields
// are set before the first callback and left alone afterwards, so `refill` can read them after
// unlocking.
struct AcousticTestBenchPlayer::RenderBox {
    dispatch::UnfairLock lock;
    GeneratorState generator;
    bool stopEnqueuing = false;
    int64_t framesPerBuffer = AcousticTestBenchPlayer::framesPerBuffer;
    uint64_t generation = 0;
    /// Told, on the main queue, that the signal ended by itself; receives `generation`.
    std::function<void(uint64_t)> onNaturalCompletion;
};

// The current playback's handles. Each operation holds the lock only to read or swap them;
// cancelling and disposing happen after unlocking.
struct AcousticTestBenchPlayer::Resources {
    dispatch::UnfairLock lock;
    std::unique_ptr<AudioOutputQueue> activeQueue;
    std::shared_ptr<RenderBox> activeRenderBox;
    std::shared_ptr<dispatch::TimerSource> sweepUITimer;
    dispatch::WorkItem fadeDisposeWorkItem;

    std::shared_ptr<RenderBox> currentRenderBox() {
        std::lock_guard guard(lock);
        return activeRenderBox;
    }
    bool hasQueue() {
        std::lock_guard guard(lock);
        return static_cast<bool>(activeQueue);
    }
    // Cancels the item it replaces; passing an empty item therefore just cancels the pending one.
    void setFadeDisposeWorkItem(dispatch::WorkItem item) {
        dispatch::WorkItem replaced;
        {
            std::lock_guard guard(lock);
            std::swap(replaced, fadeDisposeWorkItem);
            fadeDisposeWorkItem = std::move(item);
        }
        if (replaced) replaced.cancel();
    }
    void setSweepUITimer(std::shared_ptr<dispatch::TimerSource> timer) {
        std::shared_ptr<dispatch::TimerSource> replaced;
        {
            std::lock_guard guard(lock);
            replaced = std::exchange(sweepUITimer, std::move(timer));
        }
        if (replaced) replaced->cancel();
    }
    bool hasSweepTimer() {
        std::lock_guard guard(lock);
        return static_cast<bool>(sweepUITimer);
    }
    // The handles are moved out under the lock, so a second call finds nothing to dispose of. The
    // sweep timer is not touched: `stop` and the destructor drop it first.
    void disposeNow() {
        dispatch::WorkItem item;
        std::unique_ptr<AudioOutputQueue> queue;
        std::shared_ptr<RenderBox> box;
        {
            std::lock_guard guard(lock);
            std::swap(item, fadeDisposeWorkItem);
            queue = std::move(activeQueue);
            box = std::move(activeRenderBox);
        }
        if (item) item.cancel();
        // No callback runs once this returns, so the box can go after it.
        if (queue) queue->dispose(true);
        box.reset();
    }
};

namespace {

// The output queue's thread. The weak box is locked for the call: the player releases its
// box only after disposing of the queue, so it is there whenever a callback can run.
void refill(const std::weak_ptr<AcousticTestBenchPlayer::RenderBox>& weakBox, AudioOutputQueue& queue,
            AudioQueueBuffer& buffer) {
    const std::shared_ptr<AcousticTestBenchPlayer::RenderBox> box = weakBox.lock();
    if (!box) return;
    bool notify = false;
    {
        std::lock_guard guard(box->lock);
        // The size check keeps the stereo write in bounds: 2 × 2,048 = 4,096 floats. After the
        // last frame was rendered, buffers that come back are not enqueued again.
        if (box->stopEnqueuing || buffer.samples.size() < size_t(2 * box->framesPerBuffer)) return;
        if (box->generator.render(buffer.samples.data(), box->framesPerBuffer)) {
            notify = !box->stopEnqueuing;
            box->stopEnqueuing = true;
        }
    }
    // Two channels of 4-byte floats are 8 bytes a frame, so 2,048 frames make 16,384 bytes.
    buffer.dataByteSize = static_cast<uint32_t>(box->framesPerBuffer * 8);
    queue.enqueueBuffer(buffer);
    if (notify) {
        // Not immediate, so what is queued still plays. Three buffers last 3 × 2,048 / 48,000 =
        // 0.128 s, which the 0.14 s delay covers. The notice copies the callback and the
        // generation, since the box may be gone when it runs.
        queue.stop(false);
        dispatch::Queue::main().asyncAfter(AcousticTestBenchPlayer::naturalCompletionDelay,
                                           [onCompletion = box->onNaturalCompletion, generation = box->generation] {
                                               onCompletion(generation);
                                           });
    }
}

} // namespace

// `self_` is a shared cell holding this pointer. Weak references to it expire with the player,
// which lets delayed work on the main queue find out that the player is gone.
AcousticTestBenchPlayer::AcousticTestBenchPlayer(std::shared_ptr<AudioOutput> output)
    : output_(std::move(output)), resources_(std::make_shared<Resources>()),
      self_(std::make_shared<AcousticTestBenchPlayer*>(this)) {}

AcousticTestBenchPlayer::~AcousticTestBenchPlayer() {
    resources_->setSweepUITimer(nullptr);
    resources_->disposeNow();
}

bool AcousticTestBenchPlayer::hasActiveQueue() const { return resources_->hasQueue(); }
bool AcousticTestBenchPlayer::isSweepTimerRunning() const { return resources_->hasSweepTimer(); }

void AcousticTestBenchPlayer::clearPublishedState() {
    activeSignal.set(std::nullopt);
    sweepFrequencyHz.set(std::nullopt);
    sweepProgress.set(0.0);
}

// A signal that is fading out is no longer active, so toggling it again during the fade starts it
// afresh.
void AcousticTestBenchPlayer::toggle(AcousticTestSignal signal) {
    if (activeSignal() == signal) stop(false);
    else start(signal);
}

bool AcousticTestBenchPlayer::start(AcousticTestSignal signal) {
    // The immediate stop already advances the generation and the next line does so again, so
    // notices of an earlier playback are stale even if this start fails.
    stop(true);
    const uint64_t g = ++sessionGeneration_;
    const std::optional<GeneratorState> generator = GeneratorState::make(signal, sampleRate);
    if (!generator || !output_) return false;

    auto box = std::make_shared<RenderBox>();
    box->generator = *generator;
    box->generation = g;
    box->onNaturalCompletion = [weak = std::weak_ptr<AcousticTestBenchPlayer*>(self_)](uint64_t generation) {
        const auto self = weak.lock();
        if (self && (*self)->sessionGeneration_ == generation) (*self)->stop(true);
    };
    const std::weak_ptr<RenderBox> weakBox = box;
    const AudioQueueOutputCallback callback = [weakBox](AudioOutputQueue& queue, AudioQueueBuffer& buffer) {
        refill(weakBox, queue, buffer);
    };

    std::unique_ptr<AudioOutputQueue> queue = output_->createOutputQueue(AudioQueueFormat{sampleRate, 2}, callback);
    if (!queue) return false;
    for (int i = 0; i < bufferCount; ++i) {
        AudioQueueBuffer* buffer = queue->allocateBuffer(bufferBytes);
        if (!buffer) {
            queue->dispose(true);
            return false;
        }
        // Sized once here, so the callback only ever writes into it.
        buffer->samples.assign(bufferBytes / sizeof(float), 0.0f);
        // Renders and enqueues each buffer on this thread before the queue starts, so there is
        // sound ready at once. `box` is still held here, which lets the callback's weak reference
        // lock.
        callback(*queue, *buffer);
    }
    if (!queue->start()) {
        queue->dispose(true);
        return false;
    }
    {
        // The handles go in before the sweep timer starts, because a tick that finds no box drops
        // the timer.
        std::lock_guard guard(resources_->lock);
        resources_->activeQueue = std::move(queue);
        resources_->activeRenderBox = std::move(box);
    }

    activeSignal.set(signal);
    if (signal == AcousticTestSignal::logSweep) {
        sweepFrequencyHz.set(AcousticTestBenchSynthesizer::sweepStartHz);
        sweepProgress.set(0.0);
        startSweepTimer();
    } else {
        sweepFrequencyHz.set(std::nullopt);
        sweepProgress.set(0.0);
    }
    return true;
}

// Both kinds first cancel a pending dispose and the sweep timer. A gentle stop with no queue falls
// through to the immediate path. A gentle stop keeps the generation, so its own delayed dispose
// still matches; a later `start` or immediate stop advances it and makes that dispose stale.
void AcousticTestBenchPlayer::stop(bool immediate) {
    resources_->setFadeDisposeWorkItem({});
    resources_->setSweepUITimer(nullptr);
    const std::shared_ptr<RenderBox> box = resources_->currentRenderBox();
    if (!immediate && box && resources_->hasQueue()) {
        {
            std::lock_guard guard(box->lock);
            GeneratorState& generator = box->generator;
            // A second gentle stop keeps the first start frame, so the fade does not begin again;
            // only the delayed dispose is scheduled anew.
            if (!generator.fadeOutStartFrame && !generator.isFinished) generator.fadeOutStartFrame = generator.frameIndex;
        }
        clearPublishedState();
        dispatch::WorkItem item([weak = std::weak_ptr<AcousticTestBenchPlayer*>(self_), captured = sessionGeneration_] {
            const auto self = weak.lock();
            if (self && (*self)->sessionGeneration_ == captured) (*self)->resources_->disposeNow();
        });
        resources_->setFadeDisposeWorkItem(item);
        dispatch::Queue::main().asyncAfter(fadeDisposeDelay, item);
        return;
    }
    ++sessionGeneration_;
    clearPublishedState();
    resources_->disposeNow();
}

void AcousticTestBenchPlayer::startSweepTimer() {
    auto timer = dispatch::TimerSource::create(dispatch::Queue::main());
    timer->setEventHandler([weak = std::weak_ptr<AcousticTestBenchPlayer*>(self_)] {
        if (const auto self = weak.lock()) (*self)->sweepTick();
    });
    timer->schedule(sweepTimerInterval, sweepTimerInterval, sweepTimerLeeway);
    resources_->setSweepUITimer(timer);
    timer->resume();
}

// Drops the timer once the sweep is no longer the active signal or the box is gone. The values are
// copied under the lock and published after it is released, so observers don't hold up the render
// callback.
void AcousticTestBenchPlayer::sweepTick() {
    const std::shared_ptr<RenderBox> box = resources_->currentRenderBox();
    if (activeSignal() != AcousticTestSignal::logSweep || !box) {
        resources_->setSweepUITimer(nullptr);
        return;
    }
    std::optional<double> hz;
    double progress = 0;
    {
        std::lock_guard guard(box->lock);
        hz = box->generator.currentSweepFrequencyHz();
        progress = box->generator.currentSweepProgress();
    }
    sweepFrequencyHz.set(hz);
    sweepProgress.set(progress);
}

void attachTestBench(EQStore& store, const std::shared_ptr<AcousticTestBenchPlayer>& player) {
    store.setStopTestBenchHook([weak = std::weak_ptr<AcousticTestBenchPlayer>(player)] {
        // Immediate, so no fade or delayed dispose is left pending when the hook returns.
        if (const auto p = weak.lock()) p->stop(true);
    });
}

} // namespace tavrix
