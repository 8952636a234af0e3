/*
 * Checks how key combinations are numbered, validated, labelled and stored. Five actions map to
 * fixed numbers and default bindings; a binding combines a key code with a modifier mask and
 * answers from these whether it is reserved or acceptable. Labels are built from the same two
 * values, with an optional layout lookup to supply the key's character. The last test covers the
 * ways in and out: event flags become a mask, and a binding goes to JSON and back.
 */
#include "TavrixShared/Policies/HotKeyAction.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {
constexpr uint32_t cmd = CarbonModifier::command, shift = CarbonModifier::shift, opt = CarbonModifier::option,
                   ctrl = CarbonModifier::control;
} // namespace

// Each row is checked in both directions, number from action and action from number, so a
// duplicate or swapped ID shows up.
TEST(HotKeyActions, NumericIDsAndDefaults) {
    struct Row {
        HotKeyAction action;
        uint32_t id;
        const char* shown;
    };
    const Row rows[] = {
        {HotKeyAction::toggleMixer, 1, "Meta+Alt+M"}, {HotKeyAction::toggleEQ, 2, "Meta+Alt+E"},
        {HotKeyAction::toggleMicLock, 3, "Meta+Alt+K"}, {HotKeyAction::toggleAB, 4, "Meta+Alt+A"},
        {HotKeyAction::toggleFocusBubble, 5, "Meta+Alt+F"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shown);
        EXPECT_EQ(numericID(r.action), r.id);
        EXPECT_EQ(hotKeyActionFrom(r.id), r.action);
        const HotKeyBinding b = defaultBinding(r.action);
        EXPECT_TRUE(b.enabled);
        EXPECT_TRUE(b.isValidSafeBinding());
        EXPECT_EQ(b.displayString(), r.shown);
    }
    // 0 and 6 are the neighbours of the range 1 to 5 and must give no action.
    EXPECT_FALSE(hotKeyActionFrom(0));
    EXPECT_FALSE(hotKeyActionFrom(6));
    // Upper and lower case matter in raw names: this one differs from the enumerator toggleEQ just
    // in its first letter.
    EXPECT_FALSE(json::fromRaw<HotKeyAction>("ToggleEQ"));
}

