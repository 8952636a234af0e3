/*
 * Each request records its content, marks the toast visible and replaces the pending hide on the
 * main queue, so a request made while it shows pushes the fade-out back.
 */
#include "TavrixUI/Store/TimedHUDToast.hpp"

#include "Platform/Dispatch/Queue.hpp"

namespace tavrix {

TimedHUDToast::TimedHUDToast() : alive_(std::make_shared<bool>(true)) {}

TimedHUDToast::~TimedHUDToast() { hideWorkItem_.cancel(); }

void TimedHUDToast::showMessage(const std::string&, const std::string& text, HUDTintName) {
    lastMessage_ = text;
    showFor(messageSeconds);
}

void TimedHUDToast::showVolume(const HUDVolumeRequest& request) {
    lastVolume_ = request;
    showFor(volumeSeconds);
}

// Hides at once and does not call onHidden; only the timed hide reports.
void TimedHUDToast::tearDown() {
    hideWorkItem_.cancel();
    hideWorkItem_ = {};
    visible_ = false;
}

void TimedHUDToast::showFor(double seconds) {
    ++showCount_;
    visible_ = true;
    hideWorkItem_.cancel();
    std::weak_ptr<bool> alive = alive_;
    hideWorkItem_ = dispatch::WorkItem([this, alive] {
        if (alive.expired()) return;
        // Cleared first, so a handler that asks isVisible() already gets false.
        visible_ = false;
        if (onHidden) onHidden();
    });
    dispatch::Queue::main().asyncAfter(seconds, hideWorkItem_);
}

} // namespace tavrix
