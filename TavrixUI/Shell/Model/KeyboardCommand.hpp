#pragma once
// The program's Ctrl-key commands read from one key press independently of the keyboard layout:
// the typed character, else the character of an ASCII-capable layout, else a table of the
// letters of common non-Latin layouts, else the physical key. Pure; main thread by use.

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix {

/// One key press as the toolkit reports it. The command modifier is Ctrl here and the control
/// modifier Meta.
struct KeyInput {
    /// The characters of the key without modifiers, UTF-8.
    std::string characters;
    /// The key's character in an ASCII-capable layout, when one is known.
    std::optional<std::string> layoutCharacter;
    /// The X11 key code of the physical key (evdev code + 8), when known.
    std::optional<uint32_t> physicalKey;
    bool command = false;
    bool control = false;
    bool option = false;
    bool shift = false;
};

enum class KeyboardCommand { undo, redo, openSettings, closeWindow, openProfileLibrary, none };

KeyboardCommand classifyKeyboardCommand(const KeyInput& key);

/// The command letter the key stands for ("z", "w", "l" or ","), when any.
std::optional<char> keyboardCommandCharacter(const KeyInput& key);

} // namespace tavrix
