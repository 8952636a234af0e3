/*
 * Connects the registrar's key presses and layout changes to the manager's callbacks and keeps
 * track of what must be released. A press goes from the registrar into the shared box, which
 * checks it and passes the action to a sink; the sink queues it to the main queue, where onAction
 * runs if the manager still exists. Registration stores its refs in the same box, so teardown
 * finds them all in one place. Because the lock is released around registrar calls, code that
 * obtains a ref checks for invalidation again before storing it.
 */
#include "Tavrix/Shell/HotKeyManager.hpp"

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrix {

namespace HotKeyStatus = hotkeys::HotKeyStatus;

// Shared by the manager and the installed press handler, so a press that arrives while the manager
// is being destroyed still finds valid memory. Once invalidated is true it is never reset.
class HotKeyManager::HandlerBox {
public:
    explicit HandlerBox(std::shared_ptr<hotkeys::HotKeyRegistrar> r) : registrar(std::move(r)) {}

    int32_t handlePress(std::optional<hotkeys::HotKeyID> pressed);
    void invalidate();

    const std::shared_ptr<hotkeys::HotKeyRegistrar> registrar;
    dispatch::UnfairLock lock;
    bool invalidated = false;
    std::optional<hotkeys::HandlerRef> eventHandlerRef;
    std::map<HotKeyAction, hotkeys::HotKeyRef> hotKeyRefs;
    std::function<void(HotKeyAction)> actionSink;
    std::optional<hotkeys::LayoutObserverToken> inputSourceObserver;
};

// Answers eventNotHandled for a missing ID, another signature or a number that maps to no action.
// An accepted press returns ok without waiting for the action, which the sink only queues.
int32_t HotKeyManager::HandlerBox::handlePress(std::optional<hotkeys::HotKeyID> pressed) {
    if (!pressed || pressed->signature != AppIdentity::hotKeySignature) return HotKeyStatus::eventNotHandled;
    const auto action = hotKeyActionFrom(pressed->id);
    if (!action) return HotKeyStatus::eventNotHandled;
    std::function<void(HotKeyAction)> sink;
    {
        // The sink is copied under the lock and called after it, so the callback cannot deadlock
        // by coming back to the box.
        std::lock_guard guard(lock);
        if (!invalidated) sink = actionSink;
    }
    if (sink) sink(*action);
    // A press racing with teardown is ours all the same: answered, and dropped.
    return HotKeyStatus::ok;
}

// Empties the box under the lock and releases the collected refs afterwards. A second call finds
// nothing left to release, so calling it explicitly before the destructor does no harm.
void HotKeyManager::HandlerBox::invalidate() {
    std::vector<hotkeys::HotKeyRef> refs;
    std::optional<hotkeys::HandlerRef> handler;
    std::optional<hotkeys::LayoutObserverToken> observer;
    {
        std::lock_guard guard(lock);
        invalidated = true;
        actionSink = nullptr;
        for (const auto& [action, ref] : hotKeyRefs)
            refs.push_back(ref);
        hotKeyRefs.clear();
        handler = std::exchange(eventHandlerRef, std::nullopt);
        observer = std::exchange(inputSourceObserver, std::nullopt);
    }
    // Captures copies and its own registrar pointer, not this, because it may run from the queue
    // after the box's other owners are gone.
    auto release = [registrar = registrar, refs, handler, observer] {
        if (observer) registrar->removeKeyboardLayoutObserver(*observer);
        for (auto ref : refs)
            registrar->unregisterHotKey(ref);
        // Removing the handler drops the strong reference on the box that it held.
        if (handler) registrar->removePressHandler(*handler);
    };
    if (dispatch::MainQueue::isMainThread())
        release();
    else
        dispatch::MainQueue::queue().async(std::move(release));
}

std::shared_ptr<HotKeyManager> HotKeyManager::create(std::shared_ptr<hotkeys::HotKeyRegistrar> registrar,
                                                     LogSink log) {
    auto manager = std::make_shared<HotKeyManager>(Passkey{}, std::move(registrar), std::move(log));
    // Must follow make_shared: weak_from_this yields an empty pointer until a shared_ptr owns the
    // manager, so the constructor cannot do this.
    manager->install();
    return manager;
}

HotKeyManager::HotKeyManager(Passkey, std::shared_ptr<hotkeys::HotKeyRegistrar> registrar, LogSink log)
    : registrar_(std::move(registrar)), box_(std::make_shared<HandlerBox>(registrar_)), log_(std::move(log)) {
    if (!log_) log_ = [](std::string_view line) { logMsg(line); };
}

HotKeyManager::~HotKeyManager() { box_->invalidate(); }

// Sets the sink before installing the handler, so that the first press already has somewhere to
// go. The callbacks hold the manager weakly; a strong pointer in the box would form a cycle and
// the destructor would never run.
void HotKeyManager::install() {
    std::weak_ptr<HotKeyManager> weak = weak_from_this();
    {
        std::lock_guard guard(box_->lock);
        box_->actionSink = [weak](HotKeyAction action) {
            dispatch::MainQueue::queue().async([weak, action] {
                auto self = weak.lock();
                if (self && self->onAction) self->onAction(action);
            });
        };
    }

    bool installNow = false;
    {
        std::lock_guard guard(box_->lock);
        installNow = !box_->invalidated && !box_->eventHandlerRef;
    }
    if (installNow) {
        // The handler owns the box and the box owns the registrar. Removing the handler at
        // teardown is what lets go of this reference.
        auto ref = registrar_->installPressHandler(
            [box = box_](std::optional<hotkeys::HotKeyID> pressed) { return box->handlePress(pressed); });
        if (ref) {
            bool lateInvalidation = false;
            {
                // The box may have been invalidated from another thread during the install.
                // Teardown then had no ref to release, so this path removes the handler itself.
                std::lock_guard guard(box_->lock);
                lateInvalidation = box_->invalidated;
                if (!lateInvalidation) box_->eventHandlerRef = ref;
            }
            if (lateInvalidation) registrar_->removePressHandler(*ref);
        }
    }

    const auto token = registrar_->addKeyboardLayoutObserver([weak] {
        dispatch::MainQueue::queue().async([weak] {
            auto self = weak.lock();
            if (self && self->onKeyboardInputSourceChanged) self->onKeyboardInputSourceChanged();
        });
    });
    std::optional<hotkeys::LayoutObserverToken> previous;
    {
        // Swaps the token under the lock and removes a replaced observer outside it.
        std::lock_guard guard(box_->lock);
        previous = std::exchange(box_->inputSourceObserver, token);
    }
    if (previous) registrar_->removeKeyboardLayoutObserver(*previous);
}

// Starts from a clean slate: the old shortcuts are removed before the new ones are tried, so an
// unchanged shortcut does not collide with its own earlier registration. Passing enabled as false
// stops after the removal and returns an empty result.
HotKeyManager::RegistrationResult HotKeyManager::registerHotKeys(bool enabled,
                                                                 const std::map<HotKeyAction, HotKeyBinding>& bindings) {
    RegistrationResult result;
    bool handlerInstalled = false;
    {
        std::lock_guard guard(box_->lock);
        if (box_->invalidated) return result;
        handlerInstalled = box_->eventHandlerRef.has_value();
    }
    unregisterAll();
    if (!enabled) return result;

    // Holds the modifier and key pairs claimed in this call. A pair stays claimed even if the
    // registrar then refuses it, so a later action with the same pair reads alreadyTaken.
    std::set<std::pair<uint32_t, uint32_t>> taken;
    for (HotKeyAction action : json::allCases<HotKeyAction>()) {
        auto it = bindings.find(action);
        // An action missing from the map gets its default binding; only an entry with enabled set
        // to false leaves it out.
        const HotKeyBinding binding = it != bindings.end() ? it->second : defaultBinding(action);
        if (!binding.enabled) continue;
        const std::string name(json::toRaw(action));
        const std::string shown = binding.displayString();

        if (!binding.isValidSafeBinding()) {
            log_("Warn: rejected unsafe/reserved global hotkey " + shown + " for " + name);
            result[action] = HotKeyStatus::parameterError;
            continue;
        }
        // Masked before the duplicate check, so two bindings that differ only in ignored modifier
        // bits count as the same shortcut.
        const uint32_t modifiers = binding.carbonModifiers & HotKeyBinding::allowedCarbonModifierMask;
        if (!taken.insert({modifiers, binding.keyCode}).second) {
            log_("Warn: skipping duplicate global hotkey " + shown + " for " + name);
            result[action] = HotKeyStatus::alreadyTaken;
            continue;
        }

        // This initial status is what the action reports when no press handler is installed and
        // the registrar is not asked.
        hotkeys::HotKeyRegistration registration{HotKeyStatus::unavailable, {}};
        if (handlerInstalled)
            registration = registrar_->registerHotKey(binding.keyCode, modifiers,
                                                      {AppIdentity::hotKeySignature, numericID(action)});
        result[action] = registration.status;
        if (registration.status == HotKeyStatus::ok && registration.ref) {
            bool lateInvalidation = false;
            {
                // Same race as with the handler: a ref obtained after invalidation is given back
                // here, since teardown has already emptied the map.
                std::lock_guard guard(box_->lock);
                lateInvalidation = box_->invalidated;
                if (!lateInvalidation) box_->hotKeyRefs[action] = *registration.ref;
            }
            if (lateInvalidation) registrar_->unregisterHotKey(*registration.ref);
        } else {
            log_("Warn: could not register global hotkey " + shown + " for " + name + " (err=" +
                 std::to_string(registration.status) + ")");
        }
    }
    return result;
}

void HotKeyManager::unregisterAll() {
    // The refs are moved out under the lock and unregistered without it.
    std::vector<hotkeys::HotKeyRef> refs;
    {
        std::lock_guard guard(box_->lock);
        for (const auto& [action, ref] : box_->hotKeyRefs)
            refs.push_back(ref);
        box_->hotKeyRefs.clear();
    }
    for (auto ref : refs)
        registrar_->unregisterHotKey(ref);
}

void HotKeyManager::invalidate() { box_->invalidate(); }

} // namespace tavrix
