/*
 * Feeds key presses to classifyKeyboardCommand and checks which command, if any, each stands for.
 * The typed character is enough where it is usable, and letters of other scripts count as the
 * Latin key they share. The layout's character or the physical key steps in when nothing usable
 * was typed.
 */
#include "TavrixUI/Shell/Model/KeyboardCommand.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// In KeyInput, command carries Ctrl. The case names below pair option with Alt and control with
// Meta, and either one cancels the match.
KeyInput ctrl(std::string characters, bool shift = false) {
    KeyInput k;
    k.characters = std::move(characters);
    k.command = true;
    k.shift = shift;
    return k;
}

} // namespace

TEST(KeyboardCommand, ClassifiesCtrlKeysWhateverTheLayout) {
    struct Case {
        const char* name;
        KeyInput key;
        KeyboardCommand expected;
    };
    KeyInput ctrlAltZ = ctrl("z");
    ctrlAltZ.option = true;
    KeyInput metaCtrlZ = ctrl("z");
    metaCtrlZ.control = true;
    KeyInput noCtrl = ctrl("z");
    noCtrl.command = false;
    KeyInput scanZ = ctrl("");
    scanZ.physicalKey = 52;
    // 0x1a is the control code for Ctrl+Z, yet the comma's command must result: a control
    // character is passed over, not read as a letter.
    KeyInput scanComma = ctrl("\x1a");
    scanComma.physicalKey = 59;
    KeyInput layoutW = ctrl("?");
    // Replaces the characters given above. The euro sign maps to no command, so the layout's W
    // decides, capital or not.
    layoutW.characters = "\xe2\x82\xac";  // a key typing a non-ASCII character
    layoutW.layoutCharacter = "W";
    // A space counts as no character, so key 46 decides and gives the same command as l.
    KeyInput spaceThenScan = ctrl(" ");
    spaceThenScan.physicalKey = 46;
    const Case cases[] = {
        {"Ctrl+Z", ctrl("z"), KeyboardCommand::undo},
        {"Ctrl+Z with caps", ctrl("Z"), KeyboardCommand::undo},
        {"Ctrl+Shift+Z", ctrl("z", true), KeyboardCommand::redo},
        {"Ctrl+Alt+Z", ctrlAltZ, KeyboardCommand::none},
        {"Meta+Ctrl+Z", metaCtrlZ, KeyboardCommand::none},
        {"Z alone", noCtrl, KeyboardCommand::none},
        {"Cyrillic ya", ctrl("я"), KeyboardCommand::undo},
        {"Cyrillic capital ya", ctrl("Я"), KeyboardCommand::undo},
        {"Greek lambda", ctrl("λ"), KeyboardCommand::openProfileLibrary},
        {"Hebrew tav", ctrl("ת"), KeyboardCommand::openSettings},
        {"Arabic sad", ctrl("ص"), KeyboardCommand::closeWindow},
        {"no character, physical z", scanZ, KeyboardCommand::undo},
        {"control character, physical comma", scanComma, KeyboardCommand::openSettings},
        {"layout character", layoutW, KeyboardCommand::closeWindow},
        {"space is no character", spaceThenScan, KeyboardCommand::openProfileLibrary},
        {"Ctrl+,", ctrl(","), KeyboardCommand::openSettings},
        {"Ctrl+W", ctrl("w"), KeyboardCommand::closeWindow},
        {"Ctrl+L", ctrl("l"), KeyboardCommand::openProfileLibrary},
        {"Ctrl+Shift+W", ctrl("w", true), KeyboardCommand::none},
        {"Ctrl+Shift+,", ctrl(",", true), KeyboardCommand::none},
        {"Ctrl+Shift+L", ctrl("l", true), KeyboardCommand::none},
        {"Ctrl+Q is not ours", ctrl("q"), KeyboardCommand::none},
        {"nothing at all", ctrl(""), KeyboardCommand::none},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyKeyboardCommand(c.key), c.expected) << c.name;
}
