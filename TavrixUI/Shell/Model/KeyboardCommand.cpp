/*
 * Turns a key press into a command in two steps: a single character is found for the key, then the
 * modifiers decide whether that character is a command. The sources are tried in turn and the
 * first to give a character wins, even if it is no command letter.
 */
#include "TavrixUI/Shell/Model/KeyboardCommand.hpp"

#include <unicode/unistr.h>

#include <array>
#include <string_view>
#include <utility>

namespace tavrix {

namespace {

constexpr std::array<std::pair<std::string_view, char>, 15> nonLatinLetters{{
    {"я", 'z'}, {"ц", 'w'}, {"б", ','}, {"д", 'l'},  // Cyrillic
    {"ζ", 'z'}, {"ς", 'w'}, {"λ", 'l'},              // Greek
    {"ז", 'z'}, {"׳", 'w'}, {"ך", 'l'}, {"ת", ','},  // Hebrew
    {"ئ", 'z'}, {"ص", 'w'}, {"م", 'l'}, {"و", ','},  // Arabic
}};

// X11 key codes of the keys that carry z, w, l and comma on a US layout.
constexpr std::array<std::pair<uint32_t, char>, 4> physicalLetters{{{52, 'z'}, {25, 'w'}, {46, 'l'}, {59, ','}}};

std::string trimmedLower(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.trim();
    u.toLower();
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::optional<char> printableASCII(std::string_view text) {
    const std::string t = trimmedLower(text);
    // Case is already folded, so Z and z give the same result; starting at 33 leaves out the space
    // and the control characters.
    if (t.size() == 1 && t[0] >= 33 && t[0] <= 126) return t[0];
    return std::nullopt;
}

} // namespace

std::optional<char> keyboardCommandCharacter(const KeyInput& key) {
    // A typed ASCII character settles it: on a German layout the key with code 52 types y, so the
    // result is y and the physical table's z is not reached.
    if (auto c = printableASCII(key.characters)) return c;
    if (key.layoutCharacter)
        if (auto c = printableASCII(*key.layoutCharacter)) return c;
    const std::string lowered = trimmedLower(key.characters);
    for (const auto& [letter, command] : nonLatinLetters)
        if (lowered == letter) return command;
    if (key.physicalKey)
        for (const auto& [code, command] : physicalLetters)
            if (*key.physicalKey == code) return command;
    return std::nullopt;
}

KeyboardCommand classifyKeyboardCommand(const KeyInput& key) {
    const std::optional<char> c = keyboardCommandCharacter(key);
    // Only Ctrl, with or without Shift, gets past this line.
    if (!c || !key.command || key.control || key.option) return KeyboardCommand::none;
    switch (*c) {
    // Shift turns undo into redo, but cancels the other three commands.
    case 'z': return key.shift ? KeyboardCommand::redo : KeyboardCommand::undo;
    case ',': return key.shift ? KeyboardCommand::none : KeyboardCommand::openSettings;
    case 'w': return key.shift ? KeyboardCommand::none : KeyboardCommand::closeWindow;
    case 'l': return key.shift ? KeyboardCommand::none : KeyboardCommand::openProfileLibrary;
    default: return KeyboardCommand::none;
    }
}

} // namespace tavrix
