/*
 * Chooses the registrar for this process: the X11 one when DISPLAY names a display that opens,
 * otherwise a fallback that refuses every shortcut. Callers thus get an object either way and
 * learn of the lack from its answers.
 */
#include "Platform/HotKeys/HotKeyRegistrar.hpp"

#include "Platform/HotKeys/LayoutObservers.hpp"
#include "Platform/HotKeys/X11HotKeyRegistrar.hpp"

#include <cstdlib>

namespace tavrix::hotkeys {

namespace {

/// Where there is no display: no handler, and every shortcut unavailable.
class UnavailableHotKeyRegistrar final : public HotKeyRegistrar {
public:
    std::optional<HandlerRef> installPressHandler(PressHandler) override { return std::nullopt; }
    void removePressHandler(HandlerRef) override {}
    HotKeyRegistration registerHotKey(uint32_t, uint32_t, HotKeyID) override {
        return {HotKeyStatus::unavailable, {}};
    }
    void unregisterHotKey(HotKeyRef) override {}
    LayoutObserverToken addKeyboardLayoutObserver(std::function<void()> onChange) override {
        // Layout observers are kept even here, so callers get a token and can remove it as with
        // any registrar.
        return observers_.add(std::move(onChange));
    }
    void removeKeyboardLayoutObserver(LayoutObserverToken token) override { observers_.remove(token); }

private:
    LayoutObservers observers_;
};

} // namespace

std::shared_ptr<HotKeyRegistrar> makeSystemHotKeyRegistrar() {
    const char* display = std::getenv("DISPLAY");
    // An unset or empty DISPLAY skips the attempt to open one.
    if (display && *display)
        if (auto x11 = X11HotKeyRegistrar::open(display)) return x11;
    return std::make_shared<UnavailableHotKeyRegistrar>();
}

} // namespace tavrix::hotkeys
