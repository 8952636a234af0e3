/*
 * Records a shortcut from key presses and edits the store's bindings. startRecording suspends the
 * hot keys and installs the monitor; each press reaches handleRecordedKey, which either keeps
 * waiting or ends the recording through stopRecording, where the hot keys are resumed. The monitor
 * and the delayed callbacks hold lifetime_ weakly, so they do nothing once the model is gone. The
 * store is held weakly as well and looked up again at each use.
 */
#include "TavrixUI/Settings/Model/HotKeysViewModel.hpp"

#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

HotKeysViewModel::HotKeysViewModel(EQStore& store, KeyMonitorInstaller installKeyMonitor,
                                   std::function<void(const std::string&)> setClipboardText)
    : store_(store.weakHandle()), installKeyMonitor_(std::move(installKeyMonitor)),
      setClipboardText_(std::move(setClipboardText)) {}

HotKeysViewModel::~HotKeysViewModel() {
    if (conflictClearWorkItem_) conflictClearWorkItem_.cancel();
}

const std::set<uint32_t>& HotKeysViewModel::modifierKeyCodes() {
    static const std::set<uint32_t> codes = {54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    return codes;
}

// The lock ends on return, so the pointer does not keep the store alive: use it at once and do not
// keep it.
EQStore* HotKeysViewModel::liveStore() const {
    auto handle = store_.lock();
    return handle ? *handle : nullptr;
}

std::string HotKeysViewModel::actionTitle(HotKeyAction action, AppLanguage language) {
    std::string_view key;
    switch (action) {
    case HotKeyAction::toggleMixer: key = "hotKeyToggleMixer"; break;
    case HotKeyAction::toggleEQ: key = "hotKeyToggleEQ"; break;
    case HotKeyAction::toggleMicLock: key = "hotKeyToggleMicLock"; break;
    case HotKeyAction::toggleAB: key = "hotKeyToggleAB"; break;
    case HotKeyAction::toggleFocusBubble: key = "hotKeyToggleFocusBubble"; break;
    }
    return L10n::trRaw(key, language).value_or(std::string(key));
}

void HotKeysViewModel::toggleRecording(HotKeyAction action) {
    if (recordingAction() == action) stopRecording();
    else startRecording(action);
}

void HotKeysViewModel::startRecording(HotKeyAction action) {
    // Switching straight from one action to another first drops the old monitor and resumes the
    // hot keys, so each suspension is paired with one resumption.
    stopRecording();
    clearConflictWarning();
    recordingAction.set(action);
    if (EQStore* store = liveStore()) store->setHotKeysSuspended(true);
    if (!installKeyMonitor_) return;
    std::weak_ptr<HotKeysViewModel*> weak = lifetime_;
    keyMonitor_ = installKeyMonitor_([weak, action](const RecordedKey& key) {
        auto self = weak.lock();
        // With the model gone this returns false, and the key press is passed on instead of being
        // swallowed.
        return self && (*self)->handleRecordedKey(action, key);
    });
}

void HotKeysViewModel::stopRecording() {
    // Has to be read before the next two lines, which clear both things isRecording looks at.
    const bool wasRecording = isRecording();
    recordingAction.set(std::nullopt);
    keyMonitor_.reset();
    if (!wasRecording) return;
    if (EQStore* store = liveStore()) store->setHotKeysSuspended(false);
}

// The store must be alive, which both callers check beforehand. The reserved test comes first, so
// a shortcut that is both reserved and taken gets the reserved warning.
bool HotKeysViewModel::refuse(const HotKeyBinding& candidate, HotKeyAction action) {
    EQStore& store = *liveStore();
    const AppLanguage lang = store.language();
    if (!candidate.isValidSafeBinding()) {
        showConflictWarning(formatLocalized(L10nKey::hotKeyReservedSystemWarning, lang, candidate.displayString()));
        return true;
    }
    if (auto other = store.conflictingAction(candidate, action)) {
        showConflictWarning(
            formatLocalized(L10nKey::hotKeyConflictWarning, lang, candidate.displayString(), actionTitle(*other, lang)));
        return true;
    }
    return false;
}

// Returns true on every path, so no press leaks through while recording. A modifier key alone or a
// key without modifiers is ignored and the recording goes on; any other press ends it, whether the
// shortcut was stored or refused.
bool HotKeysViewModel::handleRecordedKey(HotKeyAction action, const RecordedKey& key) {
    // Tested before the modifiers, because a plain Escape has none and would otherwise be ignored
    // below instead of cancelling.
    if (key.keyCode == escapeKeyCode) {
        stopRecording();
        return true;
    }
    if (key.keyCode && modifierKeyCodes().count(*key.keyCode)) return true;
    const uint32_t modifiers = HotKeyBinding::carbonModifiersFromEventFlags(key.eventModifierFlags);
    if (modifiers == 0) return true;
    EQStore* store = liveStore();
    if (!store) {
        stopRecording();
        return true;
    }
    if (!key.keyCode) {
        // The hot-key layer cannot grab a key without a stored code: refused like a reserved one.
        showConflictWarning(formatLocalized(L10nKey::hotKeyReservedSystemWarning, store->language(),
                                            HotKeyBinding::label(modifiers, key.keyText)));
        stopRecording();
        return true;
    }
    HotKeyBinding candidate;
    candidate.keyCode = *key.keyCode;
    candidate.carbonModifiers = modifiers;
    auto stored = store->hotKeyBindings().find(action);
    // Recording a new shortcut for a switched-off action leaves it switched off; an action without
    // a stored binding starts switched on.
    candidate.enabled = stored == store->hotKeyBindings().end() || stored->second.enabled;
    if (!refuse(candidate, action)) {
        clearConflictWarning();
        store->commitBinding(candidate, action);
    }
    stopRecording();
    return true;
}

void HotKeysViewModel::showConflictWarning(std::string text) {
    // Gives each warning its full 3.5 s. Without this, a warning shown at 0 s would clear one
    // shown at 2 s after only 1.5 s.
    if (conflictClearWorkItem_) conflictClearWorkItem_.cancel();
    conflictWarning.set(std::move(text));
    std::weak_ptr<HotKeysViewModel*> weak = lifetime_;
    conflictClearWorkItem_ = dispatch::WorkItem([weak] {
        if (auto self = weak.lock()) {
            (*self)->conflictWarning.set(std::nullopt);
            (*self)->conflictClearWorkItem_ = dispatch::WorkItem();
        }
    });
    dispatch::Queue::main().asyncAfter(conflictWarningSeconds, conflictClearWorkItem_);
}

void HotKeysViewModel::clearConflictWarning() {
    if (conflictClearWorkItem_) conflictClearWorkItem_.cancel();
    conflictClearWorkItem_ = dispatch::WorkItem();
    conflictWarning.set(std::nullopt);
}

void HotKeysViewModel::setBindingEnabled(HotKeyAction action, bool enabled) {
    EQStore* store = liveStore();
    if (!store) return;
    HotKeyBinding binding = store->effectiveBinding(action);
    binding.enabled = enabled;
    if (enabled && refuse(binding, action)) return;
    // Runs only past a possible refusal, whose warning has to stay on screen.
    clearConflictWarning();
    store->commitBinding(binding, action);
}

void HotKeysViewModel::resetBindings() {
    stopRecording();
    clearConflictWarning();
    if (EQStore* store = liveStore()) store->resetHotKeyBindings();
}

void HotKeysViewModel::copyURL(const std::string& url) {
    if (setClipboardText_) setClipboardText_(url);
    copiedURL.set(url);
    std::weak_ptr<HotKeysViewModel*> weak = lifetime_;
    dispatch::Queue::main().asyncAfter(copiedURLSeconds, [weak, url] {
        // Clears only its own URL: if another one is copied 1 s later, the first timer finds a
        // different value at 1.5 s and leaves it shown.
        if (auto self = weak.lock(); self && (*self)->copiedURL() == url) (*self)->copiedURL.set(std::nullopt);
    });
}

void HotKeysViewModel::keyboardLayoutDidChange() {
    std::weak_ptr<HotKeysViewModel*> weak = lifetime_;
    dispatch::Queue::main().async([weak] {
        // A counter instead of a flag, so two changes in a row, say from 4 to 5 to 6, each publish
        // a new value.
        if (auto self = weak.lock()) (*self)->keyboardLayoutRevision.set((*self)->keyboardLayoutRevision() + 1);
    });
}

} // namespace tavrix
