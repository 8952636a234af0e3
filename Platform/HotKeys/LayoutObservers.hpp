#pragma once
// The keyboard-layout observers of a registrar. Main thread only; each observer runs on the
// main queue after the notification, and one removed before its turn is not called.

#include "Platform/HotKeys/HotKeyRegistrar.hpp"

#include <map>
#include <memory>

namespace tavrix::hotkeys {

class LayoutObservers {
public:
    LayoutObserverToken add(std::function<void()> onChange);
    void remove(LayoutObserverToken token);
    void notify();

private:
    using Map = std::map<LayoutObserverToken, std::shared_ptr<std::function<void()>>>;
    std::shared_ptr<Map> observers_ = std::make_shared<Map>();
    LayoutObserverToken nextToken_ = 1;
};

} // namespace tavrix::hotkeys
