/*
 * Queues one main-queue block for each observer instead of calling it inside the loop, so an
 * observer may add or remove others freely.
 */
#include "Platform/HotKeys/LayoutObservers.hpp"

#include "Platform/Dispatch/MainQueue.hpp"

namespace tavrix::hotkeys {

LayoutObserverToken LayoutObservers::add(std::function<void()> onChange) {
    const LayoutObserverToken token = nextToken_++;
    (*observers_)[token] = std::make_shared<std::function<void()>>(std::move(onChange));
    return token;
}

void LayoutObservers::remove(LayoutObserverToken token) { observers_->erase(token); }

void LayoutObservers::notify() {
    for (const auto& [token, observer] : *observers_) {
        // The block holds the map weakly, so a change still queued when the owner is destroyed
        // finds no map and is dropped.
        dispatch::MainQueue::queue().async(
            [weak = std::weak_ptr<Map>(observers_), token = token, observer = observer] {
                auto map = weak.lock();
                if (!map) return;
                auto it = map->find(token);
                if (it == map->end() || it->second != observer) return;
                (*observer)();
            });
    }
}

} // namespace tavrix::hotkeys