// A reserved shortcut is not acceptable, but an unreserved one can still fail, as A without a
// modifier, the modifier key 55 and key code 128 do.
TEST(HotKeyBindings, ValidityAndReservedShortcuts) {
    struct Row {
        const char* what;
        uint32_t keyCode, modifiers;
        bool reserved, valid;
    };
    // Bits outside the known modifiers are ignored: command-Q with 0x2000 stays reserved, and
    // 0x2000 alone counts as no modifier. Extra modifiers are judged per shortcut: Shift leaves
    // command-Q reserved but frees control-left arrow.
    const Row rows[] = {
        {"command-Q", 12, cmd, true, false},
        {"command-shift-4", 21, cmd | shift, true, false},
        {"command-option-escape", 53, cmd | opt, true, false},
        {"control-space", 49, ctrl, true, false},
        {"control-command-Q", 12, ctrl | cmd, true, false},
        {"escape alone", 53, 0, true, false},
        {"control-option-escape", 53, ctrl | opt, false, true},
        {"shift-A", 0, shift, false, true},
        {"A alone", 0, 0, false, false},
        {"command key with command", 55, cmd, false, false},
        {"function key with control", 63, ctrl, false, false},
        {"key 128", 128, ctrl | opt, false, false},
        {"command-Q with a bit outside the mask", 12, cmd | 0x2000, true, false},
        {"command-shift-Q", 12, cmd | shift, true, false},
        {"command-shift-A", 0, cmd | shift, false, true},
        {"control-left arrow", 123, ctrl, true, false},
        {"control-shift-left arrow", 123, ctrl | shift, false, true},
        {"only a bit outside the mask", 15, 0x2000, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const HotKeyBinding b{r.keyCode, r.modifiers, true};
        EXPECT_EQ(b.isReservedSystemShortcut(), r.reserved);
        EXPECT_EQ(b.isValidSafeBinding(), r.valid);
    }
}

TEST(HotKeyBindings, ALabelNamesTheKeysTheGrabHoldsInTheToolkitsWords) {
    // Command is grabbed as Ctrl and Control as Meta; the order and words are the toolkit's own.
    struct Row {
        HotKeyBinding binding;
        const char* label;
    };
    // Modifiers appear as Meta, Ctrl, Alt, Shift, in whatever order the mask was written. A
    // disabled binding is still labelled, and a code without a name becomes # and its number.
    const Row rows[] = {
        {{46, ctrl | opt, true}, "Meta+Alt+M"},
        {{14, cmd | shift, true}, "Ctrl+Shift+E"},
        {{0, cmd | shift | opt | ctrl, true}, "Meta+Ctrl+Alt+Shift+A"},
        {{12, cmd | opt, false}, "Ctrl+Alt+Q"},
        {{36, cmd, true}, "Ctrl+Return"},
        {{53, ctrl, true}, "Meta+Esc"},
        {{49, opt, true}, "Alt+Space"},
        {{51, shift | cmd, true}, "Ctrl+Shift+Backspace"},
        {{117, ctrl | shift, true}, "Meta+Shift+Del"},
        {{123, ctrl, true}, "Meta+Left"},
        {{126, cmd, true}, "Ctrl+Up"},
        {{116, opt, true}, "Alt+PgUp"},
        {{121, opt, true}, "Alt+PgDown"},
        {{115, cmd, true}, "Ctrl+Home"},
        {{119, cmd, true}, "Ctrl+End"},
        {{48, opt, true}, "Alt+Tab"},
        {{122, cmd, true}, "Ctrl+F1"},
        {{90, opt, true}, "Alt+F20"},
        {{87, cmd, true}, "Ctrl+Num+5"},
        {{76, cmd, true}, "Ctrl+Num+Enter"},
        {{69, ctrl, true}, "Meta+Num++"},
        {{102, cmd, true}, "Ctrl+Muhenkan"},
        {{42, opt, true}, "Alt+\\"},
        {{50, opt, true}, "Alt+`"},
        {{300, cmd, true}, "Ctrl+#300"},
        {{18, 0, true}, "1"},
        {{15, 0x2000 | cmd, true}, "Ctrl+R"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.binding.displayString(), r.label) << r.label;
    // label() accepts a finished key name, so a key known by its text gets the same modifier
    // prefix.
    EXPECT_EQ(HotKeyBinding::label(ctrl | opt, "Launch (1)"), "Meta+Alt+Launch (1)");
    EXPECT_EQ(HotKeyBinding::keyName(12), "Q");
    EXPECT_EQ(HotKeyBinding::keyName(200), "#200");
}

TEST(HotKeyBindings, LayoutCharactersAreCleanedAndFixedKeysIgnoreTheLayout) {
    // The answers differ in kind: " a\n" is trimmed and capitalised to A, while \x7F and blanks
    // count as no answer, so the built-in S and D are used, just as nullopt leads to G for code 5.
    // Escape keeps its fixed name although x is offered.
    const KeyLayoutLookup french = [](uint32_t code) -> std::optional<std::string> {
        switch (code) {
        case 12: return " a\n";
        case 0: return "q";
        case 1: return "\x7F";
        case 2: return "  ";
        case 3: return "é";
        case 53: return "x";
        default: return std::nullopt;
        }
    };
    struct Row {
        uint32_t keyCode;
        const char* name;
    };
    const Row rows[] = {{12, "A"}, {0, "Q"}, {1, "S"}, {2, "D"}, {3, "É"}, {53, "Esc"}, {5, "G"}, {400, "#400"}};
    for (const auto& r : rows) EXPECT_EQ(HotKeyBinding::keyName(r.keyCode, french), r.name) << r.keyCode;
    // Code 12 is Q without a lookup and A with this one, so displayString() has to use the lookup
    // too. The extra parentheses are needed because the macro would split its arguments at the
    // commas inside the braces.
    EXPECT_EQ((HotKeyBinding{12, ctrl | opt, true}.displayString(french)), "Meta+Alt+A");
}

TEST(HotKeyBindings, ModifiersFromEventFlagsAndJson) {
    EXPECT_EQ(HotKeyBinding::carbonModifiersFromEventFlags(EventModifier::command | EventModifier::option), 0x900u);
    // Caps Lock, function and numeric pad flags are dropped; Control 0x1000 and Shift 0x200
    // remain.
    EXPECT_EQ(HotKeyBinding::carbonModifiersFromEventFlags(EventModifier::control | EventModifier::shift |
                                                           EventModifier::capsLock | EventModifier::function |
                                                           EventModifier::numericPad),
              0x1200u);

    // 0x1800 is Control plus Option, 4096 + 2048 = 6144, the decimal form that the JSON shows.
    const HotKeyBinding b{46, 0x1800, false};
    EXPECT_EQ(*json::encode(b), R"({"keyCode":46,"carbonModifiers":6144,"enabled":false})");
    EXPECT_EQ(*json::parse<HotKeyBinding>(*json::encode(b)), b);
    // enabled has no default, so leaving it out fails. The next input is complete, but its
    // negative key code does not fit an unsigned field.
    EXPECT_FALSE(json::parse<HotKeyBinding>(R"({"keyCode":46,"carbonModifiers":6144})").ok());
    EXPECT_FALSE(json::parse<HotKeyBinding>(R"({"keyCode":-1,"carbonModifiers":6144,"enabled":true})").ok());
}
