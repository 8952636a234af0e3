/*
 * Checks the pure lookups between stored key codes, X11 keysyms and modifier masks, with no X
 * server involved. Code to keysym is one to one, while keysym to code also accepts capitals,
 * modifier keys and aliases. Modifier bits are translated through the masks the caller passes in,
 * so the tests choose their own.
 */
#include "Platform/HotKeys/X11KeyTable.hpp"

#include <gtest/gtest.h>

// After the test framework: the X11 headers define names it uses.
#include <X11/X.h>
#include <X11/keysym.h>

namespace tavrix::hotkeys {
namespace {

TEST(X11KeyTable, StoredKeyCodesNameTheKeysOfTheirPositions) {
    const std::pair<uint32_t, unsigned long> cases[] = {
        {0, XK_a},      {1, XK_s},       {3, XK_f},      {14, XK_e},    {40, XK_k},      {46, XK_m},
        {18, XK_1},     {29, XK_0},      {36, XK_Return}, {49, XK_space}, {53, XK_Escape}, {122, XK_F1},
        {111, XK_F12},  {123, XK_Left},  {126, XK_Up},   {82, XK_KP_0}, {117, XK_Delete}, {51, XK_BackSpace},
    };
    for (const auto& [code, keysym] : cases)
        EXPECT_EQ(keysymForStoredKeyCode(code), keysym) << code;
    // Gaps below 128 and codes past the end both answer nothing. 54 is a gap here although
    // Control_R leads to it below.
    for (uint32_t unused : {52u, 54u, 63u, 127u, 128u, 1000u})
        EXPECT_EQ(keysymForStoredKeyCode(unused), std::nullopt) << unused;
}

TEST(X11KeyTable, KeysymsLeadBackToTheirStoredKeyCodes) {
    // The round trip also proves that no two codes share a keysym: one of them would come back as
    // the other.
    for (uint32_t code = 0; code < 128; ++code) {
        const auto keysym = keysymForStoredKeyCode(code);
        if (keysym) {
            EXPECT_EQ(storedKeyCodeForKeysym(*keysym), code) << code;
        }
    }
    // Several keysyms may lead to one code: Super_L and Meta_L both give 59, and E gives 14 as e
    // does.
    const std::pair<unsigned long, uint32_t> cases[] = {
        {XK_E, 14},         {XK_M, 46},       {XK_Control_L, 55}, {XK_Control_R, 54}, {XK_Super_L, 59},
        {XK_Meta_L, 59},    {XK_Alt_L, 58},   {XK_ISO_Level3_Shift, 61}, {XK_Shift_R, 60}, {XK_Caps_Lock, 57},
    };
    for (const auto& [keysym, code] : cases) EXPECT_EQ(storedKeyCodeForKeysym(keysym), code) << std::hex << keysym;
    for (unsigned long unknown : {0ul, static_cast<unsigned long>(XK_Pause), static_cast<unsigned long>(XK_eacute)})
        EXPECT_EQ(storedKeyCodeForKeysym(unknown), std::nullopt) << std::hex << unknown;
}

TEST(X11KeyTable, CommandIsControlControlIsMetaOptionIsAlt) {
    const X11ModifierMasks masks{Mod1Mask, Mod4Mask, Mod2Mask, Mod3Mask};
    // 0x1B00 is 0x1000 + 0x800 + 0x200 + 0x100, so four masks are joined; 0x0401 holds no
    // translated bit and gives 0.
    const std::pair<uint32_t, unsigned> cases[] = {
        {0x100, ControlMask},
        {0x1000, Mod4Mask},
        {0x800, Mod1Mask},
        {0x200, ShiftMask},
        {0x1800, Mod4Mask | Mod1Mask},
        {0x1B00, ControlMask | ShiftMask | Mod1Mask | Mod4Mask},
        {0x0001 | 0x0400, 0},
    };
    for (const auto& [stored, x11] : cases)
        EXPECT_EQ(x11ModifierMask(stored, masks), x11) << std::hex << stored;
    EXPECT_EQ(lockMasks(masks), unsigned{LockMask | Mod2Mask | Mod3Mask});
}

} // namespace
} // namespace tavrix::hotkeys
