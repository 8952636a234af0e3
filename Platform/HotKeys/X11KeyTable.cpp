/*
 * Translates stored key codes to keysyms and back through one constant table, and stored modifier
 * bits to X11 masks. The forward lookup serves grabs and hides the modifier keys, while the
 * reverse lookup does return their codes. Both maps are local statics, built once on first use and
 * only read afterwards, which lets any thread call in.
 */
#include "Platform/HotKeys/X11KeyTable.hpp"

#include <X11/X.h>
#include <X11/keysym.h>

#include <map>

namespace tavrix::hotkeys {

namespace {

/// Stored key code → keysym, the one table read both ways.
const std::map<uint32_t, unsigned long>& storedKeyTable() {
    // Codes with no entry, such as 52 or 66, make the forward lookup answer none.
    static const std::map<uint32_t, unsigned long> table = {
        // The modifier keys, which the recorder needs to recognise and never grabs.
        {54, XK_Control_R}, {55, XK_Control_L}, {56, XK_Shift_L}, {57, XK_Caps_Lock}, {58, XK_Alt_L},
        {59, XK_Super_L},   {60, XK_Shift_R},   {61, XK_Alt_R},   {62, XK_Super_R},   {63, XK_Hyper_L},
        {0, XK_a},          {1, XK_s},          {2, XK_d},           {3, XK_f},           {4, XK_h},
        {5, XK_g},          {6, XK_z},          {7, XK_x},           {8, XK_c},           {9, XK_v},
        {10, XK_section},   {11, XK_b},         {12, XK_q},          {13, XK_w},          {14, XK_e},
        {15, XK_r},         {16, XK_y},         {17, XK_t},          {18, XK_1},          {19, XK_2},
        {20, XK_3},         {21, XK_4},         {22, XK_6},          {23, XK_5},          {24, XK_equal},
        {25, XK_9},         {26, XK_7},         {27, XK_minus},      {28, XK_8},          {29, XK_0},
        {30, XK_bracketright}, {31, XK_o},      {32, XK_u},          {33, XK_bracketleft}, {34, XK_i},
        {35, XK_p},         {36, XK_Return},    {37, XK_l},          {38, XK_j},          {39, XK_apostrophe},
        {40, XK_k},         {41, XK_semicolon}, {42, XK_backslash},  {43, XK_comma},      {44, XK_slash},
        {45, XK_n},         {46, XK_m},         {47, XK_period},     {48, XK_Tab},        {49, XK_space},
        {50, XK_grave},     {51, XK_BackSpace}, {53, XK_Escape},     {64, XK_F17},        {65, XK_KP_Decimal},
        {67, XK_KP_Multiply}, {69, XK_KP_Add},  {71, XK_Clear},      {75, XK_KP_Divide},  {76, XK_KP_Enter},
        {78, XK_KP_Subtract}, {79, XK_F18},     {80, XK_F19},        {81, XK_KP_Equal},   {82, XK_KP_0},
        {83, XK_KP_1},      {84, XK_KP_2},      {85, XK_KP_3},       {86, XK_KP_4},       {87, XK_KP_5},
        {88, XK_KP_6},      {89, XK_KP_7},      {90, XK_F20},        {91, XK_KP_8},       {92, XK_KP_9},
        {93, XK_yen},       {94, XK_underscore}, {95, XK_KP_Separator}, {96, XK_F5},      {97, XK_F6},
        {98, XK_F7},        {99, XK_F3},        {100, XK_F8},        {101, XK_F9},        {102, XK_Muhenkan},
        {103, XK_F11},      {104, XK_Henkan},   {105, XK_F13},       {106, XK_F16},       {107, XK_F14},
        {109, XK_F10},      {111, XK_F12},      {113, XK_F15},       {114, XK_Help},      {115, XK_Home},
        {116, XK_Prior},    {117, XK_Delete},   {118, XK_F4},        {119, XK_End},       {120, XK_F2},
        {121, XK_Next},     {122, XK_F1},       {123, XK_Left},      {124, XK_Right},     {125, XK_Down},
        {126, XK_Up},
    };
    return table;
}

} // namespace

std::optional<unsigned long> keysymForStoredKeyCode(uint32_t keyCode) {
    if (keyCode >= 54 && keyCode <= 63) return std::nullopt; // a modifier is never a grab's key
    const auto& table = storedKeyTable();
    auto it = table.find(keyCode);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Folds equivalent keysyms onto the one the table holds, then searches the reversed table. XK_A is
// 0x41 and gains 0x20 to become XK_a, which is stored code 0. A result of 0 is thus a real key,
// and callers must test the optional rather than the number.
std::optional<uint32_t> storedKeyCodeForKeysym(unsigned long keysym) {
    // Shifted letters name the same key.
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    // The table has no entry for these three keysyms, so without the folding they would yield
    // none. Left Meta becomes left Super and gives 59; the level-three shift becomes right Alt and
    // gives 61.
    if (keysym == XK_Meta_L) keysym = XK_Super_L;
    if (keysym == XK_Meta_R) keysym = XK_Super_R;
    if (keysym == XK_ISO_Level3_Shift) keysym = XK_Alt_R;
    static const std::map<unsigned long, uint32_t> reverse = [] {
        std::map<unsigned long, uint32_t> r;
        // The table is walked in ascending code order and emplace keeps the first entry, so if two
        // codes ever shared a keysym, the lower code would win.
        for (const auto& [code, sym] : storedKeyTable()) r.emplace(sym, code);
        return r;
    }();
    auto it = reverse.find(keysym);
    if (it == reverse.end()) return std::nullopt;
    return it->second;
}

// Alt and Meta bits come from the masks because their place depends on the keyboard mapping. With
// the default masks, 0x300 (Command and Shift) gives 0x4 | 0x1 = 0x5, and 0x1800 (Control and
// Option) gives 0x40 | 0x8 = 0x48.
unsigned x11ModifierMask(uint32_t carbonModifiers, const X11ModifierMasks& masks) {
    // The stored form's bits: Command 0x100, Shift 0x200, Option 0x800, Control 0x1000.
    unsigned mask = 0;
    if (carbonModifiers & 0x100u) mask |= ControlMask;
    if (carbonModifiers & 0x1000u) mask |= masks.meta;
    if (carbonModifiers & 0x800u) mask |= masks.alt;
    if (carbonModifiers & 0x200u) mask |= ShiftMask;
    return mask;
}

// A lock key without a modifier bit counts as 0 and changes nothing: the default masks give 0x2 |
// 0x10 = 0x12.
unsigned lockMasks(const X11ModifierMasks& masks) { return LockMask | masks.numLock | masks.scrollLock; }

} // namespace tavrix::hotkeys
