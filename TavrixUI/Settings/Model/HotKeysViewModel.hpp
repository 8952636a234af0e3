#pragma once
// The Controls tab's model: it records a new global shortcut for one action from the next
// suitable key press (the core's hot keys are suspended meanwhile), refuses reserved and
// taken shortcuts with a short-lived warning, counts keyboard-layout changes so labels are
// redrawn, and holds the copied feedback of the automation URLs. Keys arrive as stored key
// codes with event modifier flags; the toolkit side translates them. It holds the store
// weakly. Main thread only.

#include "TavrixShared/Policies/HotKeyAction.hpp"
#include "TavrixShared/Services/AppLanguage.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tavrix {

class EQStore;

/// One key press as the recorder sees it: the stored key code (none for a key without one
/// here), the event modifier flags (EventModifier bits) and the key's name as the desktop says
/// it, which the warning shows for a key without a code.
struct RecordedKey {
    std::optional<uint32_t> keyCode;
    uint32_t eventModifierFlags = 0;
    std::string keyText;
};

class HotKeysViewModel {
public:
    static constexpr double conflictWarningSeconds = 3.5;
    static constexpr double copiedURLSeconds = 1.5;
    static constexpr uint32_t escapeKeyCode = 53;

    /// Installs the program's key monitor: every key press goes to the handler first, which
    /// returns true to swallow it; dropping the token removes the monitor.
    using KeyMonitorInstaller = std::function<std::shared_ptr<void>(std::function<bool(const RecordedKey&)>)>;

    HotKeysViewModel(EQStore& store, KeyMonitorInstaller installKeyMonitor,
                     std::function<void(const std::string&)> setClipboardText);
    ~HotKeysViewModel();
    HotKeysViewModel(const HotKeysViewModel&) = delete;
    HotKeysViewModel& operator=(const HotKeysViewModel&) = delete;

    ChangeNotifier notifier;
    Published<std::optional<HotKeyAction>> recordingAction{notifier, std::nullopt};
    Published<std::optional<std::string>> copiedURL{notifier, std::nullopt};
    Published<std::optional<std::string>> conflictWarning{notifier, std::nullopt};
    Published<uint64_t> keyboardLayoutRevision{notifier, 0};

    /// The ten modifier keys the recorder ignores (54 to 63).
    static const std::set<uint32_t>& modifierKeyCodes();

    bool isRecording() const { return recordingAction().has_value() || keyMonitor_ != nullptr; }
    void toggleRecording(HotKeyAction action);
    void startRecording(HotKeyAction action);
    /// Resumes the core's hot keys when a recording was active; nothing while idle.
    void stopRecording();
    /// What the monitor does with a key press while recording; true swallows it.
    bool handleRecordedKey(HotKeyAction action, const RecordedKey& key);

    void showConflictWarning(std::string text);
    void clearConflictWarning();
    /// A row's checkbox: switching off always commits; switching on refuses a reserved or
    /// taken shortcut with the warning and leaves the binding off.
    void setBindingEnabled(HotKeyAction action, bool enabled);
    /// Ends a recording and the warning, then asks the core for the default bindings.
    void resetBindings();

    void copyURL(const std::string& url);
    /// The keyboard layout changed: labels are drawn again on the next turn.
    void keyboardLayoutDidChange();

    /// The action's title in the store's language, the key name when it has none.
    static std::string actionTitle(HotKeyAction action, AppLanguage language);

private:
    EQStore* liveStore() const;
    /// Shows the reserved or conflict warning for the candidate; true when it was refused.
    bool refuse(const HotKeyBinding& candidate, HotKeyAction action);

    std::weak_ptr<EQStore*> store_;
    KeyMonitorInstaller installKeyMonitor_;
    std::function<void(const std::string&)> setClipboardText_;
    std::shared_ptr<void> keyMonitor_;
    dispatch::WorkItem conflictClearWorkItem_;
    std::shared_ptr<HotKeysViewModel*> lifetime_ = std::make_shared<HotKeysViewModel*>(this);
};

} // namespace tavrix
