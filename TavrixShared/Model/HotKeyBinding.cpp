/*
 * Decides which shortcuts may be bound, renders them as text and moves them to and from JSON. A
 * binding is judged by its key code and its masked modifiers, against the blocked codes and the
 * reserved table. Display text joins modifier names to a key name, which is sought in the fixed
 * names, then the keyboard layout, then the US names. The tables are built on first use and only
 * read afterwards.
 */
#include "TavrixShared/Model/HotKeyBinding.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace tavrix {

namespace {

struct Reserved {
    uint32_t modifiers;
    std::vector<uint32_t> keyCodes;
};

// The modifiers must equal a row's exactly, and the first such row decides alone, so a combination
// may stand in the table only once. Command with key 0 is reserved; command and shift with key 0
// is not, because that row lists just 12, 20, 21 and 23.
bool isReserved(uint32_t modifiers, uint32_t keyCode) {
    using namespace CarbonModifier;
    static const Reserved table[] = {
        {command, {0, 1, 3, 4, 6, 7, 8, 9, 10, 12, 13, 31, 35, 43, 45, 46, 47, 48, 49, 50, 53}},
        {command | shift, {12, 20, 21, 23}},
        {command | option, {2, 4, 49, 53}},
        {control, {49, 123, 124, 125, 126}},
        {control | command, {12, 49}},
        {0, {53}},
    };
    for (const auto& row : table)
        if (row.modifiers == modifiers)
            return std::find(row.keyCodes.begin(), row.keyCodes.end(), keyCode) != row.keyCodes.end();
    return false;
}

// The keys the hot-key layer grabs by a fixed keysym, named as the toolkit names that keysym.
const std::map<uint32_t, std::string_view>& fixedNames() {
    static const std::map<uint32_t, std::string_view> names = {
        {36, "Return"},   {48, "Tab"},      {49, "Space"},    {51, "Backspace"}, {53, "Esc"},      {115, "Home"},
        {116, "PgUp"},    {117, "Del"},     {119, "End"},     {121, "PgDown"},   {123, "Left"},    {124, "Right"},
        {125, "Down"},    {126, "Up"},      {114, "Help"},    {102, "Muhenkan"}, {104, "Henkan"},  {71, "Clear"},
        {76, "Num+Enter"}, {65, "Num+."},   {67, "Num+*"},    {69, "Num++"},     {75, "Num+/"},    {78, "Num+-"},
        {81, "Num+="},    {95, "Num+,"},    {82, "Num+0"},    {83, "Num+1"},     {84, "Num+2"},    {85, "Num+3"},
        {86, "Num+4"},    {87, "Num+5"},    {88, "Num+6"},    {89, "Num+7"},     {91, "Num+8"},    {92, "Num+9"},
        {122, "F1"},      {120, "F2"},      {99, "F3"},       {118, "F4"},       {96, "F5"},       {97, "F6"},
        {98, "F7"},       {100, "F8"},      {101, "F9"},      {109, "F10"},      {103, "F11"},     {111, "F12"},
        {105, "F13"},     {107, "F14"},     {113, "F15"},     {106, "F16"},      {64, "F17"},      {79, "F18"},
        {80, "F19"},      {90, "F20"},
    };
    return names;
}

const std::map<uint32_t, std::string_view>& usNames() {
    static const std::map<uint32_t, std::string_view> names = {
        {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},  {6, "Z"},  {7, "X"},   {8, "C"},
        {9, "V"},  {10, "§"}, {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"},  {17, "T"},
        {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="}, {25, "9"},  {26, "7"},
        {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"}, {31, "O"}, {32, "U"}, {33, "["}, {34, "I"},  {35, "P"},
        {37, "L"}, {38, "J"}, {39, "'"}, {40, "K"}, {41, ";"}, {42, "\\"}, {43, ","}, {44, "/"}, {45, "N"},
        {46, "M"}, {47, "."}, {50, "`"}, {93, "¥"}, {94, "_"},
    };
    return names;
}

// The layout's character, trimmed, refused when empty or holding a control character, and
// upper-cased with a fixed locale so the result does not depend on the user's language.
std::optional<std::string> cleanedLayoutName(const std::string& raw) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(raw);
    // Offsets count UTF-16 units; `moveIndex32` steps by whole code points, so the trim cannot
    // split a surrogate pair.
    int32_t start = 0, end = s.length();
    while (start < end && u_isUWhiteSpace(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start && u_isUWhiteSpace(s.char32At(s.moveIndex32(end, -1)))) end = s.moveIndex32(end, -1);
    s = s.tempSubStringBetween(start, end);
    if (s.isEmpty()) return std::nullopt;
    // Runs after the trim, so a tab at the edge is merely cut off, while one inside rejects the
    // whole name and sends `keyName` on to the US names.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        const UChar32 c = s.char32At(i);
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    }
    std::string out;
    s.toUpper(icu::Locale("en_US_POSIX")).toUTF8String(out);
    return out;
}

} // namespace

const std::set<uint32_t>& HotKeyBinding::blockedKeyCodes() {
    // None of these codes has an entry in the two name tables, and `isValidSafeBinding` refuses
    // them whatever the modifiers.
    static const std::set<uint32_t> codes = {54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    return codes;
}

bool HotKeyBinding::isReservedSystemShortcut() const {
    // Masking drops bits outside the allowed set, which would otherwise defeat the exact
    // comparison in `isReserved`.
    return isReserved(carbonModifiers & allowedCarbonModifierMask, keyCode);
}

// At least one allowed modifier is required, so a bare key fails even when no table lists it.
// `enabled` has no influence: a switched-off binding can pass.
bool HotKeyBinding::isValidSafeBinding() const {
    return keyCode < 128 && (carbonModifiers & allowedCarbonModifierMask) != 0 && !blockedKeyCodes().count(keyCode) &&
           !isReservedSystemShortcut();
}

std::string HotKeyBinding::displayString(const KeyLayoutLookup& layout) const {
    return label(carbonModifiers, keyName(keyCode, layout));
}

// Control and option with the key name "M" give "Meta+Alt+M"; with no modifier bit set, the key
// name stands alone.
std::string HotKeyBinding::label(uint32_t carbonModifiers, std::string_view keyName) {
    // The grab holds Control for Command and Meta for Control; named in the toolkit's order.
    std::string out;
    if (carbonModifiers & CarbonModifier::control) out += "Meta+";
    if (carbonModifiers & CarbonModifier::command) out += "Ctrl+";
    if (carbonModifiers & CarbonModifier::option) out += "Alt+";
    if (carbonModifiers & CarbonModifier::shift) out += "Shift+";
    return out.append(keyName);
}

std::string HotKeyBinding::keyName(uint32_t keyCode, const KeyLayoutLookup& layout) {
    if (auto it = fixedNames().find(keyCode); it != fixedNames().end()) return std::string(it->second);
    // A missing layout, a code above 0xFFFF, no answer or a rejected name all lead on to the US
    // names. Code 200 is in neither table, so without a layout name it ends as "#200".
    if (layout && keyCode <= 0xFFFF)
        if (auto raw = layout(keyCode))
            if (auto name = cleanedLayoutName(*raw)) return *name;
    if (auto it = usNames().find(keyCode); it != usNames().end()) return std::string(it->second);
    return "#" + std::to_string(keyCode);
}

// Translated bit by bit because event flags and bindings have separate constants. Other flags are
// dropped, and with none of the four set the result is 0, which `isValidSafeBinding` refuses.
uint32_t HotKeyBinding::carbonModifiersFromEventFlags(uint32_t flags) {
    uint32_t out = 0;
    if (flags & EventModifier::command) out |= CarbonModifier::command;
    if (flags & EventModifier::option) out |= CarbonModifier::option;
    if (flags & EventModifier::control) out |= CarbonModifier::control;
    if (flags & EventModifier::shift) out |= CarbonModifier::shift;
    return out;
}

namespace {
// One field list serves both decoding and encoding, so a field added or renamed here changes in
// both directions together. `auto&` lets the same list bind to the const binding being encoded.
constexpr auto bindingFields = [](auto& b, auto&& f) {
    f("keyCode", b.keyCode);
    f("carbonModifiers", b.carbonModifiers);
    f("enabled", b.enabled);
};
} // namespace

HotKeyBinding json::Codec<HotKeyBinding>::decode(const Value& v, const Path& p) {
    return decodeFields<HotKeyBinding>(v, p, bindingFields);
}

json::Value json::Codec<HotKeyBinding>::encode(const HotKeyBinding& b, const Path& p) {
    return encodeFields(b, p, bindingFields);
}

} // namespace tavrix
