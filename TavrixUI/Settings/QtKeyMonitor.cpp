/*
 * Catches key presses across the whole application, turns each one into a RecordedKey and asks a
 * handler whether to swallow it. The installer creates an event filter and returns it as a shared
 * pointer, so the filter stays in place until the last copy of that pointer is released. For a
 * press, the filter calls recordedKey, passes the result to the handler and gives Qt the handler's
 * answer: true stops the event, false lets it go on to its receiver.
 */
#include "TavrixUI/Settings/QtKeyMonitor.hpp"

#include "Platform/HotKeys/X11KeyTable.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

namespace tavrix {

namespace {

// Keysyms of the keys the offscreen platform reports without a native code.
constexpr unsigned long keysymEscape = 0xff1b, keysymReturn = 0xff0d, keysymTab = 0xff09, keysymBackSpace = 0xff08,
                        keysymShiftL = 0xffe1, keysymControlL = 0xffe3, keysymCapsLock = 0xffe5, keysymAltL = 0xffe9,
                        keysymSuperL = 0xffeb;

// Letters are tested first because they also lie in the printable range below: Key_C (0x43) must
// become 'c' (0x63), the unshifted keysym, not 'C'. A key with no entry gives nullopt, and
// recordedKey then falls back on text.
std::optional<unsigned long> keysymOfQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned long>(key - Qt::Key_A + 'a');
    if (key >= 0x20 && key < 0x7f) return static_cast<unsigned long>(key);
    switch (key) {
    case Qt::Key_Escape: return keysymEscape;
    case Qt::Key_Return: return keysymReturn;
    case Qt::Key_Tab: return keysymTab;
    case Qt::Key_Backspace: return keysymBackSpace;
    case Qt::Key_Shift: return keysymShiftL;
    case Qt::Key_Control: return keysymControlL;
    case Qt::Key_CapsLock: return keysymCapsLock;
    case Qt::Key_Alt: return keysymAltL;
    case Qt::Key_Meta: return keysymSuperL;
    default: return std::nullopt;
    }
}

class KeyMonitor final : public QObject {
public:
    explicit KeyMonitor(std::function<bool(const RecordedKey&)> handler) : handler_(std::move(handler)) {
        qApp->installEventFilter(this);
    }
    ~KeyMonitor() override {
        if (qApp) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken, so the press arrives as a key press and no shortcut fires meanwhile.
            event->accept();
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key press travels up from the focus widget: decide once, for the first receiver.
        const Decided seen{key, key->timestamp(), key->key()};
        // An event's address can be reused by a later press, so the timestamp and the key are
        // compared as well. A repeat gets the stored answer and the handler isn't called twice.
        if (seen == lastDecided_) return swallowed_;
        lastDecided_ = seen;
        // The handler may release the monitor. The guarded pointer prevents a write to a destroyed
        // object, and the return uses the local copy.
        QPointer<KeyMonitor> alive(this);
        const bool swallowed = handler_(recordedKey(*key));
        if (alive) swallowed_ = swallowed;
        return swallowed;
    }

private:
    struct Decided {
        const QEvent* event = nullptr;
        uint64_t timestamp = 0;
        int key = 0;
        bool operator==(const Decided&) const = default;
    };
    std::function<bool(const RecordedKey&)> handler_;
    Decided lastDecided_;
    bool swallowed_ = false;
};

} // namespace

RecordedKey recordedKey(const QKeyEvent& event) {
    RecordedKey key;
    std::optional<unsigned long> keysym;
    if (event.nativeVirtualKey() != 0) keysym = event.nativeVirtualKey();
    else keysym = keysymOfQtKey(event.key());
    if (keysym) key.keyCode = hotkeys::storedKeyCodeForKeysym(*keysym);
    if (!key.keyCode) {
        // Without a stored key code the key is kept by its name, such as "F5", or by the text it
        // typed if Qt has no name for it.
        key.keyText = QKeySequence(event.key()).toString(QKeySequence::NativeText).toStdString();
        if (key.keyText.empty()) key.keyText = event.text().toStdString();
    }
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods.testFlag(Qt::ControlModifier)) key.eventModifierFlags |= EventModifier::command;
    if (mods.testFlag(Qt::MetaModifier)) key.eventModifierFlags |= EventModifier::control;
    if (mods.testFlag(Qt::AltModifier)) key.eventModifierFlags |= EventModifier::option;
    if (mods.testFlag(Qt::ShiftModifier)) key.eventModifierFlags |= EventModifier::shift;
    if (mods.testFlag(Qt::KeypadModifier)) key.eventModifierFlags |= EventModifier::numericPad;
    return key;
}

HotKeysViewModel::KeyMonitorInstaller qtKeyMonitorInstaller() {
    return [](std::function<bool(const RecordedKey&)> handler) -> std::shared_ptr<void> {
        // Removed on the next turn when the handler itself ends the recording.
        auto* monitor = new KeyMonitor(std::move(handler));
        // The filter comes off at once, so the handler gets no further press. The object is
        // deleted later because its eventFilter may still be on the call stack.
        return std::shared_ptr<void>(monitor, [](void* m) {
            auto* km = static_cast<KeyMonitor*>(m);
            if (qApp) qApp->removeEventFilter(km);
            km->deleteLater();
        });
    };
}

} // namespace tavrix
