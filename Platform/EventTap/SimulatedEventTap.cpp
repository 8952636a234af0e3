/*
 * Stands in for the system's event tap: createTap() hands out ports, attach() makes one the live
 * port, and deliver() sends an event through that port's loop and waits for the callback's answer.
 * One mutex, m_, guards the backend and the state of its ports, and cv_ serves both held creations
 * and waiting deliveries.
 */
#include "Platform/EventTap/SimulatedEventTap.hpp"

#include <pthread.h>

namespace tavrix::eventtap {

// Holds its backend by shared pointer, so m_ outlives the port. The backend points back only
// through live_, which detaching clears.
class SimulatedEventTap::Port final : public TapPort {
public:
    Port(std::shared_ptr<SimulatedEventTap> owner, Callback callback, void* userData)
        : owner_(std::move(owner)), callback_(callback), userData_(userData) {}
    ~Port() override { invalidate(); }

    bool attach(RunLoop& loop) override {
        std::lock_guard lock(owner_->m_);
        if (owner_->failSource_ || invalidated_) return false;
        loop_ = &loop;
        owner_->live_ = this;
        return true;
    }
    void detach() override {
        std::lock_guard lock(owner_->m_);
        detachLocked();
    }
    void setEnabled(bool enabled) override {
        std::lock_guard lock(owner_->m_);
        enabled_ = enabled;
    }
    void invalidate() override {
        std::lock_guard lock(owner_->m_);
        // Makes repeated calls harmless: the destructor invalidates too, and liveCount_ must drop
        // once per port.
        if (invalidated_) return;
        invalidated_ = true;
        detachLocked();
        --owner_->liveCount_;
    }

private:
    friend class SimulatedEventTap;

    void detachLocked() {
        loop_ = nullptr;
        // A port that is no longer the live one must not clear its successor. The notify below
        // wakes a deliver() still waiting on this port.
        if (owner_->live_ == this) owner_->live_ = nullptr;
        owner_->cv_.notify_all();
    }

    std::shared_ptr<SimulatedEventTap> owner_;
    Callback callback_;
    void* userData_;
    RunLoop* loop_ = nullptr;
    bool enabled_ = false;
    bool invalidated_ = false;
};

std::unique_ptr<TapPort> SimulatedEventTap::createTap(Callback callback, void* userData) {
    std::unique_lock lock(m_);
    // The wait releases m_, so failCreation() can still change the outcome of a held creation; the
    // flag is read afterwards.
    cv_.wait(lock, [&] { return !hold_; });
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    creatingThread_ = name;
    if (failCreation_) return nullptr;
    ++created_;
    ++liveCount_;
    return std::make_unique<Port>(shared_from_this(), callback, userData);
}

void SimulatedEventTap::failCreation(bool fail) {
    std::lock_guard lock(m_);
    failCreation_ = fail;
}

void SimulatedEventTap::failSource(bool fail) {
    std::lock_guard lock(m_);
    failSource_ = fail;
}

void SimulatedEventTap::holdCreation() {
    std::lock_guard lock(m_);
    hold_ = true;
}

void SimulatedEventTap::releaseCreation() {
    std::lock_guard lock(m_);
    hold_ = false;
    cv_.notify_all();
}

std::optional<Answer> SimulatedEventTap::deliver(const Event& event, bool requireEnabled, bool disable) {
    struct Pending {
        std::optional<Answer> answer;
        bool done = false;
    };
    // Shared with the block, because deliver() may return on a detach before the block has run.
    auto pending = std::make_shared<Pending>();
    std::unique_lock lock(m_);
    Port* port = live_;
    if (!port || (requireEnabled && !port->enabled_)) return std::nullopt;
    // Set before the block is queued, so the callback finds the tap already disabled and can
    // enable it again.
    if (disable) port->enabled_ = false;
    port->loop_->perform([this, port, event, pending] {
        // The port lives on the loop's thread, which runs this block: it cannot go meanwhile.
        const Answer answer = port->callback_(event, port->userData_);
        // Taken only after the callback returned, since the callback may call port methods that
        // lock m_ themselves.
        std::lock_guard inner(m_);
        pending->answer = answer;
        pending->done = true;
        cv_.notify_all();
    });
    // Waiting releases m_, which the block needs to store its answer. If the loop stops and drops
    // the block, the port's detach ends the wait and the result is empty.
    cv_.wait(lock, [&] { return pending->done || live_ != port; });
    return pending->answer;
}

std::optional<Answer> SimulatedEventTap::inject(const Event& event) { return deliver(event, true, false); }

bool SimulatedEventTap::disableByTimeout() {
    return deliver(Event{EventType::tapDisabledByTimeout, 0, 0, 0}, false, true).has_value();
}

bool SimulatedEventTap::disableByUserInput() {
    return deliver(Event{EventType::tapDisabledByUserInput, 0, 0, 0}, false, true).has_value();
}

bool SimulatedEventTap::isTapEnabled() const {
    std::lock_guard lock(m_);
    return live_ && live_->enabled_;
}

int SimulatedEventTap::liveTaps() const {
    std::lock_guard lock(m_);
    return liveCount_;
}

int SimulatedEventTap::tapsCreated() const {
    std::lock_guard lock(m_);
    return created_;
}

std::string SimulatedEventTap::creatingThreadName() const {
    std::lock_guard lock(m_);
    return creatingThread_;
}

} // namespace tavrix::eventtap
