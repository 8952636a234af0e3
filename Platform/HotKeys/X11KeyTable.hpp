#pragma once
// How a stored shortcut becomes an X11 key grab: the stored virtual key codes (the layout of
// the keyboard the settings format was made for) name keysyms, and the stored modifier bits
// map to X11 modifier masks: Command → Control, Control → Meta (the Super key), Option → Alt,
// Shift → Shift. Pure functions; any thread.

#include <cstdint>
#include <optional>

namespace tavrix::hotkeys {

/// Which X11 modifier bits the Alt and Meta keys, and the two lock keys, sit on here.
struct X11ModifierMasks {
    unsigned alt = 1u << 3;  // Mod1
    unsigned meta = 1u << 6; // Mod4
    unsigned numLock = 1u << 4; // Mod2
    unsigned scrollLock = 0;
};

/// The keysym of a stored key code, or none for a code without a key here.
std::optional<unsigned long> keysymForStoredKeyCode(uint32_t keyCode);

/// The stored key code of a keysym (either case of a letter is its key), or none for a key
/// the stored table does not have.
std::optional<uint32_t> storedKeyCodeForKeysym(unsigned long keysym);

/// The X11 modifier mask of stored modifier bits (bits outside the four modifiers are ignored).
unsigned x11ModifierMask(uint32_t carbonModifiers, const X11ModifierMasks& masks);

/// The lock-key masks a grab must also cover so that Caps, Num and Scroll Lock do not hide it.
unsigned lockMasks(const X11ModifierMasks& masks);

} // namespace tavrix::hotkeys
