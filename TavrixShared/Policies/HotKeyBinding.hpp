#pragma once
// One global shortcut as stored in mixer.json: a virtual key code of the stored key-code table
// (the hot-key layer translates it to this platform's keys), modifier bits and an enabled flag.

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavrix {

/// Modifier bits of the stored form.
namespace CarbonModifier {
inline constexpr uint32_t command = 0x100;
inline constexpr uint32_t shift = 0x200;
inline constexpr uint32_t option = 0x800;
inline constexpr uint32_t control = 0x1000;
} // namespace CarbonModifier

/// Modifier flags of a keyboard event as the UI reports them.
namespace EventModifier {
inline constexpr uint32_t capsLock = 1u << 0;
inline constexpr uint32_t shift = 1u << 1;
inline constexpr uint32_t control = 1u << 2;
inline constexpr uint32_t option = 1u << 3;
inline constexpr uint32_t command = 1u << 4;
inline constexpr uint32_t numericPad = 1u << 5;
inline constexpr uint32_t function = 1u << 6;
} // namespace EventModifier

/// The characters a key produces without modifiers in the current keyboard layout, or none.
/// Supplied by the hot-key layer, and only on the main thread.
using KeyLayoutLookup = std::function<std::optional<std::string>(uint32_t keyCode)>;

struct HotKeyBinding {
    static constexpr uint32_t allowedCarbonModifierMask = 0x1B00;

    uint32_t keyCode = 0;
    uint32_t carbonModifiers = 0;
    bool enabled = true;

    /// The modifier keys themselves (54…63), never the key of a shortcut.
    static const std::set<uint32_t>& blockedKeyCodes();

    /// One of the combinations the system keeps for itself (modifiers compared within the mask).
    bool isReservedSystemShortcut() const;
    /// Below key code 128, at least one allowed modifier, not a modifier key, not reserved.
    bool isValidSafeBinding() const;
    /// The one label of a shortcut, wherever it is shown: the keys the grab really holds, in
    /// the toolkit's native words and order ("Meta+Alt+M" for Control-Option-M).
    std::string displayString(const KeyLayoutLookup& layout = {}) const;
    /// The same label for stored modifier bits and a key named as text.
    static std::string label(uint32_t carbonModifiers, std::string_view keyName);

    /// The fixed name of a layout-independent key, else the layout's character (when a lookup
    /// is given), else the US layout's name, else "#" and the code.
    static std::string keyName(uint32_t keyCode, const KeyLayoutLookup& layout = {});
    /// Stored modifier bits from event modifier flags; other flags are ignored.
    static uint32_t carbonModifiersFromEventFlags(uint32_t eventModifierFlags);

    bool operator==(const HotKeyBinding&) const = default;
};

template <> struct json::Codec<HotKeyBinding> {
    static HotKeyBinding decode(const Value& v, const Path& p);
    static Value encode(const HotKeyBinding& b, const Path& p);
};

} // namespace tavrix
